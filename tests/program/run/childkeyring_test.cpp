// The built program with its configuration's password in the keyring: a Secret Service of
// the test's own, on a private bus the child is given, reached through the keyring library
// as the program is set up. A password saved from the window is kept there, not in the
// file, and the next run encrypts with it. Locked, the service holds every item locked and
// never answers its unlock prompt: started at log-on the run fails at once, no prompt
// raised; started by hand the prompt is raised, the windows answer while it is open, and
// the run gives up on it after the program's limit (shortened from the user's minute to
// ten seconds, long enough for the windows' answer on a busy machine). Either way the log
// names the keyring, not a missing password.
#include "platform/profile/inifile.h"
#include "tests/platform/desktop/secretservicedouble.h"
#include "tests/program/run/childhand.h"
#include "tests/program/run/childprogram.h"
#include "tests/program/run/runwindow.h"
#include "tests/testmain/testenvironment.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

#include <tuple>

#include <sys/stat.h>

namespace {

using ChildOutput::logHas;

const QString KeyringUnread =
    "The archive password could not be read from the keyring (it is locked or cannot be reached).";

// The attributes the keyring library stores a configuration's password under.
QMap<QString, QString> passwordAttributes(const QString &configuration)
{
    return {{"server", "Pendrel"}, {"user", QFileInfo(configuration).absoluteFilePath()}, {"type", "plaintext"}};
}

// The exit code of 7-Zip's test of the archive with the password (0: sound).
int sevenZipTest(const QString &archive, const QString &password)
{
    QProcess sevenZip;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C.UTF-8");
    sevenZip.setProcessEnvironment(environment);
    sevenZip.start("7z", {"t", "-p" + password, archive});
    if (!sevenZip.waitForFinished(TestEnvironment::HangGuardMilliseconds))
        return -1;
    return sevenZip.exitStatus() == QProcess::NormalExit ? sevenZip.exitCode() : -1;
}

// The files below the folder, outside `except`, whose bytes hold the text.
QStringList filesHolding(const QString &folder, const QString &except, const QByteArray &text)
{
    QStringList holding;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!path.startsWith(except + u'/') && file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            holding << path;
    }
    return holding;
}

// Makes the configuration, run by hand only so far, due at every start, and runs it at the
// next log-on to its end; whether it ran.
bool runAtNextLogOn(ChildProgram &child, const QString &name)
{
    const QString configuration = child.configuration(name);
    if (!Profile::writeString(configuration, "When", "OptManual", "False")
        || !Profile::writeString(configuration, "When", "OptAlways", "True"))
        return false;
    child.makeDue(name);
    return child.start() && child.runToEnd(name);
}

// The built program given a Secret Service of the test's own, on a private bus open to
// the program's user, and a configuration "Secret" that encrypts one file into
// dest/Secret.zip and falls due as the program starts.
struct KeyringWorld
{
    // Why the program or the bus cannot be had here; empty when both can.
    QString unusable() const { return child.unusable().isEmpty() ? keyring.unusable() : child.unusable(); }

