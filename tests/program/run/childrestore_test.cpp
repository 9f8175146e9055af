// Restores through the built program's viewer into folders another user can act on: the
// restore works only in the extraction folder it made, whatever he puts at its path or on
// its way meanwhile, and a folder it cannot make there is named with why.
#include "tests/program/run/childhand.h"
#include "tests/program/run/childprogram.h"
#include "tests/program/run/runwindow.h"
#include "tests/testmain/swappinguser.h"
#include "tests/testmain/testenvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

#include <iostream>

#include <pwd.h>
#include <unistd.h>

namespace {

// Everything below the folder, by its path there: a file's bytes, a folder's "(folder)", a
// link's "-> target".
QMap<QString, QByteArray> everythingIn(const QString &folder)
{
    QMap<QString, QByteArray> found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString name = info.filePath().mid(folder.size() + 1);
        found.insert(name, info.isSymLink() ? "-> " + QFile::encodeName(info.symLinkTarget())
                           : info.isDir()   ? QByteArray("(folder)")
                                            : RunFiles::read(info.filePath()));
    }
    return found;
}

class ChildRestoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!ChildProgram::asOrdinaryUser())
            GTEST_SKIP() << "a second user acts on the folders: the tests must run as root";
        if (const QString why = child.unusable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        if (const QString why = hand.unusable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }

    // The second user's command line for `script` (sh).
    static QStringList asSecondUser(const QString &script, const QStringList &arguments = {})
    {
        return TestEnvironment::asOrdinaryUser(QStringList{"sh", "-c", script, "sh"} + arguments, SecondUser);
    }
    static bool runAsSecondUser(const QString &script, const QStringList &arguments = {})
    {
        const QStringList command = asSecondUser(script, arguments);
        QProcess process;
        process.start(command.first(), command.mid(1));
        return process.waitForFinished(ChildProgram::GuardMilliseconds) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }

    // An archive of the child's of `count` small files (a.txt, then f001.txt ...).
    QString archive(int count)
    {
        const QString source = child.folder("source");
        QByteArray script = "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n"
                            "z.writestr('a.txt', b'restored a\\n')\n";
        script += "for i in range(1, " + QByteArray::number(count) + "): z.writestr('f%03d.txt' % i, b'restored %d\\n' % i)\n";
        script += "z.close()\n";
        const QString path = source + "/Data.zip";
        QProcess python;
        python.start(TestEnvironment::python(), {"-c", QString::fromUtf8(script), path});
        EXPECT_TRUE(python.waitForFinished(ChildProgram::GuardMilliseconds) && python.exitCode() == 0);
        child.handOver(path);
        return path;
    }

    // Opens the viewer on the archive, as a file manager does.
    bool openViewer(const QString &zip)
    {
        return child.startAnother(m_viewer, {zip}) && hand.reached()
            && ChildProgram::waitFor([&] { return shows("frmList"); }, ChildProgram::GuardMilliseconds);
    }

    bool shows(const QString &name)
    {
        const QJsonArray windows = hand.windows();
        return std::any_of(windows.begin(), windows.end(),
                           [&](const QJsonValue &window) { return window.toObject().value("name").toString() == name; });
    }

    // Restores the whole archive into `target` through Actions > Restore File(s)...: the
    // last line of the results, which says how the restore ended, or the question whether to
    // overwrite a file that is there ("Asked: "; a new folder holds none); empty when it did
    // not end.
    QString restoreInto(const QString &target)
    {
        if (!hand.press("Alt+A") || !hand.press("R")
            || !ChildProgram::waitFor([&] { return shows("frmUnzip"); }, ChildProgram::GuardMilliseconds)
            || !hand.press("Ctrl+A") || !hand.type(target) || !hand.press("Return"))
            return {};
        QString ending;
        const bool ended = ChildProgram::waitFor(
            [&] {
                const QJsonArray windows = hand.windows();
                for (const QJsonValue &window : windows) {
                    if (const QString text = window.toObject().value("text").toString(); text.contains(" already exists.")) {
                        ending = "Asked: " + text;
                        return true;
                    }
                }
                const QList<QStringList> rows = hand.rows("txtResults");
                for (const QStringList &row : rows) {
                    const QString line = row.join(u' ');
                    if (line.startsWith("Unzipping completed") || line.startsWith("Unzipping failed"))
                        ending = line;
                }
                return !ending.isEmpty() && shows("frmResults");
            },
            ChildProgram::GuardMilliseconds);
        if (ending.startsWith("Asked: "))
            return ending;
        if (!ended || !hand.press("Escape")
            || !ChildProgram::waitFor([&] { return !shows("frmResults"); }, ChildProgram::GuardMilliseconds))
            return {};
        return ending;
    }

    void TearDown() override
    {
        if (m_viewer.state() != QProcess::NotRunning) {
            m_viewer.kill();
            m_viewer.waitForFinished();
        }
    }

    static constexpr unsigned SecondUser = 65534;
    // The user restoring: another than the second user.
    ChildProgram child{65533};
    ChildHand hand{child};
    QProcess m_viewer;
};

