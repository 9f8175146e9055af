#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>
#include <optional>

// An INI document with the rules of the classic profile functions: section and key
// names match without regard to case and without their surrounding blanks, a value
// reads back without its surrounding blanks and then without a matching pair of
// quotation marks, a missing file, section or key reads as the empty text, writes
// change a key in place and append new keys and sections in the order they are first
// written. Lines that are neither a section header nor a key (comments, blank lines)
// and the text after a section header's "]" are kept as they stand. Files are UTF-8 (a
// line that is not valid UTF-8 reads as Latin-1); CR, LF and CR LF all end a line.
class IniFile
{
public:
    // Larger files are not configuration files and are refused as unreadable.
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

    enum class LoadResult {
        Loaded,     // the whole file was read
        Missing,    // there is no file of that name
        Unreadable, // no regular file, too large, no permission or a read error
    };

    IniFile() = default;

    // Reads the whole file; a file that is missing or cannot be read whole gives an
    // empty document, and *result tells which. Only regular files are read.
    static IniFile load(const QString &path, LoadResult *result = nullptr);

    // Writes the whole document to path through a temporary file that replaces the
    // old one only when everything reached the file. The old file is untouched on failure.
    // A link at path in a folder others can write is not followed: the save fails. A new
    // file is the user's alone (the program's own files are INI files), whatever the umask.
    bool save(const QString &path) const;
    // The same, and why it failed (the system's error text) into `why`.
    bool save(const QString &path, QString &why) const;

    QString value(const QString &section, const QString &key) const;
    bool contains(const QString &section, const QString &key) const;
    bool hasSection(const QString &section) const;

    // Refuses (returns false) a section, key or value that holds a line break, a key
    // that holds "=" or starts with "[" or ";", and a section that holds "]".
    bool setValue(const QString &section, const QString &key, const QString &value);
    void removeKey(const QString &section, const QString &key);
    void removeSection(const QString &section);

    QStringList sections() const;
    QStringList keys(const QString &section) const;

    // The document as text; as the bytes save writes; parsed from the bytes load reads.
    QString toText() const;
    QByteArray toBytes() const;
    static IniFile fromBytes(QByteArrayView bytes);

    static bool isValidSection(const QString &section);
    static bool isValidKey(const QString &key);
    static bool isValidValue(const QString &value);

private:
    struct Line
    {
        enum Kind { Other, Key } kind = Other;
        QString key;   // as written in the file, trimmed
        QString value; // raw text after "=", trimmed when read
        QString text;  // for Other: one or more lines as read, joined by line feeds
    };
    struct Section
    {
        QString name; // empty for the lines before the first header
        QString tail; // what follows "]" on the header line
        bool hasHeader = false;
        QList<Line> lines;
    };

    void addLine(const QString &line);
    const Section *findSection(const QString &name) const;
    Section *findSection(const QString &name);
    static const Line *findKey(const Section &section, const QString &key);
    static qsizetype newKeyPosition(Section &section);

    QList<Section> m_sections;
};

// The profile functions as the program calls them: each call reads (and a write
// rewrites) the file.
namespace Profile {

QString readString(const QString &file, const QString &section, const QString &key);

// A stored text as a number: the locale's number rules, then the C locale's; surrounding
// blanks are ignored. Empty text, text that is no number and numbers that are not finite
// give 0 with *ok false.
double toNumber(const QString &text, bool *ok = nullptr);

// A stored text as a whole number from lowest to highest: toNumber's rules, rounded half
// to even. No number, or one outside the range, gives nothing.
std::optional<qint32> toWhole(const QString &text, qint32 lowest = std::numeric_limits<qint32>::min(),
                              qint32 highest = std::numeric_limits<qint32>::max());

// The value as a number by toNumber's rules: empty or no number gives 0.
double readNumber(const QString &file, const QString &section, const QString &key);

// Reads the whole file, applies change to its document and writes it back when change
// returns true. A file that cannot be read whole is left as it is (false), so that no
// write ever saves a document that lacks part of the file. A missing file starts as an
// empty document (Create) or is left missing (Leave, true).
enum class Missing { Create, Leave };
bool rewrite(const QString &file, Missing missing, const std::function<bool(IniFile &)> &change);

// Creates a missing file. False when the value cannot be stored, when the existing file
// cannot be read whole (it is then left as it is) or when the file is not written.
bool writeString(const QString &file, const QString &section, const QString &key,
                 const QString &value);
bool deleteKey(const QString &file, const QString &section, const QString &key);
bool deleteSection(const QString &file, const QString &section);

} // namespace Profile
