#include "program/ui/stringtable.h"

#include <QFile>
#include <QHash>
#include <QTextStream>

namespace {

// The table's file: a line per text, its number, a tab and the text, in which "\n"
// stands for a line feed, "\r" for a carriage return and "\\" for a backslash. Lines
// that begin with "#" and empty lines are comments.
QString unescape(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\\' || i + 1 == text.size()) {
            result += c;
            continue;
        }
        const QChar next = text[++i];
        result += next == u'n' ? QChar(u'\n') : next == u'r' ? QChar(u'\r') : next;
    }
    return result;
}

QHash<int, QString> readTable()
{
    QHash<int, QString> table;
    QFile file(QStringLiteral(":/strings/stringtable.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return table;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype tab = line.indexOf(u'\t');
        bool ok = false;
        const int number = line.left(tab).toInt(&ok);
        if (tab > 0 && ok)
            table.insert(number, unescape(line.mid(tab + 1)));
    }
    return table;
}

} // namespace

static void initStringTableResource()
{
    Q_INIT_RESOURCE(stringtable);
}

namespace StringTable {

std::optional<QString> LoadResString(int number)
{
    static const QHash<int, QString> table = [] {
        initStringTableResource();
        return readTable();
    }();
    const auto found = table.constFind(number);
    if (found == table.cend())
        return std::nullopt;
    return *found;
}

} // namespace StringTable