// The extraction folders lie below a folder of the user's in a folder the second user owns
// and all may write (a team folder): he swaps the user's folder with a link to another of
// the user's folders, which holds folders and files of the names restored, and back, in a
// loop, while the user restores 50 times, each time into a new folder there. Nothing is ever
// written into the folder behind the link, and every restore that met a swap stops and
// names its extraction folder: the link refused as the folder is made, or the folder found
// moved while the files go into it.
TEST_F(ChildRestoreTest, ARestoreWritesOnlyInTheFolderItMadeWhileAnotherUserSwapsItsWay)
{
    constexpr int Restores = 50;
    const QString zip = archive(200);
    // The user's other folder holds folders of the extraction folders' names, with files of
    // the archive's names.
    const QString docs = child.folder("docs");
    for (int round = 0; round < Restores; ++round)
        RunFiles::write(docs + "/restore-" + QString::number(round) + "/a.txt", "the user's own\n");
    RunFiles::write(docs + "/precious.txt", "the user's own\n");
    child.handOver(docs);
    const QMap<QString, QByteArray> before = everythingIn(docs);
    const QString team = child.folder("team");
    ASSERT_TRUE(TestEnvironment::giveToUser(team, SecondUser));
    ASSERT_EQ(::chmod(QFile::encodeName(team).constData(), 0777), 0);
    const QString mine = child.folder("team/mine");

    ASSERT_TRUE(openViewer(zip)) << QJsonDocument(hand.windows()).toJson().toStdString();
    SwappingUser swapper(mine, docs, SecondUser);
    ASSERT_TRUE(swapper.started());

    int met = 0;
    QStringList endings;
    for (int round = 0; round < Restores; ++round) {
        const QString target = mine + "/restore-" + QString::number(round);
        const QString ending = restoreInto(target);
        ASSERT_FALSE(ending.isEmpty()) << "restore " << round << " did not end: "
                                       << QJsonDocument(hand.windows()).toJson().toStdString();
        endings << ending;
        if (ending.startsWith("Unzipping completed"))
            continue;
        ++met;
        const bool named = ending.contains("The extraction folder " + target + " was moved or replaced")
            || ending.contains("The extraction folder " + target + " was not opened: the folder " + mine
                               + " is a symbolic link in a folder others can write");
        ASSERT_TRUE(named) << ending.toStdString();
    }
    const int swaps = swapper.stop();
    ASSERT_GT(swaps, 0) << swapper.error().toStdString();
    const QMap<QString, QByteArray> after = everythingIn(docs);
    EXPECT_EQ(after, before) << endings.join('\n').toStdString();
    EXPECT_GT(met, 0) << "no restore met a swap:\n" << endings.join('\n').toStdString();
    std::cout << "[ " << Restores << " restores, " << swaps << " swaps, " << met
              << " met one; entries where his link leads: " << before.size() << " before, " << after.size() << " after ]\n";
}

// A restore into another user's link in a folder all may write says which folder was
// refused, why and whose the link is, and writes nothing where the link leads; one below
// his folder, which the user may not write in, names that folder and him.
TEST_F(ChildRestoreTest, TheExtractionFolderRefusedIsNamedWithWhy)
{
    const QString zip = archive(3);
    const QString docs = child.folder("docs");
    const QString shared = child.folder("shared");
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString planted = shared + "/restored";
    ASSERT_TRUE(runAsSecondUser("ln -s \"$1\" \"$2\"", {docs, planted}));
    const QString his = shared + "/his";
    ASSERT_TRUE(runAsSecondUser("mkdir -m 755 \"$1\"", {his}));
    const struct passwd *account = ::getpwuid(SecondUser);
    const QString him = account ? QString::fromLocal8Bit(account->pw_name) : QString::number(SecondUser);

    ASSERT_TRUE(openViewer(zip)) << QJsonDocument(hand.windows()).toJson().toStdString();
    EXPECT_EQ(restoreInto(planted), "Unzipping failed: The extraction folder " + planted
                                        + " is a symbolic link in a folder others can write; it was not followed. "
                                          "The link belongs to another user (" + him + ").");
    EXPECT_TRUE(everythingIn(docs).isEmpty());
    EXPECT_EQ(restoreInto(his + "/restored"),
              "Unzipping failed: The extraction folder " + his + "/restored cannot be created: you may not write in "
                  + his + ", which belongs to another user (" + him
                  + ") (permission denied): choose a folder of your own, or ask him for access.");
}

} // namespace
