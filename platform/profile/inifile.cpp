#include "platform/profile/inifile.h"

#include "platform/profile/regularfile.h"
#include "platform/profile/sharedfolderfile.h"

#include <QFile>
#include <QLocale>
#include <QStringDecoder>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray Utf8Mark = QByteArrayLiteral("\xEF\xBB\xBF");

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool holdsLineBreak(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

// A value enclosed in a matching pair of quotation marks reads without them.
QString unquote(const QString &raw)
{
    if (raw.size() >= 2) {
        const QChar first = raw.front();
        if ((first == u'"' || first == u'\'') && raw.back() == first)
            return raw.mid(1, raw.size() - 2);
    }
    return raw;
}

// A line as UTF-8 when it is valid UTF-8, otherwise byte for byte as Latin-1, so that a
// line in an older 8-bit encoding keeps its text through a rewrite instead of losing its
// letters to replacement characters. The character of the UTF-8 mark at the start of a
// line is text like any other (only the file's first three bytes are a mark).
class LineDecoder
{
public:
    QString operator()(QByteArrayView line)
    {
        if (line.isEmpty())
            return {};
        m_utf8.resetState();
        QString decoded = m_utf8(line);
        return m_utf8.hasError() ? QString::fromLatin1(line) : decoded;
    }

private:
    QStringDecoder m_utf8{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
};

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

bool isMissing(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

// Reads a regular file whole, up to IniFile::MaxFileSize bytes, through the read door
// (RegularFile). Anything else (a FIFO, a device, a folder, a link loop, a link at the name
// where others can write, a file that grows past the bound while it is read, a read
// error) is unreadable.
IniFile::LoadResult readWhole(const QString &path, QByteArray &bytes)
{
    using Result = IniFile::LoadResult;
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty())
        return Result::Missing;
    const int fd = RegularFile::openForReading(name.constData());
    if (fd < 0)
        return isMissing(errno) ? Result::Missing : Result::Unreadable;
    const FileDescriptor file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size > IniFile::MaxFileSize)
        return Result::Unreadable;

    // One byte beyond the bound is asked for, to see a file that grew past it.
    constexpr qint64 Chunk = 64 * 1024;
    bytes.clear();
    bytes.reserve(info.st_size);
    for (;;) {
        const qint64 wanted = qMin(Chunk, IniFile::MaxFileSize + 1 - bytes.size());
        const qsizetype at = bytes.size();
        bytes.resize(at + wanted);
        const ssize_t got = ::read(fd, bytes.data() + at, size_t(wanted));
        if (got < 0) {
            bytes.resize(at);
            if (errno == EINTR)
                continue;
            bytes.clear();
            return Result::Unreadable;
        }
        bytes.resize(at + got);
        if (got == 0)
            return Result::Loaded;
        if (bytes.size() > IniFile::MaxFileSize) {
            bytes.clear();
            return Result::Unreadable;
        }
    }
}

// Where the trailing blank lines of a block of lines start: the size of the text before
// them, or -1 when every line of the block is blank.
qsizetype endOfText(const QString &block)
{
    qsizetype end = block.size();
    for (;;) {
        const qsizetype lineStart = end > 0 ? block.lastIndexOf(u'\n', end - 1) + 1 : 0;
        if (!QStringView(block).sliced(lineStart, end - lineStart).trimmed().isEmpty())
            return end;
        if (lineStart == 0)
            return -1;
        end = lineStart - 1;
    }
}

} // namespace

IniFile IniFile::load(const QString &path, LoadResult *result)
{
    QByteArray bytes;
    const LoadResult read = readWhole(path, bytes);
    if (result)
        *result = read;
    return read == LoadResult::Loaded ? fromBytes(bytes) : IniFile();
}

