#include "tests/testmain/testenvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

// Every handler of the engine's disk requests in the program asks through
// DiskPrompt::ask, the one place where Cancel stops the operation and skipping a disk is
// an answer of its own: a handler that asked with a box of its own, or a lambda in its
// place, fails here.
TEST(DiskRequestHandlers, EachAsksThroughTheDiskPrompt)
{
    QString program;
    for (QDirIterator it(TestEnvironment::sourceDir() + "/program", {"*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        program += QString::fromUtf8(file.readAll());
    }
    const qsizetype connections = program.count("&ZipEngine::InsertDisk");
    static const QRegularExpression connection(R"(connect\([^;]*&ZipEngine::InsertDisk,\s*this,\s*&(\w+::\w+)[,)])");
    QStringList handlers;
    for (auto match = connection.globalMatch(program); match.hasNext();)
        handlers << match.next().captured(1);
    ASSERT_GE(handlers.size(), 2);
    EXPECT_EQ(handlers.size(), connections) << handlers.join(' ').toStdString();
    for (const QString &handler : handlers) {
        const qsizetype start = program.indexOf("void " + handler + '(');
        ASSERT_GE(start, 0) << handler.toStdString();
        const QString body = program.mid(start, program.indexOf("\n}\n", start) - start);
        EXPECT_TRUE(body.contains("DiskPrompt::ask(")) << handler.toStdString();
        EXPECT_FALSE(body.contains("MessageBox(") || body.contains("Ask(")) << handler.toStdString();
    }
}

// The words of a disk request (the next disk, the last disk of the set) have one source,
// DiskPrompt::insertDisk, which the run and the viewer ask with alike: any other file
// of the program that spells them out fails here.
TEST(DiskRequestHandlers, TheRequestsWordsHaveOneSource)
{
    const QString source = TestEnvironment::sourceDir();
    const QString door = QDir(source).filePath("program/run/diskprompt.cpp");
    QStringList spelledOut;
    for (const QString &folder : QStringList{"program", "platform"}) {
        for (QDirIterator it(source + '/' + folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString path = it.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            const QString text = QString::fromUtf8(file.readAll());
            if (path != door && (text.contains("Please insert dis") || text.contains("insert the last disk")))
                spelledOut << path;
        }
    }
    EXPECT_TRUE(spelledOut.isEmpty()) << spelledOut.join('\n').toStdString();
}
