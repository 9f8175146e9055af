#include "platform/profile/inifile.h"

#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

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

// Each line as UTF-8 when it is valid UTF-8, otherwise byte for byte as Latin-1, so that
// a line in an older 8-bit encoding keeps its text through a rewrite instead of losing
// its letters to replacement characters.
QString decodeLines(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', start);
        end = end < 0 ? bytes.size() : end + 1;
        const QByteArrayView line(bytes.constData() + start, end - start);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8(line);
        text += utf8.hasError() ? QString::fromLatin1(line) : decoded;
        start = end;
    }
    return text;
}

} // namespace

IniFile IniFile::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3); // the UTF-8 mark, whatever the first line's encoding
    return fromText(decodeLines(bytes));
}

IniFile IniFile::fromText(const QString &text)
{
    IniFile ini;
    ini.m_sections.append(Section{});
    QStringView rest(text);
    if (rest.startsWith(QChar(0xFEFF)))
        rest = rest.mid(1);
    const auto lines = rest.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QStringView lineView = lines[i];
        if (lineView.endsWith(u'\r'))
            lineView.chop(1);
        if (i == lines.size() - 1 && lineView.isEmpty())
            break; // the text ended with a line break
        const QString line = lineView.toString();
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u'[')) {
            const qsizetype close = trimmed.indexOf(u']');
            if (close > 0) {
                Section section;
                section.name = trimmed.mid(1, close - 1).trimmed();
                section.hasHeader = true;
                ini.m_sections.append(section);
                continue;
            }
        }
        Line entry;
        const qsizetype equals = trimmed.indexOf(u'=');
        if (equals > 0 && !trimmed.startsWith(u';')) {
            entry.kind = Line::Key;
            entry.key = trimmed.left(equals).trimmed();
            entry.value = trimmed.mid(equals + 1).trimmed();
        } else {
            entry.text = line;
        }
        ini.m_sections.last().lines.append(entry);
    }
    return ini;
}

QString IniFile::toText() const
{
    QString out;
    for (const Section &section : m_sections) {
        if (section.hasHeader)
            out += u'[' + section.name + QStringLiteral("]\n");
        for (const Line &line : section.lines) {
            if (line.kind == Line::Key)
                out += line.key + u'=' + line.value + u'\n';
            else
                out += line.text + u'\n';
        }
    }
    return out;
}

bool IniFile::save(const QString &path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = toText().toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    for (const Section &section : m_sections) {
        if (section.hasHeader && sameName(section.name, name))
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
    for (const Line &line : section.lines) {
        if (line.kind == Line::Key && sameName(line.key, key))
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
    return line ? unquote(line->value) : QString();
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
    for (Line &line : target->lines) {
        if (line.kind == Line::Key && sameName(line.key, key)) {
            line.value = value;
            return true;
        }
    }
    // A new key goes after the section's last key, before any trailing blank lines.
    qsizetype at = target->lines.size();
    while (at > 0 && target->lines[at - 1].kind == Line::Other
           && target->lines[at - 1].text.trimmed().isEmpty())
        --at;
    Line line;
    line.kind = Line::Key;
    line.key = key.trimmed();
    line.value = value;
    target->lines.insert(at, line);
    return true;
}

void IniFile::removeKey(const QString &section, const QString &key)
{
    Section *target = findSection(section);
    if (!target)
        return;
    target->lines.removeIf([&](const Line &line) {
        return line.kind == Line::Key && sameName(line.key, key);
    });
}

void IniFile::removeSection(const QString &section)
{
    m_sections.removeIf([&](const Section &s) { return s.hasHeader && sameName(s.name, section); });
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
    }
    if (ok)
        *ok = parsed;
    return parsed ? number : 0;
}

double readNumber(const QString &file, const QString &section, const QString &key)
{
    return toNumber(readString(file, section, key));
}

bool writeString(const QString &file, const QString &section, const QString &key,
                 const QString &value)
{
    IniFile ini = IniFile::load(file);
    return ini.setValue(section, key, value) && ini.save(file);
}

bool deleteKey(const QString &file, const QString &section, const QString &key)
{
    if (!QFile::exists(file))
        return true;
    IniFile ini = IniFile::load(file);
    ini.removeKey(section, key);
    return ini.save(file);
}

bool deleteSection(const QString &file, const QString &section)
{
    if (!QFile::exists(file))
        return true;
    IniFile ini = IniFile::load(file);
    ini.removeSection(section);
    return ini.save(file);
}

} // namespace Profile
