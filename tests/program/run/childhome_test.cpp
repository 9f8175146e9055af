// The built program as a child process whose home (PENDREL_HOME, say a team folder) others
// may write (mode 1777), where a second user makes the folders the program keeps its own
// files in, or puts his links at their names: his folder is his whatever its mode, nothing
// of his is run, no folder is made through his links, and each refusal is said with its
// reason. And an archive he made, opened by the user, lists each entry as it is stored.
#include "tests/program/run/childhand.h"
#include "tests/program/run/childprogram.h"
#include "tests/program/run/runwindow.h"
#include "tests/testmain/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using ChildOutput::logHas;

class ChildHomeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!ChildProgram::asOrdinaryUser())
            GTEST_SKIP() << "a second user makes the folders: the tests must run as root";
        const QString why = ChildProgram().unusable();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ::chmod(QFile::encodeName(m_sharedRoot.path()).constData(), 0755);
    }

    // The child's program folder, which others may write (sticky, as a team folder is).
    static QString sharedHome(const ChildProgram &child)
    {
        const QString home = child.folder("program");
        EXPECT_EQ(::chmod(QFile::encodeName(home).constData(), 01777), 0);
        return home;
    }

    // Runs the command as the second user.
    static bool asSecondUser(const QStringList &command)
    {
        QProcess plant;
        plant.start("setpriv", QStringList{"--reuid=" + QString::number(SecondUser), "--regid=" + QString::number(SecondUser),
                                           "--clear-groups"} + command);
        return plant.waitForFinished(ChildProgram::GuardMilliseconds) && plant.exitStatus() == QProcess::NormalExit
            && plant.exitCode() == 0;
    }

    // A folder of the second user's that anyone may write, outside the child's world.
    QString secondUsersFolder(const QString &name)
    {
        const QString folder = m_sharedRoot.path() + u'/' + name;
        EXPECT_TRUE(QDir().mkpath(folder));
        EXPECT_EQ(::chown(QFile::encodeName(folder).constData(), SecondUser, SecondUser), 0);
        EXPECT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
        return folder;
    }

    // Everything in the folder, hidden names and folders too.
    static QStringList everythingIn(const QString &folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    static constexpr unsigned SecondUser = 65533;
    QTemporaryDir m_sharedRoot;
};

// Another user makes the configurations folder in the shared home himself, with a mode
// that lets nobody but him write it, and puts there a configuration that falls due at the
// start and backs up the user's private folder into a folder he reads. His folder is his,
// sticky or not: the program runs nothing from it, and the application log says why.
TEST_F(ChildHomeTest, AnotherUsersConfigurationsFolderIsHisWhateverItsMode)
{
    for (const mode_t mode : {01755, 0755}) {
        SCOPED_TRACE(QString::number(mode, 8).toStdString());
        ChildProgram child;
        const QString home = sharedHome(child);
        const QString configurations = home + "/Configurations";
        const QString secret = child.folder("secret");
        RunFiles::write(secret + "/s.txt", "the user's secret");
        child.handOver(secret);
        ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0700), 0);
        const QString loot = secondUsersFolder(QString::number(mode, 8));

        ASSERT_TRUE(QDir(configurations).removeRecursively());
        ASSERT_TRUE(asSecondUser({"mkdir", "-m", QString::number(mode, 8), configurations}));
        child.writeScheduled("Evil", {secret}, loot, "Loot.zip", 1, 0);
        const QString evil = child.configuration("Evil");
        ASSERT_EQ(::chown(QFile::encodeName(evil).constData(), SecondUser, SecondUser), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(evil).constData(), 0644), 0);

        const QString said = "The configuration " + evil + " was not opened: the folder " + configurations
            + " belongs to another user";
        ASSERT_TRUE(child.start());
        ASSERT_TRUE(ChildProgram::waitFor(
            [&] { return logHas(child.applicationLog(), said) || QFileInfo::exists(loot + "/Loot.zip"); },
            TestEnvironment::HangGuardMilliseconds))
            << child.applicationLog().join('\n').toStdString();
        child.stop();
        EXPECT_EQ(everythingIn(loot), QStringList());
        EXPECT_EQ(child.stored("Evil", "Backup", "Status"), ChildOutput::NeverRun);
        EXPECT_EQ(ChildOutput::linesWith(child.applicationLog(), said), 1) << child.applicationLog().join('\n').toStdString();
    }
}

