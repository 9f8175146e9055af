// The built program as a child process whose home (PENDREL_HOME, say a team folder) others
// may write (mode 1777), where a second user makes the folders the program keeps its own
// files in, or puts his links at their names: his folder is his whatever its mode, nothing
// of his is run, no folder is made through his links, and each refusal is said with its
// reason. And an archive he made, opened by the user, lists each entry as it is stored.
// The program's own folders and files are the user's alone under the umask of systems
// that give each user a group of his own, and that group counts as the user; a home in
// another user's folder is said in one box, and the folder beside the program, there, is
// passed over for the user's data folder; a destination folder another user made first
// where others can write is refused with his name.
#include "platform/profile/inifile.h"
#include "tests/program/run/childhand.h"
#include "tests/program/run/childprogram.h"
#include "tests/program/run/runwindow.h"
#include "tests/testmain/testenvironment.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>

#include <pwd.h>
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
        const QStringList line = TestEnvironment::asOrdinaryUser(command, SecondUser);
        if (line.isEmpty())
            return false;
        QProcess plant;
        plant.start(line.first(), line.mid(1));
        return plant.waitForFinished(ChildProgram::GuardMilliseconds) && plant.exitStatus() == QProcess::NormalExit
            && plant.exitCode() == 0;
    }

    // A folder of the second user's that anyone may write, outside the child's world.
    QString secondUsersFolder(const QString &name)
    {
        const QString folder = m_sharedRoot.path() + u'/' + name;
        EXPECT_TRUE(QDir().mkpath(folder));
        EXPECT_TRUE(TestEnvironment::giveToUser(folder, SecondUser));
        EXPECT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
        return folder;
    }

    // Everything in the folder, hidden names and folders too.
    static QStringList everythingIn(const QString &folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    // A folder of the child's user holding one file, to back up.
    static QString sourceFolder(const ChildProgram &child)
    {
        const QString source = child.folder("source");
        RunFiles::write(source + "/a.txt", "alpha");
        child.handOver(source);
        return source;
    }

    // The second user's name, as the program names him.
    static QString secondUsersName()
    {
        const struct passwd *account = ::getpwuid(SecondUser);
        return account ? QString::fromLocal8Bit(account->pw_name) : QString::number(SecondUser);
    }

    // The texts of the message boxes the program shows now.
    static QStringList boxes(ChildHand &hand)
    {
        QStringList texts;
        for (const QJsonValue &window : hand.windows()) {
            if (!window["text"].toString().isEmpty())
                texts << window["text"].toString();
        }
        return texts;
    }

    // Starts the program under the umask on a home it makes itself, until it has made its
    // folders and its copy of the quick backup's template, and stops it; whether it did.
    static bool startOnFreshHome(ChildProgram &child, mode_t mask)
    {
        child.setUmask(mask);
        const QString home = child.folder("program");
        const bool made = QDir(home).removeRecursively() && child.start()
            && ChildProgram::waitFor([&] { return QFileInfo::exists(home + "/Configurations/Templates/QuickBackup.ZVB"); },
                                     TestEnvironment::HangGuardMilliseconds);
        child.stop();
        return made;
    }

    // The folder and everything below it, each expected to be written by the user alone:
    // neither a group nor others may write it.
    static QStringList writtenByTheUserAlone(const QString &folder)
    {
        QStringList made{folder};
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            made << it.next();
        for (const QString &own : std::as_const(made)) {
            struct stat st;
            EXPECT_EQ(::lstat(QFile::encodeName(own).constData(), &st), 0) << own.toStdString();
            EXPECT_EQ(st.st_mode & (S_IWGRP | S_IWOTH), 0u)
                << own.toStdString() << " has mode 0" << QString::number(st.st_mode & 07777, 8).toStdString();
        }
        return made;
    }

    static constexpr unsigned SecondUser = 65533;
    // Folders outside the children's worlds, which every user may reach.
    TestEnvironment::ReachableFolder m_sharedRoot;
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
        ASSERT_TRUE(TestEnvironment::giveToUser(evil, SecondUser));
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
    ASSERT_TRUE(TestEnvironment::giveToUser(archive, SecondUser));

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

// Under umask 002 (the default where each user has a group of his own) as under 022, the
// program starts on a fresh home: it makes its home, configurations and templates folders,
// and its copy of the quick backup's template, for the user alone (here the user's group,
// nobody's, is not his private group: a folder it may write would be others'). Started by
// hand it lists the configurations there; a configuration the user saves through the
// program (a clone) is listed, a template he saves is offered by the wizard, and the
// configuration, once due, runs at log-on: the first, second and third time, each leaving
// the program's files the user's alone and nothing left out.
TEST_F(ChildHomeTest, UnderEitherUmaskAFreshHomeIsTheUsersAloneAndWhatItSavesIsUsed)
{
    for (const mode_t mask : {mode_t(002), mode_t(022)}) {
        SCOPED_TRACE("umask 0" + QString::number(mask, 8).toStdString());
        ChildProgram child;
        const QString home = child.folder("program");
        const QString templates = home + "/Configurations/Templates";
        // Every folder of the program's, and every file it saves for itself, is written by
        // the user alone.
        const auto usersAlone = [&] { return writtenByTheUserAlone(home); };

        ASSERT_TRUE(startOnFreshHome(child, mask)) << child.errorOutput().toStdString();
        const QStringList made = usersAlone();
        for (const QString &own : {home + "/Configurations", templates, templates + "/QuickBackup.ZVB"})
            EXPECT_TRUE(made.contains(own)) << own.toStdString();

        const QString source = sourceFolder(child);
        const QString dest = child.folder("dest");
        child.writeScheduled("Seed", {source}, dest, "Seed.zip", 1, 0);
        child.byHandOnly("Seed");
        // The hand reaches back from the program started next.
        ChildHand hand(child);
        if (const QString why = hand.unusable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(child.startByHand());
        ASSERT_TRUE(hand.reached()) << "the program did not load the test hand";
        ASSERT_TRUE(ChildProgram::waitFor([&] { return hand.clickRow("Seed"); }, ChildProgram::GuardMilliseconds))
            << "no row shows Seed: " << child.errorOutput().toStdString();
        const auto pressInTurn = [&](const QStringList &keys) {
            for (const QString &key : keys) {
                if (!hand.press(key))
                    return false;
                QThread::msleep(300);
            }
            return true;
        };
        // File > New > Clone Configuration..., the name typed into the box.
        ASSERT_TRUE(pressInTurn({"Alt+F", "N", "C", "Return"}));
        ASSERT_TRUE(hand.waitForWindow("Clone Configuration Seed", "")) << QJsonDocument(hand.windows()).toJson().toStdString();
        ASSERT_TRUE(pressInTurn({"Ctrl+A"}));
        ASSERT_TRUE(hand.type("Data"));
        ASSERT_TRUE(pressInTurn({"Return"}));
        const auto listed = [&](const QString &list, const QString &name) {
            for (const QStringList &row : hand.rows(list)) {
                if (row.value(0) == name || row.value(0).startsWith(name + "\r\n"))
                    return true;
            }
            return false;
        };
        ASSERT_TRUE(ChildProgram::waitFor([&] { return listed("lvConfig", "Data"); }, ChildProgram::GuardMilliseconds))
            << QJsonDocument(hand.windows()).toJson().toStdString();

        // File > New > Configuration...: no template yet; one is made, named and saved,
        // and the wizard offers it.
        ASSERT_TRUE(pressInTurn({"Alt+F", "N", "Return"}));
        ASSERT_TRUE(hand.waitForText("No Templates Found.  Do you wish to create a new one?"));
        ASSERT_TRUE(hand.clickButton("Yes"));
        ASSERT_TRUE(hand.waitForWindow("Template Name", "")) << QJsonDocument(hand.windows()).toJson().toStdString();
        ASSERT_TRUE(hand.type("Weekly"));
        ASSERT_TRUE(pressInTurn({"Return"}));
        ASSERT_TRUE(ChildProgram::waitFor([&] { return hand.clickButton("Save"); }, ChildProgram::GuardMilliseconds))
            << QJsonDocument(hand.windows()).toJson().toStdString();
        ASSERT_TRUE(hand.waitForWindow("Pendrel Wizard", "")) << QJsonDocument(hand.windows()).toJson().toStdString();
        // The wizard asked for again offers it: it no longer finds no template.
        ASSERT_TRUE(hand.clickButton("Cancel"));
        ASSERT_TRUE(hand.waitForNoWindow("Pendrel Wizard", ""));
        ASSERT_TRUE(pressInTurn({"Alt+F", "N", "Return"}));
        ASSERT_TRUE(hand.waitForWindow("Pendrel Wizard", "")) << QJsonDocument(hand.windows()).toJson().toStdString();
        EXPECT_FALSE(boxes(hand).contains("No Templates Found.  Do you wish to create a new one?"))
            << "the wizard does not offer the template saved: " << child.applicationLog().join('\n').toStdString();
        EXPECT_EQ(ChildOutput::linesWith(child.applicationLog(), "The template "), 0)
            << child.applicationLog().join('\n').toStdString();
        child.stop();
        EXPECT_TRUE(usersAlone().contains(templates + "/Weekly.ZVT"));

        // The clone as the program saved it, made due: run at each log-on.
        const QString data = child.configuration("Data");
        Profile::writeString(data, "When", "OptManual", "False");
        Profile::writeString(data, "When", "OptAlways", "True");
        for (int run = 1; run <= 3; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            child.makeDue("Data");
            ASSERT_TRUE(QFile::remove(dest + "/Data.zip") || run == 1);
            ASSERT_TRUE(child.start());
            ASSERT_TRUE(child.runToEnd("Data"));
            EXPECT_EQ(child.stored("Data", "Backup", "Status"), "OK");
            EXPECT_TRUE(QFileInfo::exists(dest + "/Data.zip")) << ChildOutput::shownFolder(dest).toStdString();
            usersAlone();
        }
        const QStringList log = child.applicationLog();
        EXPECT_EQ(ChildOutput::linesWith(log, " was not used"), 0) << log.join('\n').toStdString();
        EXPECT_EQ(ChildOutput::linesWith(log, " was not opened"), 0) << log.join('\n').toStdString();
    }
}

// Every file and folder the program leaves in its home and at a backup's destination is
// written by the user alone whatever the umask, also one that lets the group (002, where
// each user has a group of his own) or everyone (000) write: its folders, configurations,
// templates, application log and run log, the locks and records of its runs, the folder it
// makes at the destination and the archives there with their kept copies, over three runs
// (the second and third keep the archive before them). A file made by a way around the
// program's one door for files would have the umask's mode.
TEST_F(ChildHomeTest, UnderAnyUmaskEveryFileAndFolderTheProgramLeavesIsWrittenByTheUserAlone)
{
    for (const mode_t mask : {mode_t(002), mode_t(000)}) {
        SCOPED_TRACE("umask 0" + QString::number(mask, 8).toStdString());
        ChildProgram child;
        const QString home = child.folder("program");
        ASSERT_TRUE(startOnFreshHome(child, mask)) << child.errorOutput().toStdString();

        const QString source = sourceFolder(child);
        const QString dest = child.folder("dest");
        child.writeScheduled("Data", {source}, dest, "Data.zip", 0, 2);
        const QString configuration = child.configuration("Data");
        Profile::writeString(configuration, "Destination", "CustomDir", "1");
        Profile::writeString(configuration, "Destination", "CustomName", "Custom");
        child.logRunsTo("Data", home + "/Log/Data.log");
        // Written by the test: as the program would have it, whatever the test's own umask.
        ASSERT_EQ(::chmod(QFile::encodeName(configuration).constData(), 0644), 0);
        for (int run = 1; run <= 3; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            child.makeDue("Data");
            ASSERT_EQ(::chmod(QFile::encodeName(configuration).constData(), 0644), 0);
            RunFiles::write(source + "/a.txt", "alpha " + QByteArray::number(run));
            ASSERT_TRUE(child.start());
            ASSERT_TRUE(child.runToEnd("Data"));
            EXPECT_EQ(child.stored("Data", "Backup", "Status"), "OK") << child.applicationLog().join('\n').toStdString();
        }
        const QStringList inHome = writtenByTheUserAlone(home);
        for (const QString &made : {home + "/Log/Data.log", configuration})
            EXPECT_TRUE(inHome.contains(made)) << made.toStdString();
        EXPECT_GE(std::count_if(inHome.cbegin(), inHome.cend(),
                                [&](const QString &path) { return QFileInfo(path).path() == home + "/Log"; }),
                  2)
            << inHome.join('\n').toStdString();
        const QStringList atDestination = writtenByTheUserAlone(dest + "/Custom");
        EXPECT_TRUE(atDestination.contains(dest + "/Custom/Data.zip")) << atDestination.join('\n').toStdString();
        EXPECT_GE(atDestination.size(), 3) << atDestination.join('\n').toStdString();
    }
}

// A folder or file a group may write is the user's own when that group is the user's private
// group: his primary group, named as he is, with no other member, nobody else's primary
// group. Any other group is others. The user and his groups are made up for the program
// alone (its own account files), and his home, configurations folder and configuration are
// written by the group: run at log-on when the group is his alone, refused and said
// otherwise.
TEST_F(ChildHomeTest, AFolderOrFileTheUsersPrivateGroupMayWriteIsTheUsersOwn)
{
    if (const QString why = ChildProgram::cannotMakeUpAccounts(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    constexpr unsigned User = 64990;
    const QString account = "pendrelown:x:64990:64990::/nonexistent:/usr/sbin/nologin\n";
    const struct
    {
        const char *what;
        const char *group;
        const char *otherAccount;
        mode_t fileMode;
        // Why the configuration is refused; none: it runs.
        const char *refused;
    } cases[] = {
        {"the user's private group", "pendrelown:x:64990:\n", "", 0664, nullptr},
        {"a group named as the user with another member", "pendrelown:x:64990:mallory\n", "", 0664,
         " may be written by others than you"},
        {"a group named otherwise", "pendrelteam:x:64990:\n", "", 0644, " lies in a folder others can write"},
        {"a group another user has as his primary group", "pendrelown:x:64990:\n",
         "mallory:x:64991:64990::/nonexistent:/usr/sbin/nologin\n", 0664, " may be written by others than you"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ChildProgram child(User);
        const QString accounts = child.folder("accounts");
        RunFiles::write(accounts + "/passwd", RunFiles::read("/etc/passwd") + account.toUtf8() + c.otherAccount);
        RunFiles::write(accounts + "/group", RunFiles::read("/etc/group") + c.group);
        child.setAccounts(accounts + "/passwd", accounts + "/group");
        const QString home = child.folder("program");
        const QString source = sourceFolder(child);
        const QString dest = child.folder("dest");
        child.writeScheduled("Data", {source}, dest, "Data.zip", 1, 0);
        const QString configuration = child.configuration("Data");
        for (const QString &folder : {home, home + "/Configurations"})
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0775), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(configuration).constData(), c.fileMode), 0);

        ASSERT_TRUE(child.start());
        if (!c.refused) {
            ASSERT_TRUE(child.runToEnd("Data"));
            EXPECT_EQ(child.stored("Data", "Backup", "Status"), "OK");
            EXPECT_TRUE(QFileInfo::exists(dest + "/Data.zip"));
            continue;
        }
        // Started at log-on, the program says it on the standard error.
        const QString said = "The configuration " + configuration + c.refused;
        EXPECT_TRUE(ChildProgram::waitFor([&] { return child.errorOutput().contains(said); },
                                          TestEnvironment::HangGuardMilliseconds))
            << child.errorOutput().toStdString();
        child.stop();
        EXPECT_EQ(child.stored("Data", "Backup", "Status"), ChildOutput::NeverRun);
        EXPECT_TRUE(logHas(child.applicationLog(), said)) << child.applicationLog().join('\n').toStdString();
    }
}

// PENDREL_HOME names a folder of the user's inside another user's folder (an admin's share
// on a data disk): nothing in it is used, and a user who started the program is told so in
// one box, which says what is left out and what to do; the refusals of the folders and
// files in it are not boxes of their own.
TEST_F(ChildHomeTest, AHomeInAnotherUsersFolderIsOneBoxSayingWhatIsLeftOutAndWhatToDo)
{
    ChildProgram child;
    ChildHand hand(child);
    if (const QString why = hand.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString share = secondUsersFolder("share");
    ASSERT_EQ(::chmod(QFile::encodeName(share).constData(), 0755), 0);
    const QString home = share + "/mine";
    ASSERT_TRUE(QDir().mkpath(home));
    child.handOver(home);
    child.setEnvironment("PENDREL_HOME", home);

    ASSERT_TRUE(child.startByHand());
    ASSERT_TRUE(hand.reached()) << "the program did not load the test hand";
    ASSERT_TRUE(hand.waitForText("belongs to another user")) << QJsonDocument(hand.windows()).toJson().toStdString();
    const QStringList shown = boxes(hand);
    ASSERT_EQ(shown.size(), 1) << shown.join("\n---\n").toStdString();
    const QString box = shown.first();
    for (const QString &part : QStringList{"Pendrel's folder " + home + " was not opened: the folder " + share +
                                               " belongs to another user (" + secondUsersName() + ")",
                                           "Its configurations, templates and logs are left out",
                                           "Set PENDREL_HOME to a folder of your own"})
        EXPECT_TRUE(box.contains(part)) << part.toStdString() << "\nnot in:\n" << box.toStdString();
    ASSERT_TRUE(hand.press("Return"));
    // The main window is left, and no other box: each box would be asked for in turn.
    const auto mainShown = [&] {
        for (const QJsonValue &window : hand.windows()) {
            if (window["name"].toString() == "frmMain")
                return true;
        }
        return false;
    };
    const auto anotherBox = [&] {
        const QStringList now = boxes(hand);
        return !now.isEmpty() && now != shown;
    };
    ASSERT_TRUE(ChildProgram::waitFor([&] { return anotherBox() || (boxes(hand).isEmpty() && mainShown()); },
                                      ChildProgram::GuardMilliseconds));
    EXPECT_EQ(boxes(hand), QStringList());
    EXPECT_EQ(everythingIn(home), QStringList());
}

// The program is run from a folder of the user's inside another user's folder: the folder
// beside the executable is not the program's, whatever the user may write there. The
// program keeps its files in the user's own data folder, runs the configuration there at
// log-on, and says why.
TEST_F(ChildHomeTest, BesideAnExecutableInAnotherUsersFolderTheUsersDataFolderIsUsed)
{
    ChildProgram child;
    const QString apps = secondUsersFolder("apps");
    ASSERT_EQ(::chmod(QFile::encodeName(apps).constData(), 0755), 0);
    const QString mine = apps + "/pendrel";
    ASSERT_TRUE(QDir().mkpath(mine));
    child.handOver(mine);
    // The built program under a second name there (the program, not the name, stays root's).
    const QString executable = mine + "/Pendrel";
    if (::link(QFile::encodeName(ChildProgram::builtProgram()).constData(), QFile::encodeName(executable).constData()) != 0) {
        ASSERT_TRUE(QFile::copy(ChildProgram::builtProgram(), executable));
    }
    child.setExecutable(executable);
    child.setEnvironment("LD_LIBRARY_PATH", QFileInfo(ChildProgram::builtProgram()).absolutePath());
    child.setEnvironment("PENDREL_HOME", "");
    // The tests' own paths to the program folder lead to the user's data folder.
    const QString data = child.folder("home/.local/share/Pendrel");
    const QString program = QFileInfo(child.folder("program")).absoluteFilePath();
    ASSERT_TRUE(QDir(program).removeRecursively());
    ASSERT_TRUE(QFile::link(data, program));
    child.folder("home/.local/share/Pendrel/Configurations");
    child.folder("home/.local/share/Pendrel/Log");
    const QString source = sourceFolder(child);
    const QString dest = child.folder("dest");
    child.writeScheduled("Data", {source}, dest, "Data.zip", 1, 0);

    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.runToEnd("Data"));
    EXPECT_EQ(child.stored("Data", "Backup", "Status"), "OK");
    EXPECT_TRUE(QFileInfo::exists(dest + "/Data.zip"));
    EXPECT_EQ(everythingIn(mine), QStringList{"Pendrel"});
    const QString said = "The folder beside the program " + mine + " was not opened: the folder " + apps +
                         " belongs to another user (" + secondUsersName() + ")";
    EXPECT_TRUE(logHas(child.applicationLog(), said)) << child.applicationLog().join('\n').toStdString();
    EXPECT_TRUE(logHas(child.applicationLog(), "in your own data folder " + data + " instead"))
        << child.applicationLog().join('\n').toStdString();
    EXPECT_TRUE(child.errorOutput().contains(said)) << child.errorOutput().toStdString();
}

// A level of the destination that another user has in a folder others can write, where he
// made it before the run came to: the base folder, the dated folder, the custom folder.
// The run writes nothing in it, ends in error and names the folder and him; the user's own
// base folder in such a folder is used as ever.
TEST_F(ChildHomeTest, ADestinationFolderAnotherUserMadeFirstIsRefusedWithHisName)
{
    enum Level { OwnBase, HisBase, HisDated, HisCustom };
    const struct
    {
        const char *what;
        Level level;
    } cases[] = {
        {"the user's own base folder", OwnBase},
        {"his base folder", HisBase},
        {"his dated folder in the user's base folder", HisDated},
        {"his custom folder in the user's base folder", HisCustom},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ChildProgram child;
        // A folder anyone may write, as /tmp or a team's drop folder.
        const QString drop = m_sharedRoot.path() + "/drop-" + QString::number(int(c.level));
        ASSERT_TRUE(QDir().mkpath(drop));
        ASSERT_EQ(::chmod(QFile::encodeName(drop).constData(), 01777), 0);
        const QString base = drop + "/Backups";
        QStringList his;
        if (c.level == HisBase) {
            ASSERT_TRUE(asSecondUser({"mkdir", "-m", "777", base}));
            his << base;
        } else {
            ASSERT_TRUE(QDir().mkpath(base));
            child.handOver(base);
            ASSERT_EQ(::chmod(QFile::encodeName(base).constData(), 01777), 0);
        }
        // The run names its dated folder by the day it starts: today's, or tomorrow's when
        // it starts after midnight.
        if (c.level == HisDated) {
            for (const QDate day : {QDate::currentDate(), QDate::currentDate().addDays(1)}) {
                const QString folder = base + u'/' + day.toString("MM-dd-yyyy");
                ASSERT_TRUE(asSecondUser({"mkdir", "-m", "777", folder}));
                his << folder;
            }
        }
        if (c.level == HisCustom) {
            ASSERT_TRUE(asSecondUser({"mkdir", "-m", "777", base + "/Custom"}));
            his << base + "/Custom";
        }
        const QString source = sourceFolder(child);
        child.writeScheduled("Data", {source}, base, "Data.zip", 1, 0);
        const QString configuration = child.configuration("Data");
        // A custom folder, or (Or) a dated folder in its place.
        if (c.level == HisDated || c.level == HisCustom) {
            Profile::writeString(configuration, "Destination", "CustomDir", "1");
            Profile::writeString(configuration, "Destination", "CustomName", "Custom");
        }
        if (c.level == HisDated) {
            Profile::writeString(configuration, "Destination", "DatedDirectories", "1");
            Profile::writeString(configuration, "Destination", "And", "False");
            Profile::writeString(configuration, "Destination", "Or", "True");
            Profile::writeString(configuration, "Destination", "DateSeperator", "-");
        }
        child.handOver(configuration);

        ASSERT_TRUE(child.start());
        ASSERT_TRUE(child.runToEnd("Data"));
        const QStringList log = child.applicationLog();
        if (c.level == OwnBase) {
            EXPECT_EQ(child.stored("Data", "Backup", "Status"), "OK") << log.join('\n').toStdString();
            EXPECT_EQ(everythingIn(base), QStringList{"Data.zip"});
            continue;
        }
        EXPECT_EQ(child.stored("Data", "Backup", "Status"), "Error");
        for (const QString &folder : std::as_const(his))
            EXPECT_EQ(everythingIn(folder), QStringList()) << folder.toStdString();
        const qsizetype named = std::count_if(log.cbegin(), log.cend(), [&](const QString &line) {
            return std::any_of(his.cbegin(), his.cend(), [&](const QString &folder) {
                return line.contains(folder + " belongs to another user (" + secondUsersName() +
                                     ") and lies in a folder others can write");
            });
        });
        EXPECT_EQ(named, 1) << log.join('\n').toStdString();
    }
}

} // namespace
