/*
 * Reads, edits and writes the main group of a desktop entry, and converts between argument lists,
 * Exec values and classic command lines. load keeps values raw, in file order; value resolves the
 * escapes on reading and setValue puts them back. An Exec value therefore passes two layers:
 * execLine quotes the arguments, then setValue escapes the quoted text as a string, and reading
 * undoes them in the opposite order with value and splitExec.
 */
#include "platform/desktop/desktopentry.h"

#include "platform/profile/checkedsave.h"
#include "platform/profile/sharedfolderfile.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

const QString mainGroup = QStringLiteral("[Desktop Entry]");

QString escapeString(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        default: out += c;
        }
    }
    // load trims the raw value, so a leading space survives only as \s. One replacement is enough:
    // any spaces after it are no longer at the start.
    if (out.startsWith(u' '))
        out.replace(0, 1, QStringLiteral("\\s"));
    return out;
}

QString unescapeString(const QString &raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        // A backslash that ends the text has nothing to escape and is kept as it is.
        if (c != u'\\' || i + 1 == raw.size()) {
            out += c;
            continue;
        }
        const QChar next = raw.at(++i);
        switch (next.unicode()) {
        case 's': out += u' '; break;
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        case 'r': out += u'\r'; break;
        case '\\': out += u'\\'; break;
        default: out += c; out += next; // ";" escapes of list values stay for list()
        }
    }
    return out;
}

// Only an argument that is a field code as a whole counts: "%f" stays bare, while "50%f" is
// ordinary text and becomes "50%%f".
bool isFieldCode(const QString &argument)
{
    static const QString codes = QStringLiteral("fFuUick");
    return argument.size() == 2 && argument.at(0) == u'%' && codes.contains(argument.at(1));
}

bool needsQuotes(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // Without quotes an empty argument would vanish when the line is split again.
    if (argument.isEmpty())
        return true;
    for (const QChar c : argument) {
        if (reserved.contains(c))
            return true;
    }
    return false;
}

QString quoteArgument(const QString &argument)
{
    if (isFieldCode(argument))
        return argument;
    QString text = argument;
    text.replace(u'%', QStringLiteral("%%"));
    if (!needsQuotes(text))
        return text;
    QString quoted = QStringLiteral("\"");
    // The argument a $b becomes "a \$b" here; setValue then doubles the backslash for the file.
    for (const QChar c : std::as_const(text)) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    return quoted + u'"';
}

} // namespace

DesktopEntry DesktopEntry::load(const QString &path)
{
    DesktopEntry entry;
    QFile file;
    if (!SharedFolderFile::openForReading(file, path))
        return entry;
    bool inMain = false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.startsWith(u'[')) {
            inMain = line.trimmed() == mainGroup;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Lines of other groups, comments, and lines with no "=" or nothing before it are skipped.
        // They are not kept, so saving a loaded entry writes none of them.
        if (!inMain || line.startsWith(u'#') || equals <= 0)
            continue;
        entry.m_keys.append({line.left(equals).trimmed(), line.mid(equals + 1).trimmed()});
    }
    return entry;
}

// Finds the first match. When a loaded file repeats a key, the first one is the one read and
// replaced.
qsizetype DesktopEntry::indexOf(const QString &key) const
{
    for (qsizetype i = 0; i < m_keys.size(); ++i) {
        if (m_keys.at(i).first == key)
            return i;
    }
    return -1;
}

QString DesktopEntry::value(const QString &key) const
{
    const qsizetype i = indexOf(key);
    return i < 0 ? QString() : unescapeString(m_keys.at(i).second);
}

bool DesktopEntry::contains(const QString &key) const
{
    return indexOf(key) >= 0;
}

QStringList DesktopEntry::list(const QString &key) const
{
    QStringList items;
    QString current;
    const QString text = value(key);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // value leaves \; untouched because it is no string escape, so it arrives here and stands
        // for a literal semicolon: a\;b;c gives "a;b" and "c".
        if (text.at(i) == u'\\' && i + 1 < text.size() && text.at(i + 1) == u';') {
            current += u';';
            ++i;
        } else if (text.at(i) == u';') {
            items.append(current);
            current.clear();
        } else {
            current += text.at(i);
        }
    }
    // The last item needs no separator after it.
    if (!current.isEmpty())
        items.append(current);
    items.removeAll(QString());
    return items;
}