// Another user puts a link to a folder of his at the name of a folder the program makes
// in the shared home: its log folder, its configurations folder, or (in a configurations
// folder of the user's that others may write) its templates folder. Nothing is made
// through his link, and the program says why: in the application log, or, when that is
// the log folder refused, on the standard error.
TEST_F(ChildHomeTest, NoFolderIsMadeThroughAnotherUsersLink)
{
    enum SaidIn { ApplicationLog, StandardError };
    const struct
    {
        const char *linked;
        // The folder the program means to make, and the words said about it.
        const char *made;
        const char *what;
        SaidIn saidIn;
    } cases[] = {
        {"Log", "Log", "The log folder", StandardError},
        {"Configurations", "Configurations/Templates", "The templates folder", ApplicationLog},
        {"Configurations/Templates", "Configurations/Templates", "The templates folder", ApplicationLog},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.linked);
        ChildProgram child;
        const QString home = sharedHome(child);
        const QString linked = home + u'/' + c.linked;
        const QString theirs = secondUsersFolder(QString(c.linked).replace(u'/', u'-'));
        // A run of the user's own writes to the application log.
        const QString source = child.folder("source");
        RunFiles::write(source + "/a.txt", "alpha");
        child.handOver(source);
        child.writeScheduled("Data", {source}, child.folder("dest"), "Data.zip", 1, 0);
        if (QByteArray(c.linked) == "Configurations/Templates")
            ASSERT_EQ(::chmod(QFile::encodeName(home + "/Configurations").constData(), 01777), 0);
        else
            ASSERT_TRUE(QDir(linked).removeRecursively());
        ASSERT_TRUE(asSecondUser({"ln", "-s", theirs, linked}));

        const QString made = home + u'/' + c.made;
        const QString said = QString(c.what) + u' ' + made
            + (QByteArray(c.linked) == c.made ? QString() : " was not opened: the folder " + linked)
            + " is a symbolic link in a folder others can write";
        const auto told = [&] {
            return c.saidIn == StandardError ? child.errorOutput().contains(said) : logHas(child.applicationLog(), said);
        };
        ASSERT_TRUE(child.start());
        if (QByteArray(c.linked) == "Configurations") {
            // The user's configuration is behind the link now: nothing runs.
            EXPECT_TRUE(ChildProgram::waitFor([&] { return told() || !everythingIn(theirs).isEmpty(); },
                                              TestEnvironment::HangGuardMilliseconds));
        } else {
            EXPECT_TRUE(child.runToEnd("Data", TestEnvironment::HangGuardMilliseconds));
            EXPECT_EQ(child.stored("Data", "Backup", "Status"), "OK");
        }
        child.stop();
        EXPECT_EQ(everythingIn(theirs), QStringList());
        EXPECT_TRUE(told()) << "said nothing: " << child.errorOutput().toStdString() << '\n'
                            << child.applicationLog().join('\n').toStdString();
        EXPECT_TRUE(QFileInfo(linked).isSymLink());
    }
}

// An archive another user made, holding an entry stored from the root, one that climbs
// out of the folder it is restored into, and a link: the viewer lists each under its
// folder as stored, marked as what it is, beside a plain entry.
TEST_F(ChildHomeTest, TheViewerListsAbsoluteClimbingAndLinkEntriesAsWhatTheyAre)
{
    ChildProgram child;
    ChildHand hand(child);
    if (!hand.unusable().isEmpty())
        GTEST_SKIP() << hand.unusable().toStdString();
    const QString archive = secondUsersFolder("archives") + "/Odd.zip";
    const QString script = QStringLiteral(R"(
import stat, sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr(zipfile.ZipInfo('/abs.txt'), 'from the root')
    z.writestr(zipfile.ZipInfo('../climb.txt'), 'climbs out')
    z.writestr(zipfile.ZipInfo('plain/ok.txt'), 'plain')
    link = zipfile.ZipInfo('plain/link')
    link.create_system = 3
    link.external_attr = (stat.S_IFLNK | 0o777) << 16
    z.writestr(link, 'ok.txt')
)");
    QProcess python;
    python.start("python3", {"-c", script, archive});
    ASSERT_TRUE(python.waitForFinished(ChildProgram::GuardMilliseconds) && python.exitCode() == 0)
        << python.readAllStandardError().toStdString();
    ASSERT_EQ(::chown(QFile::encodeName(archive).constData(), SecondUser, SecondUser), 0);

    QProcess program;
    ASSERT_TRUE(child.startAnother(program, {archive}));
    struct Ended
    {
        QProcess &program;
        ~Ended()
        {
            program.kill();
            program.waitForFinished();
        }
    } ended{program};
    ASSERT_TRUE(hand.reached()) << "the program did not load the test hand";
    // The name and the folder, as the list shows them.
    const auto listed = [&] {
        QStringList shown;
        for (const QStringList &cells : hand.rows("lstMain"))
            shown << cells.value(0) + " | " + cells.value(9);
        shown.sort();
        return shown;
    };
    const QStringList expected = {"abs.txt  (absolute path) | /", "climb.txt  (climbs out of the folder) | ..",
                                  "link  (symbolic link) | plain", "ok.txt | plain"};
    EXPECT_TRUE(ChildProgram::waitFor([&] { return listed().size() == expected.size(); }, ChildProgram::GuardMilliseconds))
        << QJsonDocument(hand.windows()).toJson().toStdString();
    EXPECT_EQ(listed(), expected);
}

} // namespace
