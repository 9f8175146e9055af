// The built program opened on a backup behind bytes that hold zip bytes of their own
// (another archive, a stub holding one, a bare local header, loose local entries), and on
// a backup followed by more bytes than end records are looked for in: the viewer lists
// the backup's entries alone, Test passes, Restore writes exactly the backup's files.
#include "tests/program/run/childhand.h"
#include "tests/program/run/childprogram.h"
#include "tests/program/run/runwindow.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Wraps one known archive in foreign bytes in five ways and drives the built program's viewer over
// each result. The files' contents, read before they are zipped, are the expected value both for
// the list and for the restored folder. Each case has its own program and hand; the hand is made
// before the viewer starts, as it sets the environment the viewer is started with. Clicks go to
// the active window, so a step first waits for the window it needs.
class ChildFrontTest : public ChildProgramTest
{
};

TEST_F(ChildFrontTest, TheViewerTestAndRestoreTakeTheBackupBehindAFrontOrBeforePadding)
{
    // Another archive and the backup, made by Info-ZIP.
    const QString made = child.folder("made");
    for (int i = 1; i <= 3; ++i)
        RunFiles::write(made + "/front/front" + QString::number(i) + ".txt", "front file " + QByteArray::number(i) + '\n');
    // Each file has its own length, from 400 bytes for back1.txt to 3200 for back8.txt, so an
    // entry restored under another's name shows in the comparison.
    for (int i = 1; i <= 8; ++i)
        RunFiles::write(made + "/back/back" + QString::number(i) + ".txt", QByteArray("back file\n").repeated(40 * i));
    const QMap<QString, QByteArray> backup = ChildOutput::folderContents(made + "/back");
    // The folder goes in as $1, the last sh only filling $0. Zipping from inside the folder keeps
    // the names relative to it, and -D leaves out entries for folders.
    for (const QString &name : {QStringLiteral("front"), QStringLiteral("back")})
        ASSERT_EQ(RunFiles::tool("sh", {"-c", "cd \"$1\" && zip -q -r -D ../" + name + ".zip .", "sh", made + '/' + name}), 0);
    const QByteArray front = RunFiles::read(made + "/front.zip");
    const QByteArray back = RunFiles::read(made + "/back.zip");
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // escape.
    const QByteArray stub = "\x7f" "ELF a program " + RunFiles::noise(4000);

    // The bare header is 4 signature bytes and 26 zeros, the 30 bytes of a local header's fixed
    // part. The loose entries are the front archive cut off at its first central directory record.
    // The padding is 102400 bytes, more than the 65557 (22 and a comment of up to 65535) that an
    // end record can take up.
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
        RunFiles::write(archive, c.bytes);
        program.handOver(archive);
        const QString restored = program.folder("restored");
        program.setOption("LastExtractDir", restored);

        QProcess viewer;
        ASSERT_TRUE(program.startAnother(viewer, {archive}));
        // Declared after viewer, so it is destroyed first and ends the process also when an ASSERT
        // leaves the test early.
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
        // Sorted as the keys of the QMap are, so that the two can be compared as joined text.
        const auto listed = [&] {
            QStringList names;
            for (const QStringList &cells : hand.rows("lstMain"))
                names << cells.value(0);
            names.sort();
            return names;
        };
        // How the operation ended, as the viewer's status says (`kind` completed or failed).
        const auto ending = [&](const QString &kind) {
            // Either ending stops the wait, so a failure is reported at once by its own label;
            // when the time runs out, the empty string fails the comparison.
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
        // The click is repeated until the dialog is there to take it; the first one taken ends the
        // wait.
        ASSERT_TRUE(ChildProgram::waitFor([&] { return hand.clickButton("Restore"); }, ChildProgram::GuardMilliseconds))
            << QJsonDocument(hand.windows()).toJson().toStdString();
        EXPECT_EQ(ending("Unzipping").toStdString(), "Unzipping completed.");
        const QMap<QString, QByteArray> restoredFiles = ChildOutput::folderContents(restored);
        // The names are compared first because a missing or extra file is then printed, while
        // comparing the maps only tells that something differs.
        EXPECT_EQ(restoredFiles.keys().join(' ').toStdString(), backup.keys().join(' ').toStdString());
        EXPECT_TRUE(restoredFiles == backup) << "a file restored with other bytes";
    }
}

} // namespace