void DesktopEntry::setValue(const QString &key, const QString &value)
{
    const QString raw = escapeString(value);
    const qsizetype i = indexOf(key);
    if (i < 0)
        m_keys.append({key, raw});
    else
        m_keys[i].second = raw;
}

void DesktopEntry::setList(const QString &key, const QStringList &items)
{
    QString text;
    // Each item is followed by a separator, the last one too: a and b become "a;b;".
    for (QString item : items)
        text += item.replace(u';', QStringLiteral("\\;")) + u';';
    setValue(key, text);
}

void DesktopEntry::remove(const QString &key)
{
    const qsizetype i = indexOf(key);
    if (i >= 0)
        m_keys.removeAt(i);
}

// Writes the raw values without escaping them again; setValue has done that, and load took them
// from a file as they were.
QByteArray DesktopEntry::toBytes() const
{
    QString text = mainGroup + u'\n';
    for (const auto &[key, raw] : m_keys)
        text += key + u'=' + raw + u'\n';
    return text.toUtf8();
}

bool DesktopEntry::save(const QString &path) const
{
    return CheckedSave::write(path, toBytes());
}

QString DesktopEntry::execLine(const QStringList &command)
{
    QStringList quoted;
    quoted.reserve(command.size());
    for (const QString &argument : command)
        quoted.append(quoteArgument(argument));
    return quoted.join(u' ');
}

// Walks the text once with two states. inArgument is kept apart from current so that "" still
// yields an empty argument, and quoted and bare pieces that touch join into one. A quote left open
// runs to the end of the text, and its argument is still returned.
QStringList DesktopEntry::splitExec(const QString &exec)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            // Inside quotes a backslash makes the next character literal; outside quotes it is an
            // ordinary character.
            if (c == u'\\' && i + 1 < exec.size())
                current += exec.at(++i);
            else if (c == u'"')
                quoted = false;
            else if (c == u'%' && i + 1 < exec.size() && exec.at(i + 1) == u'%')
                current += exec.at(++i);
            else
                current += c;
        } else if (c == u' ' || c == u'\t') {
            if (inArgument)
                arguments.append(current);
            current.clear();
            inArgument = false;
        } else {
            inArgument = true;
            if (c == u'"')
                quoted = true;
            else if (c == u'%' && i + 1 < exec.size() && exec.at(i + 1) == u'%')
                current += exec.at(++i);
            else
                current += c;
        }
    }
    if (inArgument)
        arguments.append(current);
    return arguments;
}

QStringList DesktopEntry::splitCommandLine(const QString &commandLine)
{
    const QString text = commandLine.trimmed();
    // A leading quote already marks where the program ends, so no files need to be probed.
    if (text.isEmpty() || text.startsWith(u'"'))
        return QProcess::splitCommand(text);
    // Try the longest leading run of words first, so a path with blanks wins over a
    // shorter file that happens to exist.
    for (qsizetype end = text.size(); end > 0; end = text.lastIndexOf(u' ', end - 1)) {
        const QString program = text.left(end).trimmed();
        if (QFileInfo(program).isFile())
            return QStringList{program} + QProcess::splitCommand(text.mid(end));
    }
    // No run of words names a file, as with a program found through PATH: split at the blanks.
    return QProcess::splitCommand(text);
}

QString DesktopEntry::joinCommandLine(const QStringList &command)
{
    QStringList parts;
    parts.reserve(command.size());
    for (const QString &argument : command) {
        // QProcess::splitCommand reads three quotes in a row as one literal quote, so a"b is
        // written as "a"""b".
        if (argument.contains(u' ') || argument.contains(u'\t') || argument.contains(u'"'))
            parts.append(u'"' + QString(argument).replace(u'"', QStringLiteral("\"\"\"")) + u'"');
        else
            parts.append(argument);
    }
    return parts.join(u' ');
}
