#pragma once

#include <QString>
#include <QStringList>
#include <QList>

// An INI document with the rules of the classic profile functions: section and key
// names match without regard to case, a value in matching quotation marks reads back
// without them, a missing file, section or key reads as the empty text, writes change
// a key in place and append new keys and sections in the order they are first
// written. Lines that are neither a section header nor a key (comments, blank lines)
// are kept as they stand. Files are UTF-8 (a line that is not valid UTF-8 reads as
// Latin-1); both LF and CRLF line ends are read.
class IniFile
{
public:
    IniFile() = default;

    // Reads the file; a missing or unreadable file gives an empty document.
    static IniFile load(const QString &path);

    // Writes the whole document to path through a temporary file that replaces the
    // old one only when everything was written. The old file is untouched on failure.
    bool save(const QString &path) const;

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

    QString toText() const;
    static IniFile fromText(const QString &text);

    static bool isValidSection(const QString &section);
    static bool isValidKey(const QString &key);
    static bool isValidValue(const QString &value);

private:
    struct Line
    {
        enum Kind { Other, Key } kind = Other;
        QString key;   // as written in the file, trimmed
        QString value; // raw text after "=", trimmed
        QString text;  // the line as read, for lines of kind Other
    };
    struct Section
    {
        QString name; // empty for the lines before the first header
        bool hasHeader = false;
        QList<Line> lines;
    };

    const Section *findSection(const QString &name) const;
    Section *findSection(const QString &name);
    static const Line *findKey(const Section &section, const QString &key);

    QList<Section> m_sections;
};

// The profile functions as the program calls them: each call reads (and a write
// rewrites) the file.
namespace Profile {

QString readString(const QString &file, const QString &section, const QString &key);

// A stored text as a number: the locale's number rules, then the C locale's; surrounding
// blanks are ignored. Empty text and text that is no number give 0 with *ok false.
double toNumber(const QString &text, bool *ok = nullptr);

// The value as a number by toNumber's rules: empty or no number gives 0.
double readNumber(const QString &file, const QString &section, const QString &key);

// Creates a missing file. False when the value cannot be stored or the file not written.
bool writeString(const QString &file, const QString &section, const QString &key,
                 const QString &value);
bool deleteKey(const QString &file, const QString &section, const QString &key);
bool deleteSection(const QString &file, const QString &section);

} // namespace Profile
