// The built program opened on a backup behind bytes that hold zip bytes of their own
// (another archive, a stub holding one, a bare local header, loose local entries), and on
// a backup followed by more bytes than end records are looked for in: the viewer lists
// the backup's entries alone, Test passes, Restore writes exactly the backup's files.
#include "tests/program/run/childhand.h"
#include "tests/program/run/childprogram.h"
#include "tests/testmain/testenvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Runs a command in a folder; whether it succeeded.
bool ranIn(const QString &folder, const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    return process.waitForFinished(ChildProgram::GuardMilliseconds) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

QByteArray frontFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFrontFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Bytes of a program that are no zip: the same on every run.
QByteArray programBytes(qsizetype size)
{
    QRandomGenerator generator(11);
    QByteArray bytes("\x7f" "ELF a program ");
    while (bytes.size() < size)
        bytes.append(char(generator.bounded(256)));
    return bytes;
}

// The files of a folder, by their path below it.
QMap<QString, QByteArray> filesBelow(const QString &root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        files.insert(QDir(root).relativeFilePath(file), frontFileBytes(file));
    }
    return files;
}

class ChildFrontTest : public ChildProgramTest
{
};

TEST_F(ChildFrontTest, TheViewerTestAndRestoreTakeTheBackupBehindAFrontOrBeforePadding)
{
    // Another archive and the backup, made by Info-ZIP.
    const QString made = child.folder("made");
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(writeFrontFile(made + "/front/front" + QString::number(i) + ".txt", "front file " + QByteArray::number(i) + '\n'));
    for (int i = 1; i <= 8; ++i)
        ASSERT_TRUE(writeFrontFile(made + "/back/back" + QString::number(i) + ".txt", QByteArray("back file\n").repeated(40 * i)));
    const QMap<QString, QByteArray> backup = filesBelow(made + "/back");
    ASSERT_TRUE(ranIn(made + "/front", "zip", {"-q", "-r", "-D", "../front.zip", "."}));
    ASSERT_TRUE(ranIn(made + "/back", "zip", {"-q", "-r", "-D", "../back.zip", "."}));
    const QByteArray front = frontFileBytes(made + "/front.zip");
    const QByteArray back = frontFileBytes(made + "/back.zip");
    const QByteArray stub = programBytes(4000);

    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"another-archive", front + '\n' + back},
        {"stub-holding-an-archive", stub + front + QByteArray(10, '\n') + back},
        {"bare-local-header", stub + QByteArray("PK\x03\x04", 4) + QByteArray(26, '\0') + stub + back},
        {"loose-local-entries", stub + front.left(front.indexOf("PK\x01\x02")) + back},
        {"padded", back + QByteArray(100 << 10, '\0')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChildProgram program;
        ChildHand hand(program);
        if (!hand.unusable().isEmpty())
            GTEST_SKIP() << hand.unusable().toStdString();
        const QString archive = program.folder("archives") + "/" + c.name + ".zip";
        ASSERT_TRUE(writeFrontFile(archive, c.bytes));
        program.handOver(archive);
        const QString restored = program.folder("restored");
        program.setOption("LastExtractDir", restored);

        QProcess viewer;
        ASSERT_TRUE(program.startAnother(viewer, {archive}));
        struct Ended
        {
            QProcess &viewer;
            ~Ended()
            {
                viewer.kill();
                viewer.waitForFinished();
            }
        } ended{viewer};
        ASSERT_TRUE(hand.reached()) << "the program did not load the test hand";
        const auto listed = [&] {
            QStringList names;
            for (const QStringList &cells : hand.rows("lstMain"))
                names << cells.value(0);
            names.sort();
            return names;
        };
        // How the operation ended, as the viewer's status says (`kind` completed or failed).
        const auto ending = [&](const QString &kind) {
            QString said;
            ChildProgram::waitFor(
                [&] {
                    for (const QJsonValue &window : hand.windows()) {
                        if (window["name"].toString() != "frmList")
                            continue;
                        for (const QString &label : window["labels"].toString().split('\n'))
                            if (label == kind + " completed." || label == kind + " failed.")
                                said = label;
                    }
                    return !said.isEmpty();
                },
                ChildProgram::GuardMilliseconds);
            return said;
        };
        // Listed: the backup's entries alone.
        ASSERT_TRUE(ChildProgram::waitFor([&] { return !listed().isEmpty(); }, ChildProgram::GuardMilliseconds))
            << QJsonDocument(hand.windows()).toJson().toStdString();
        EXPECT_EQ(listed().join(' ').toStdString(), backup.keys().join(' ').toStdString());
        const auto active = [&](const QString &name) {
            return ChildProgram::waitFor(
                [&] {
                    const QJsonArray shown = hand.windows();
                    return std::any_of(shown.begin(), shown.end(), [&](const QJsonValue &window) {
                        return window["active"].toBool() && window["name"].toString() == name;
                    });
                },
                ChildProgram::GuardMilliseconds);
        };
        ASSERT_TRUE(hand.clickButton("Test Zip File"));
        EXPECT_EQ(ending("Testing").toStdString(), "Testing completed.");
        // The results shown, closed; then every file, to the folder the dialog proposes.
        ASSERT_TRUE(active("frmResults")) << QJsonDocument(hand.windows()).toJson().toStdString();
        ASSERT_TRUE(hand.clickButton("Close"));
        ASSERT_TRUE(active("frmList")) << QJsonDocument(hand.windows()).toJson().toStdString();
        ASSERT_TRUE(hand.clickButton("Restore File(s)"));
        ASSERT_TRUE(ChildProgram::waitFor([&] { return hand.clickButton("Restore"); }, ChildProgram::GuardMilliseconds))
            << QJsonDocument(hand.windows()).toJson().toStdString();
        EXPECT_EQ(ending("Unzipping").toStdString(), "Unzipping completed.");
        EXPECT_EQ(filesBelow(restored).keys().join(' ').toStdString(), backup.keys().join(' ').toStdString());
        EXPECT_TRUE(filesBelow(restored) == backup) << "a file restored with other bytes";
    }
}

} // namespace