    void writeConfiguration()
    {
        child.setEnvironment("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(keyring.address()));
        const QString source = child.folder("source");
        QFile file(source + "/a.txt");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("alpha");
        file.close();
        child.handOver(source);
        child.writeScheduled("Secret", {source}, dest, "Secret.zip", 1, 0);
        ASSERT_TRUE(Profile::writeString(configuration, "GeneralOptions", "EncryptCode", "1"));
        child.handOver(configuration);
    }

    // The child's world: its program folder, home, runtime and temporary folders.
    QString root() const { return QFileInfo(dest).absolutePath(); }

    ChildProgram child;
    KeyringDouble::Bus keyring{true};
    const QString dest = child.folder("dest");
    const QString configuration = child.configuration("Secret");
};

TEST(ChildKeyringTest, ALockedKeyringEndsTheRunWithItsReasonAfterABoundedWait)
{
    const struct
    {
        bool atLogOn;
        int prompts;
    } cases[]{{true, 0}, {false, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.atLogOn ? "started at log-on" : "started by hand");
        KeyringWorld world;
        if (!world.unusable().isEmpty())
            GTEST_SKIP() << world.unusable().toStdString();
        ASSERT_NO_FATAL_FAILURE(world.writeConfiguration());
        ChildProgram &child = world.child;
        KeyringDouble::Bus &keyring = world.keyring;
        keyring.service().locked = true;
        keyring.service().hold(passwordAttributes(world.configuration), "kept");

        ChildHand hand(child);
        ASSERT_TRUE(c.atLogOn ? child.start() : child.startByHand());
        if (!c.atLogOn && hand.unusable().isEmpty()) {
            // While the prompt is open the program's windows answer.
            ASSERT_TRUE(hand.reached()) << "the program did not load the test hand";
            ASSERT_TRUE(ChildProgram::waitFor([&] { return keyring.service().calls("Prompt") == 1; }, ChildProgram::GuardMilliseconds));
            EXPECT_FALSE(hand.windows().isEmpty());
            EXPECT_EQ(keyring.service().calls("Dismiss"), 0) << "the windows answered only once the wait was over";
        }
        // The hang guard lies far beyond the program's own limit on the prompt.
        ASSERT_TRUE(child.runToEnd("Secret"));
        const QStringList log = child.applicationLog();
        EXPECT_TRUE(logHas(log, KeyringUnread)) << log.join('\n').toStdString();
        EXPECT_FALSE(logHas(log, "You must enter an encryption code!")) << log.join('\n').toStdString();
        EXPECT_GE(keyring.service().calls("SearchItems"), 1);
        EXPECT_EQ(keyring.service().calls("Prompt"), c.prompts);
        EXPECT_EQ(keyring.service().calls("Dismiss"), c.prompts) << "the prompt given up on is dismissed";
        EXPECT_FALSE(QFile::exists(world.dest + "/Secret.zip"));
    }
}

// Run by hand from the Backup menu, a run the locked keyring stops says why in its log and
// in Backup Results, not only in the box: never only "unable to run as a manual backup".
TEST(ChildKeyringTest, AManualRunStoppedByALockedKeyringSaysWhyInTheLogAndBackupResults)
{
    KeyringWorld world;
    if (!world.unusable().isEmpty())
        GTEST_SKIP() << world.unusable().toStdString();
    ChildProgram &child = world.child;
    ChildHand hand(child);
    if (!hand.unusable().isEmpty())
        GTEST_SKIP() << hand.unusable().toStdString();
    ASSERT_NO_FATAL_FAILURE(world.writeConfiguration());
    world.keyring.service().locked = true;
    world.keyring.service().hold(passwordAttributes(world.configuration), "kept");
    child.byHandOnly("Secret");
    child.setOption("ShowSummary", "1");
    ASSERT_TRUE(child.startByHand());
    ASSERT_TRUE(hand.reached()) << "the program did not load the test hand";
    ASSERT_TRUE(hand.runFromBackupMenu("Secret"));
    // The box says it first; its OK lets the run end.
    ASSERT_TRUE(hand.waitForText(KeyringUnread)) << child.applicationLog().join('\n').toStdString();
    ASSERT_TRUE(hand.press("Return"));
    ASSERT_TRUE(hand.waitForWindow("Backup Results", "")) << child.applicationLog().join('\n').toStdString();
    QStringList results;
    for (const ChildHand::ShownRow &row : hand.shownRows("lvLog"))
        results << row.texts.value(0);
    ASSERT_TRUE(hand.press("Return"));
    child.stop();
    EXPECT_TRUE(logHas(results, KeyringUnread)) << results.join('\n').toStdString();
    const QStringList log = child.applicationLog();
    EXPECT_TRUE(logHas(log, KeyringUnread)) << log.join('\n').toStdString();
    EXPECT_TRUE(logHas(log, "unable to run as a manual backup due to errors!")) << log.join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(world.dest + "/Secret.zip"));
}