IniFile IniFile::fromBytes(QByteArrayView bytes)
{
    IniFile ini;
    ini.m_sections.append(Section{});
    if (bytes.startsWith(Utf8Mark))
        bytes = bytes.sliced(Utf8Mark.size()); // whatever the first line's encoding
    const qsizetype size = bytes.size();
    LineDecoder decode;
    qsizetype start = 0;
    while (start < size) {
        qsizetype end = start;
        while (end < size && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        ini.addLine(decode(bytes.sliced(start, end - start)));
        if (end + 1 < size && bytes[end] == '\r' && bytes[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return ini;
}

void IniFile::addLine(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(u'[')) {
        const qsizetype close = trimmed.indexOf(u']');
        if (close > 0) {
            Section section;
            section.name = trimmed.mid(1, close - 1).trimmed();
            section.tail = trimmed.mid(close + 1);
            section.hasHeader = true;
            m_sections.append(section);
            return;
        }
    }
    QList<Line> &lines = m_sections.last().lines;
    const qsizetype equals = trimmed.indexOf(u'=');
    if (equals > 0 && !trimmed.startsWith(u';')) {
        Line entry;
        entry.kind = Line::Key;
        entry.key = trimmed.left(equals).trimmed();
        entry.value = trimmed.mid(equals + 1).trimmed();
        lines.append(entry);
    } else if (!lines.isEmpty() && lines.last().kind == Line::Other) {
        // Other lines in a row are kept as one block, so that a file of blank lines takes
        // memory in proportion to its size.
        QString &block = lines.last().text;
        block += u'\n';
        block += line;
    } else {
        Line entry;
        entry.text = line;
        lines.append(entry);
    }
}

QString IniFile::toText() const
{
    QString out;
    for (const Section &section : m_sections) {
        if (section.hasHeader)
            out += u'[' + section.name + u']' + section.tail + u'\n';
        for (const Line &line : section.lines) {
            if (line.kind == Line::Key)
                out += line.key + u'=' + line.value + u'\n';
            else
                out += line.text + u'\n';
        }
    }
    return out;
}

// A text that starts with the character of the UTF-8 mark is written after a mark, as
// reading drops the first one.
QByteArray IniFile::toBytes() const
{
    const QString text = toText();
    return text.startsWith(QChar(0xFEFF)) ? Utf8Mark + text.toUtf8() : text.toUtf8();
}

// A link, a named pipe or another user's file at the name in a folder others can write
// is refused; a link put there later is replaced by the new file itself, never written
// through.
bool IniFile::save(const QString &path) const
{
    QString why;
    return save(path, why);
}

bool IniFile::save(const QString &path, QString &why) const
{
    const QString refused = QStringLiteral("a link, a file that is not a plain file or another user's file stands "
                                           "at its name, or on its way, in a folder others can write");
    if (SharedFolderFile::refusal(path).refused()) {
        why = refused;
        return false;
    }
    SharedFolderFile::SaveFile file(path);
    SharedFolderFile::Refusal refusedBy;
    if (!file.open(refusedBy)) {
        why = refusedBy.refused() ? refused : file.errorString();
        return false;
    }
    const QByteArray bytes = toBytes();
    if (file.file().write(bytes) != bytes.size() || !file.commit()) {
        why = file.inTheWay().isEmpty() ? file.errorString() : refused;
        return false;
    }
    return true;
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    const QString wanted = name.trimmed();
    for (const Section &section : m_sections) {
        if (section.hasHeader && sameName(section.name, wanted))
            return &section;
    }
    return nullptr;
}

IniFile::Section *IniFile::findSection(const QString &name)
{
    return const_cast<Section *>(std::as_const(*this).findSection(name));
}

const IniFile::Line *IniFile::findKey(const Section &section, const QString &key)
{
    const QString wanted = key.trimmed();
    for (const Line &line : section.lines) {
        if (line.kind == Line::Key && sameName(line.key, wanted))
            return &line;
    }
    return nullptr;
}

QString IniFile::value(const QString &section, const QString &key) const
{
    const Section *found = findSection(section);
    if (!found)
        return {};
    const Line *line = findKey(*found, key);
    return line ? unquote(line->value.trimmed()) : QString();
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    const Section *found = findSection(section);
    return found && findKey(*found, key);
}

bool IniFile::hasSection(const QString &section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::isValidSection(const QString &section)
{
    return !section.trimmed().isEmpty() && !holdsLineBreak(section) && !section.contains(u']');
}

bool IniFile::isValidKey(const QString &key)
{
    const QString trimmed = key.trimmed();
    return !trimmed.isEmpty() && !holdsLineBreak(key) && !trimmed.contains(u'=')
        && !trimmed.startsWith(u'[') && !trimmed.startsWith(u';');
}

bool IniFile::isValidValue(const QString &value)
{
    return !holdsLineBreak(value);
}

// A new key goes after the section's last key, before any trailing blank lines: a block
// of other lines that ends in blank lines is split there.
qsizetype IniFile::newKeyPosition(Section &section)
{
    qsizetype at = section.lines.size();
    while (at > 0 && section.lines[at - 1].kind == Line::Other) {
        QString &block = section.lines[at - 1].text;
        const qsizetype end = endOfText(block);
        if (end < 0) {
            --at;
            continue;
        }
        if (end < block.size()) {
            Line blanks;
            blanks.text = block.mid(end + 1);
            block.truncate(end);
            section.lines.insert(at, blanks);
        }
        break;
    }
    return at;
}

bool IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    if (!isValidSection(section) || !isValidKey(key) || !isValidValue(value))
        return false;
    Section *target = findSection(section);
    if (!target) {
        Section added;
        added.name = section.trimmed();
        added.hasHeader = true;
        m_sections.append(added);
        target = &m_sections.last();
    }
    const QString name = key.trimmed();
    for (Line &line : target->lines) {
        if (line.kind == Line::Key && sameName(line.key, name)) {
            line.value = value;
            return true;
        }
    }
    Line line;
    line.kind = Line::Key;
    line.key = name;
    line.value = value;
    target->lines.insert(newKeyPosition(*target), line);
    return true;
}

void IniFile::removeKey(const QString &section, const QString &key)
{
    Section *target = findSection(section);
    if (!target)
        return;
    const QString name = key.trimmed();
    target->lines.removeIf([&](const Line &line) {
        return line.kind == Line::Key && sameName(line.key, name);
    });
}

void IniFile::removeSection(const QString &section)
{
    const QString name = section.trimmed();
    m_sections.removeIf([&](const Section &s) { return s.hasHeader && sameName(s.name, name); });
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Section &section : m_sections) {
        if (section.hasHeader)
            names.append(section.name);
    }
    return names;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList names;
    if (const Section *found = findSection(section)) {
        for (const Line &line : found->lines) {
            if (line.kind == Line::Key)
                names.append(line.key);
        }
    }
    return names;
}

namespace Profile {

QString readString(const QString &file, const QString &section, const QString &key)
{
    return IniFile::load(file).value(section, key);
}

double toNumber(const QString &text, bool *ok)
{
    const QString trimmed = text.trimmed();
    bool parsed = false;
    double number = 0;
    if (!trimmed.isEmpty()) {
        number = QLocale().toDouble(trimmed, &parsed);
        if (!parsed)
            number = QLocale::c().toDouble(trimmed, &parsed);
        parsed = parsed && std::isfinite(number);
    }
    if (ok)
        *ok = parsed;
    return parsed ? number : 0;
}

std::optional<qint32> toWhole(const QString &text, qint32 lowest, qint32 highest)
{
    bool ok = false;
    const double rounded = std::nearbyint(toNumber(text, &ok));
    if (!ok || rounded < lowest || rounded > highest)
        return std::nullopt;
    return qint32(rounded);
}

double readNumber(const QString &file, const QString &section, const QString &key)
{
    return toNumber(readString(file, section, key));
}

bool rewrite(const QString &file, Missing missing, const std::function<bool(IniFile &)> &change)
{
    IniFile::LoadResult result;
    IniFile ini = IniFile::load(file, &result);
    if (result == IniFile::LoadResult::Unreadable)
        return false;
    if (result == IniFile::LoadResult::Missing && missing == Missing::Leave)
        return true;
    return change(ini) && ini.save(file);
}

bool writeString(const QString &file, const QString &section, const QString &key,
                 const QString &value)
{
    return rewrite(file, Missing::Create,
                   [&](IniFile &ini) { return ini.setValue(section, key, value); });
}

bool deleteKey(const QString &file, const QString &section, const QString &key)
{
    return rewrite(file, Missing::Leave, [&](IniFile &ini) {
        ini.removeKey(section, key);
        return true;
    });
}

bool deleteSection(const QString &file, const QString &section)
{
    return rewrite(file, Missing::Leave, [&](IniFile &ini) {
        ini.removeSection(section);
        return true;
    });
}

} // namespace Profile
