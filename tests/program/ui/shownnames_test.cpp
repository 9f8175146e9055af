#include "tests/testmain/testenvironment.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The text of a call's argument list that begins at `at` (just after its "("), up to the
// parenthesis that closes it.
QString callArguments(const QString &source, qsizetype at)
{
    int depth = 0;
    QChar quote;
    for (qsizetype i = at; i < source.size(); ++i) {
        const QChar c = source[i];
        if (!quote.isNull()) {
            if (c == u'\\')
                ++i;
            else if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')' && depth-- == 0) {
            return source.mid(at, i - at);
        }
    }
    return source.mid(at);
}

// The argument's pieces that are neither the program's own words nor shown through the
// escaper: what is left once literals, numbers and escaped texts are taken out of each
// piece joined by "+" (of a choice "a ? b : c" only b and c count).
QStringList unescapedPieces(QString argument)
{
    static const QRegularExpression literal(QStringLiteral(R"(u?"(?:[^"\\]|\\.)*"|u?'(?:[^'\\]|\\.)*')"));
    argument.replace(literal, QStringLiteral("\"\""));
    // DiscContents::described shows the disc's names through the escaper itself.
    for (const QString &wrapper : {QStringLiteral("ShownName::escapedLines"), QStringLiteral("ShownName::escaped"),
                                   QStringLiteral("DiscContents::described"),
                                   QStringLiteral("QString::number"), QStringLiteral("QStringLiteral"),
                                   QStringLiteral("QLatin1String"), QStringLiteral("QString")}) {
        for (qsizetype at = argument.indexOf(wrapper + u'('); at >= 0; at = argument.indexOf(wrapper + u'(', at)) {
            const qsizetype open = at + wrapper.size() + 1;
            argument.replace(at, open - at + callArguments(argument, open).size() + 1, QStringLiteral("@"));
        }
    }
    argument.remove(QStringLiteral("\"\""));
    if (!argument.contains(u'+'))
        return {};
    static const QRegularExpression identifier(QStringLiteral(R"([A-Za-z_]\w*)"));
    QStringList pieces;
    for (QString piece : argument.split(u'+')) {
        if (piece.contains(u'?'))
            piece = piece.section(u'?', 1);
        if (piece.contains(identifier))
            pieces << piece.simplified();
    }
    return pieces;
}

// Every window title, message and prompt of the program that joins its words to a text
// it did not choose (a configuration's or template's name, a path, a typed search) shows
// that text through ShownName: a direction override, line break or invisible character in
// it cannot change what the user reads. A few texts that the program writes itself are
// joined as they are.
TEST(ShownNames, TitlesMessagesAndPromptsShowOutsideTextEscaped)
{
    const QStringList ownTexts{QStringLiteral("question"), QStringLiteral("failed"), QStringLiteral("LineBreak"),
                               QStringLiteral("RemovableHint"), QStringLiteral("boxText(error)")};
    const struct
    {
        QString call;
        QList<int> textArguments;
    } doors[] = {{QStringLiteral("setWindowTitle("), {0}},
                 {QStringLiteral("MManipulateMsgBox::MessageBox("), {1}},
                 {QStringLiteral("InputBox::ask("), {1, 2}}};
    QStringList unescaped;
    int calls = 0;
    for (const QString &tree : {QStringLiteral("/program"), QStringLiteral("/platform")}) {
        QDirIterator sources(TestEnvironment::sourceDir() + tree, {QStringLiteral("*.cpp")}, QDir::Files,
                             QDirIterator::Subdirectories);
        while (sources.hasNext()) {
            QFile file(sources.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            const QString source = QString::fromUtf8(file.readAll());
            for (const auto &door : doors) {
                for (qsizetype at = source.indexOf(door.call); at >= 0; at = source.indexOf(door.call, at + 1)) {
                    ++calls;
                    // The call's arguments, split at the commas between them.
                    QStringList arguments{QString()};
                    int depth = 0;
                    QString text = callArguments(source, at + door.call.size());
                    static const QRegularExpression literal(QStringLiteral(R"(u?"(?:[^"\\]|\\.)*"|u?'(?:[^'\\]|\\.)*')"));
                    QString bare = text;
                    for (const QRegularExpressionMatch &match : literal.globalMatch(text))
                        bare.replace(match.capturedStart(), match.capturedLength(), QString(match.capturedLength(), u'x'));
                    qsizetype start = 0;
                    for (qsizetype i = 0; i < bare.size(); ++i) {
                        if (QStringLiteral("([{").contains(bare[i]))
                            ++depth;
                        else if (QStringLiteral(")]}").contains(bare[i]))
                            --depth;
                        else if (bare[i] == u',' && depth == 0) {
                            arguments.last() = text.mid(start, i - start);
                            arguments << QString();
                            start = i + 1;
                        }
                    }
                    arguments.last() = text.mid(start);
                    for (const int index : door.textArguments) {
                        for (const QString &piece : unescapedPieces(arguments.value(index))) {
                            if (!ownTexts.contains(piece))
                                unescaped << QStringLiteral("%1:%2: %3")
                                                 .arg(file.fileName().mid(TestEnvironment::sourceDir().size() + 1))
                                                 .arg(source.left(at).count(u'\n') + 1)
                                                 .arg(piece);
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(calls, 50); // the scan finds the program's calls
    EXPECT_TRUE(unescaped.isEmpty()) << unescaped.join(u'\n').toStdString();
}

} // namespace