// The configuration's password, written into its file before the keyring kept passwords,
// goes into the keyring with the next Save from the window and out of the file; the
// backup at the next log-on reads it from the keyring and encrypts the archive with it.
TEST(ChildKeyringTest, APasswordSavedFromTheWindowIsReadFromTheKeyringByTheNextRun)
{
    const QString password = QString::fromUtf8("Kestrel-7291-ÄÖ");
    KeyringWorld world;
    if (!world.unusable().isEmpty())
        GTEST_SKIP() << world.unusable().toStdString();
    ChildProgram &child = world.child;
    KeyringDouble::Bus &keyring = world.keyring;
    ChildHand hand(child);
    if (!hand.unusable().isEmpty())
        GTEST_SKIP() << hand.unusable().toStdString();
    ASSERT_NO_FATAL_FAILURE(world.writeConfiguration());
    const QString &configuration = world.configuration;
    for (const auto &[section, key, value] : {std::tuple<QString, QString, QString>{"When", "OptManual", "True"},
                                              {"When", "OptAlways", "False"},
                                              {"GeneralOptions", "EncryptCodeText", password}})
        ASSERT_TRUE(Profile::writeString(configuration, section, key, value));
    child.handOver(configuration);

    // Started by hand: the configuration opened (File > Properties) and saved (File > Save).
    ASSERT_TRUE(child.startByHand());
    ASSERT_TRUE(hand.reached()) << "the program did not load the test hand";
    ASSERT_TRUE(ChildProgram::waitFor([&] { return hand.clickRow("Secret"); }, ChildProgram::GuardMilliseconds)) << "no row shows Secret";
    for (const QString &key : QStringList{"Alt+F", "P", "Alt+F", "S"})
        ASSERT_TRUE(hand.press(key));
    // The file is written first, then the password goes into the keyring.
    const bool saved = ChildProgram::waitFor(
        [&] {
            return child.stored("Secret", "GeneralOptions", "EncryptCodeText") == "(none)"
                   && keyring.service().calls("CreateItem") > 0;
        },
        ChildProgram::GuardMilliseconds);
    const QJsonArray windows = hand.windows();
    child.stop();
    ASSERT_TRUE(saved) << "File > Save did not write the configuration and the keyring: "
                       << QJsonDocument(windows).toJson().toStdString();

    EXPECT_EQ(child.stored("Secret", "GeneralOptions", "EncryptCode"), "1");
    EXPECT_EQ(filesHolding(world.root(), world.dest, "Kestrel-7291"), QStringList());
    const QList<KeyringDouble::Item> items = keyring.service().items();
    ASSERT_EQ(items.size(), 1);
    for (const auto &[name, value] : passwordAttributes(configuration).asKeyValueRange())
        EXPECT_EQ(items.first().attributes.value(name).toStdString(), value.toStdString()) << name.toStdString();
    EXPECT_EQ(items.first().value, password.toUtf8());

    // Due at the next log-on, the backup runs with the keyring's password.
    ASSERT_TRUE(runAtNextLogOn(child, "Secret"));
    const QStringList log = child.applicationLog();
    EXPECT_FALSE(logHas(log, KeyringUnread)) << log.join('\n').toStdString();
    EXPECT_FALSE(logHas(log, "You must enter an encryption code!")) << log.join('\n').toStdString();
    EXPECT_EQ(child.stored("Secret", "Backup", "Status"), "OK") << log.join('\n').toStdString();
    EXPECT_GE(keyring.service().calls("GetSecrets") + keyring.service().calls("GetSecret"), 1);

    // The archive opens with the password, and only with it.
    EXPECT_EQ(filesHolding(world.root(), world.dest, "Kestrel-7291"), QStringList()) << "after the run";
    const QString archive = world.dest + "/Secret.zip";
    ASSERT_TRUE(QFile::exists(archive)) << log.join('\n').toStdString();
    EXPECT_EQ(sevenZipTest(archive, password), 0);
    EXPECT_NE(sevenZipTest(archive, "Kestrel"), 0);
}

// Where no Secret Service answers (a session bus without one, as on many light desktops),
// a configuration written before the keyring kept passwords keeps its password through a
// Save that does not touch it: the Save puts it in a file in the user's own configuration
// folder that only he may read and write, and says where and why; where no such file can
// be written, it stays in the configuration as it was, and the Save says that. Either way
// the next scheduled backup encrypts with it. Once a keyring answers, the next run moves
// the password out of the file into the keyring.
TEST(ChildKeyringTest, WithoutASecretServiceThePasswordIsKeptInAFileOfTheUsersAloneUntilAKeyringAnswers)
{
    const QString password = QString::fromUtf8("Kestrel-7291-ÄÖ");
    const struct
    {
        const char *what;
        bool fileWritable;
        const char *said;
    } cases[] = {
        {"the user's configuration folder takes the file", true,
         ", which only you may read and write: no keyring (Secret Service) answers on this desktop. It moves into the "
         "keyring as soon as one answers."},
        {"no file can be written there", false,
         "The password could not be stored in the keyring; it stays in the configuration file, as it was."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ChildProgram child;
        const PrivateBus bus(true);
        ChildHand hand(child);
        for (const QString &why : {child.unusable(), bus.unusable(), hand.unusable()}) {
            if (!why.isEmpty())
                GTEST_SKIP() << why.toStdString();
        }
        child.setEnvironment("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(bus.address()));
        const QString source = child.folder("source");
        RunFiles::write(source + "/a.txt", "alpha");
        child.handOver(source);
        const QString dest = child.folder("dest");
        const QString archive = dest + "/Secret.zip";
        child.writeScheduled("Secret", {source}, dest, "Secret.zip", 1, 0);
        const QString configuration = child.configuration("Secret");
        ASSERT_TRUE(Profile::writeString(configuration, "GeneralOptions", "EncryptCode", "1"));
        ASSERT_TRUE(Profile::writeString(configuration, "GeneralOptions", "EncryptCodeText", password));
        child.byHandOnly("Secret");
        const QString passwordFile = child.folder("home/.config/Pendrel") + "/Passwords.json";
        if (!c.fileWritable) {
            // A folder where the file would be.
            ASSERT_TRUE(QDir().mkpath(passwordFile));
            child.handOver(passwordFile);
        }

        // Started by hand: the configuration opened (File > Properties) and saved (File > Save).
        ASSERT_TRUE(child.startByHand());
        ASSERT_TRUE(hand.reached()) << "the program did not load the test hand";
        ASSERT_TRUE(ChildProgram::waitFor([&] { return hand.clickRow("Secret"); }, ChildProgram::GuardMilliseconds))
            << "no row shows Secret";
        for (const QString &key : QStringList{"Alt+F", "P", "Alt+F", "S"})
            ASSERT_TRUE(hand.press(key));
        ASSERT_TRUE(hand.waitForText("The password")) << QJsonDocument(hand.windows()).toJson().toStdString();
        QString box;
        for (const QJsonValue &window : hand.windows()) {
            if (window["text"].toString().contains("The password"))
                box = window["text"].toString();
        }
        ASSERT_TRUE(hand.press("Return"));
        child.stop();
        if (c.fileWritable) {
            EXPECT_EQ(box.toStdString(), ("The password is kept in the file " + passwordFile + c.said).toStdString());
            EXPECT_EQ(child.stored("Secret", "GeneralOptions", "EncryptCodeText"), "(none)");
            struct stat kept = {};
            ASSERT_EQ(::lstat(QFile::encodeName(passwordFile).constData(), &kept), 0);
            EXPECT_TRUE(S_ISREG(kept.st_mode));
            EXPECT_EQ(kept.st_mode & 07777, 0600u);
            if (ChildProgram::asOrdinaryUser()) {
                EXPECT_EQ(kept.st_uid, TestEnvironment::OrdinaryUserId);
            }
            EXPECT_EQ(filesHolding(QFileInfo(dest).absolutePath(), dest, "Kestrel-7291"), QStringList{passwordFile});
        } else {
            EXPECT_EQ(box.toStdString(), std::string(c.said));
            EXPECT_EQ(child.stored("Secret", "GeneralOptions", "EncryptCodeText"), password);
        }

        // Due at the next log-on, the backup encrypts with the password.
        ASSERT_TRUE(runAtNextLogOn(child, "Secret"));
        const QStringList log = child.applicationLog();
        EXPECT_EQ(child.stored("Secret", "Backup", "Status"), "OK") << log.join('\n').toStdString();
        ASSERT_TRUE(QFile::exists(archive)) << log.join('\n').toStdString();
        EXPECT_EQ(sevenZipTest(archive, password), 0);
        EXPECT_NE(sevenZipTest(archive, "Kestrel"), 0);
        if (!c.fileWritable)
            continue;

        // A keyring answers again: the next run takes the password from the file into it.
        KeyringDouble::Bus keyring(true);
        if (!keyring.unusable().isEmpty())
            GTEST_SKIP() << keyring.unusable().toStdString();
        child.setEnvironment("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(keyring.address()));
        ASSERT_TRUE(QFile::remove(archive));
        child.makeDue("Secret");
        ASSERT_TRUE(child.start());
        ASSERT_TRUE(child.runToEnd("Secret"));
        EXPECT_EQ(child.stored("Secret", "Backup", "Status"), "OK") << child.applicationLog().join('\n').toStdString();
        const QList<KeyringDouble::Item> items = keyring.service().items();
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items.first().attributes.value("user"), QFileInfo(configuration).absoluteFilePath());
        EXPECT_EQ(items.first().value, password.toUtf8());
        EXPECT_FALSE(QFileInfo::exists(passwordFile));
        EXPECT_EQ(filesHolding(QFileInfo(dest).absolutePath(), dest, "Kestrel-7291"), QStringList());
        EXPECT_EQ(sevenZipTest(archive, password), 0);
    }
}

} // namespace
