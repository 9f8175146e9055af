/*
 * Tests the general-options page together with the store that saves a configuration, the keyring,
 * the password file and the zip engine. A password takes a path of its own: the page holds it,
 * modProfile::SaveChanges puts it away, and the tests then look for it in the in-memory keyring,
 * the password file and the configuration text. Tests of the page alone build a GeneralOptions,
 * while those that save build a MainWithGeneral, because SaveChanges works on a host window. The
 * keyring, dialog handler, schedule store and run flags are shared by the process, so the fixture
 * or the test itself puts them back.
 */
#include "tests/program/settings/pagehost.h"
#include "tests/program/store/confighost.h"
#include "tests/testmain/testfilewriter.h"
#include "tests/testmain/memorykeyring.h"

#include "platform/controls/folderview.h"
#include "platform/dialogs/dialogrunner.h"
#include "platform/zip/zipengine.h"
#include "platform/zip/zipresult.h"
#include "program/settings/generaloptions.h"
#include "program/store/configurationpasswords.h"
#include "program/store/modprofile.h"
#include "program/store/passwordfile.h"
#include "program/store/runstate.h"
#include "tests/testmain/testdialogrunner.h"
#include "tests/testmain/testkeyring.h"
#include "tests/testmain/testscheduleshare.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDirIterator>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFont>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Every test keeps its passwords in memory; the session's keyring is never reached.
class GeneralOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The plain pointer is taken before the move, because afterwards the unique_ptr is empty.
        // It lets tests set failures and read entries while the keyring is installed.
        auto memory = std::make_unique<MemoryKeyring>();
        keyring = memory.get();
        TestKeyring::install(std::move(memory));
        // The schedule's share of a file is not this page's.
        TestScheduleShare::setScheduleStore({[](const QString &, bool) {}, [](IniFile &, QWidget *) {}});
    }
    void TearDown() override
    {
        // A test may have made a folder at this path to block the file. The first call removes a
        // file, the second a folder, so the next test starts with neither.
        QFile::remove(PasswordFile::path());
        QDir(PasswordFile::path()).removeRecursively();
        TestKeyring::install(nullptr);
        TestScheduleShare::setScheduleStore({});
        TestDialogRunner::setHandler({});
        // Shared by the process, and set by the test of the log browse button.
        modProfile::ZVBFile.clear();
    }

    // Answers message boxes with the given button (OK when the box has no such button)
    // and records their texts.
    void answerBoxes(QMessageBox::StandardButton answer)
    {
        // The handler keeps a pointer to this fixture, so it must not outlive the test; TearDown
        // replaces it with an empty one.
        TestDialogRunner::setHandler([this, answer](QDialog &dialog) {
            // The cast is unchecked, so answerBoxes fits only tests in which each dialog is a
            // message box. File dialogs get a handler of their own.
            auto &box = static_cast<QMessageBox &>(dialog);
            messages << box.text();
            QAbstractButton *button = box.button(answer);
            (button ? button : box.button(QMessageBox::Ok))->click();
            // The click has already closed the box, so its result is ready to be returned.
            return box.result();
        });
    }

    // Not owned here: the object belongs to the installed keyring and is gone once TearDown
    // installs nullptr.
    MemoryKeyring *keyring = nullptr;
    // Grows with each box answered, so a test clears it before the step whose messages it
    // compares.
    QStringList messages;
};

// The store's stand-in main window carrying a real General page.
struct MainWithGeneral
{
    MainWithGeneral() : host(QStringLiteral("frmMain"))
    {
        delete host.general;
        host.general = nullptr;
        delete host.dirSource;
        host.dirSource = nullptr;
        tree = new FolderView(&host);
        tree->setObjectName(QStringLiteral("dirSource"));
        page = new GeneralOptions(&host);
    }
    // Parent of the tree and the page, and therefore the one that deletes them; the two pointers
    // below own nothing.
    ConfigHost host;
    FolderView *tree;
    GeneralOptions *page;
};

// Waits up to 20 seconds and returns the standard output. The exit code comes back through the
// pointer, which must not be null; callers use it as the tool's verdict.
QString runPasswordTool(const QString &program, const QStringList &arguments, int *exitCode)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(20000);
    *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST_F(GeneralOptionsTest, NewPageShowsTheDesignedStates)
{
    GeneralOptions page;
    EXPECT_EQ(page.ProcessSubfolders(), 1);
    EXPECT_EQ(page.PreservePaths(), 1);
    for (const char *member : {"chkWipeTarget", "AutoVerify", "PathforTemp", "CommentCK", "UseLog", "EncryptCode"})
        EXPECT_EQ(page.property(member).toInt(), 0) << member;
    EXPECT_EQ(child<QComboBox>(&page, "cmbPriority")->currentText(), "Normal");
    EXPECT_EQ(page.PostRun(), "No Action");
    EXPECT_EQ(child<QComboBox>(&page, "cmbLogLevel")->currentText(), "");
    // With no level chosen the index is -1. This differs from loading a section without the key,
    // which gives 0.
    EXPECT_EQ(page.LogLevel(), -1);
    EXPECT_FALSE(page.AppendLog());
    // Each of these fields belongs to a switch that is off on a new page.
    for (const char *field : {"txPathForTempText", "cmdBrowseTemp", "txCommentText", "txLog", "cmdBrowseLog",
                              "cmbLogLevel", "optAppend_0", "optAppend_1", "txEncryptCodeText"})
        EXPECT_FALSE(child<QWidget>(&page, field)->isEnabled()) << field;
    EXPECT_EQ(child<QLineEdit>(&page, "txEncryptCodeText")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(page.PostRunCombo(), child<QComboBox>(&page, "cmbPostRun"));

    // Turning a switch on releases the fields that hang on it.
    page.setUseLog(1);
    page.setEncryptCode(1);
    EXPECT_TRUE(child<QWidget>(&page, "txLog")->isEnabled());
    EXPECT_TRUE(child<QWidget>(&page, "optAppend_0")->isEnabled());
    EXPECT_TRUE(child<QWidget>(&page, "txEncryptCodeText")->isEnabled());
}

// The values a host stores for the page, through the page's properties as a designer
// reads them: stored only, never shown.
TEST_F(GeneralOptionsTest, DesignPropertiesAreStoredWithTheirDefaults)
{
    QWidget host;
    // Set before the page is created, because the page's Font property starts out as its parent's
    // font.
    host.setFont(QFont("Tahoma", 11));
    auto *page = new GeneralOptions(&host);
    const std::pair<const char *, QVariant> defaults[] = {
        {"BackColor", 0u}, {"ForeColor", 0u}, {"BackStyle", 0}, {"BorderStyle", 0}, {"Enabled", false}};
    for (const auto &[name, value] : defaults) {
        // An unknown property also reads as 0, so the name has to be checked before the value
        // means anything.
        ASSERT_TRUE(page->property(name).isValid()) << name;
        EXPECT_EQ(page->property(name).toInt(), value.toInt()) << name;
    }
    EXPECT_EQ(page->property("Font").value<QFont>(), host.font());
    // Values equal to their defaults are left out, so an untouched page writes an empty bag.
    EXPECT_TRUE(page->WriteProperties().isEmpty());

    page->ReadProperties({{"BackColor", 255u}, {"Enabled", true}, {"BorderStyle", 1}, {"PostRunCombo", 2}});
    EXPECT_EQ(page->property("BackColor").toUInt(), 255u);
    EXPECT_TRUE(page->property("Enabled").toBool());
    // BorderStyle goes in as an int and comes out as a 16-bit number. ForeColor, BackStyle and
    // Font were not in the bag, kept their defaults and are not written.
    EXPECT_EQ(page->WriteProperties(),
              (QVariantMap{{"BackColor", 255u}, {"BorderStyle", qint16(1)}, {"Enabled", true}, {"PostRunCombo", 2}}));
    // The page looks and works as before: the stored font and flag are not applied.
    EXPECT_TRUE(page->isEnabled());
    // Remembered before another font is stored, to show that storing it leaves the page's look
    // alone.
    const QFont shown = page->font();
    page->setProperty("Font", QFont("Courier", 20));
    page->setProperty("Enabled", false);
    EXPECT_EQ(page->font(), shown);
    EXPECT_TRUE(page->isEnabled());
    // The stored font now differs from the host's, so it is written.
    EXPECT_EQ(page->WriteProperties().value("Font").value<QFont>(), QFont("Courier", 20));
    // A bag without the key reads the post-run value as 0, which is not stored.
    page->ReadProperties({});
    EXPECT_TRUE(page->WriteProperties().isEmpty());
}

TEST_F(GeneralOptionsTest, LoadsTheStoredEdgeCases)
{
    struct Case
    {
        const char *name;
        const char *section;
        const char *postRunBefore;
        QString postRun, priorityText;
        int priority;
        bool append;
        int logLevel, subfolders;
    };
    // In the last row "Hibernate" is not taken as a post-run choice, so the earlier Shutdown
    // stands, while the priority box accepts "Lowest" as typed text with index -1. Log level 7
    // also ends at -1, and the key processsubfolders is found in lower case. In the second row a
    // stored 0 gives "No Action" and "Normal", and AppendLog needs the exact text "True".
    const Case cases[] = {
        {"missing section", "[Other]\nA=1\n", "Shutdown", "No Action", "Normal", 1, false, 0, 0},
        {"zeros", "[GeneralOptions]\nPostRun=0\nPriority=0\nAppendLog=True\nLogLevel=2\nProcessSubFolders=1\n",
         "Shutdown", "No Action", "Normal", 1, true, 2, 1},
        {"lower-case true", "[GeneralOptions]\nAppendLog=true\nPriority=High\nPostRun=Force Shutdown\n", "No Action",
         "Force Shutdown", "High", 2, false, 0, 0},
        {"typed texts", "[GeneralOptions]\nPostRun=Hibernate\nPriority=Lowest\nLogLevel=7\nprocesssubfolders=1\n",
         "Shutdown", "Shutdown", "Lowest", -1, false, -1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GeneralOptions page;
        // Fills the page with values other than those expected, so that the checks below show what
        // the load did and not what a new page holds anyway.
        page.setAppendLog(true);
        page.setEncryptCode(1);
        page.setCommentText(QStringLiteral("old"));
        page.setPostRun(QString::fromLatin1(c.postRunBefore));
        ConfigFile config(QString::fromLatin1(c.section));
        page.LoadSettings(config.path());
        EXPECT_EQ(page.PostRun(), c.postRun);
        EXPECT_EQ(child<QComboBox>(&page, "cmbPriority")->currentText(), c.priorityText);
        EXPECT_EQ(page.Priority(), c.priority);
        EXPECT_EQ(page.AppendLog(), c.append);
        EXPECT_EQ(page.LogLevel(), c.logLevel);
        EXPECT_EQ(page.ProcessSubfolders(), c.subfolders);
        // None of the sections has this key and a new page starts at 1, so the 0 shows that an
        // absent key is read as 0 and does not leave the old value.
        EXPECT_EQ(page.PreservePaths(), 0);
        EXPECT_EQ(page.EncryptCode(), 0);
        EXPECT_EQ(page.CommentText(), "");
    }
    // No file: nothing changes.
    GeneralOptions page;
    page.setCommentText(QStringLiteral("kept"));
    // Here there is no file at all, unlike the row without the section, so even the switch that
    // starts at 1 must keep its value.
    page.LoadSettings(ConfigFile().missing());
    EXPECT_EQ(page.CommentText(), "kept");
    EXPECT_EQ(page.ProcessSubfolders(), 1);
}

TEST_F(GeneralOptionsTest, SavesItsKeysInOrderWithoutThePassword)
{
    GeneralOptions page;
    page.setAutoVerify(1);
    page.setPathforTemp(1);
    page.setPathForTempText(QStringLiteral("/var/tmp"));
    page.setEncryptCode(1);
    page.setEncryptCodeText(QStringLiteral("s3cret-Pass"));
    page.setCommentCK(1);
    // Holds both kinds of line break. An INI value has to fit on one line, so each break, \n or
    // \r\n, is saved as two bars.
    page.setCommentText(QStringLiteral("first line\nsecond line\r\nthird"));
    page.setUseLog(1);
    page.setAppendLog(true);
    page.setLogLevel(1);
    // A text that is not in the list: it is saved as typed and comes back with index -1.
    child<QComboBox>(&page, "cmbPriority")->setEditText(QStringLiteral("Lowest"));
    page.setPostRun(QStringLiteral("Shutdown"));
    page.setLogFileName(QStringLiteral("/home/ann/run.ZVL"));
    ConfigFile config;
    const QString saved = config.folder() + "/saved.zvb";
    // The list is compared whole and in order. EncryptCode=1 is in it, but there is no line for
    // the password, although its box holds text.
    EXPECT_EQ(savedByConfigParser([&](IniFile &d) { page.SaveSettings(d); }, "GeneralOptions", saved),
              QStringList({"ProcessSubFolders=1", "PreservePaths=1", "AutoVerify=1", "PathForTemp=1",
                           "PathForTempText=/var/tmp", "EncryptCode=1", "CommentCK=1",
                           "CommentText=first line||second line||third", "chkWipeTarget=0", "UseLog=1",
                           "AppendLog=True", "LogLevel=1", "Priority=Lowest", "PostRun=Shutdown",
                           "LogFileName=/home/ann/run.ZVL"}));
    GeneralOptions again;
    again.LoadSettings(saved);
    // The two bars turn back into a plain \n, so the \r of the second break is not restored.
    EXPECT_EQ(again.CommentText(), "first line\nsecond line\nthird");
    EXPECT_EQ(again.Priority(), -1);
    EXPECT_EQ(again.LogLevel(), 1);
}

TEST_F(GeneralOptionsTest, PasswordGoesToTheKeyringAndTheEngineNeverTheFile)
{
    answerBoxes(QMessageBox::Ok);
    ConfigFile config("");
    {
        // The inner scope ends this window before the next one is built, so the password found
        // later must come from what was stored.
        MainWithGeneral main;
        main.page->setEncryptCode(1);
        main.page->setEncryptCodeText(QStringLiteral("s3cret-Pass"));
        ASSERT_TRUE(modProfile::SaveChanges(&main.host, config.path(), false));
    }
    // The entry is filed under the path of the configuration, and it is the only one.
    EXPECT_EQ(keyring->entries, (QMap<QString, QString>{{config.path(), "s3cret-Pass"}}));

    MainWithGeneral reloaded;
    reloaded.page->LoadSettings(config.path());
    EXPECT_EQ(reloaded.page->EncryptCodeText(), "s3cret-Pass");
    // The password is back in the box, but the box must go on hiding it.
    EXPECT_EQ(child<QLineEdit>(reloaded.page, "txEncryptCodeText")->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(child<QLineEdit>(reloaded.page, "txEncryptCodeText")->displayText().contains("s3cret"));

    // One engine, two runs: with the password and with the switch off.
    const QString source = config.folder() + "/data.txt";
    QFile data(source);
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write(QByteArray(4000, 'x'));
    data.close();
    ZipEngine engine;
    engine.setArchivePath(config.folder() + "/first.zip");
    engine.AddFileSpec(source);
    reloaded.page->SetXZip(engine);
    EXPECT_EQ(engine.Password(), "s3cret-Pass");
    EXPECT_EQ(engine.EncryptionMethod(), int(ZipSettings::EncryptionAes256));
    ASSERT_EQ(engine.StartZip(), ZipResult::Success);
    int code = -1;
    // A separate program judges the archive. Its exit code is 0 with the right password and
    // something else with a wrong one, so the data cannot have been stored unencrypted.
    runPasswordTool("7z", {"t", "-ps3cret-Pass", engine.ArchivePath()}, &code);
    EXPECT_EQ(code, 0);
    runPasswordTool("7z", {"t", "-pwrong", engine.ArchivePath()}, &code);
    EXPECT_NE(code, 0);

    reloaded.page->setEncryptCode(0);
    // The engine still holds the password of the first run. With the switch off, SetXZip has to
    // clear it; merely not setting one would encrypt the second archive as well.
    reloaded.page->SetXZip(engine);
    EXPECT_EQ(engine.Password(), "");
    engine.setArchivePath(config.folder() + "/second.zip");
    engine.AddFileSpec(source); // a run takes its sources
    ASSERT_EQ(engine.StartZip(), ZipResult::Success);
    const QString info = runPasswordTool("zipinfo", {"-v", engine.ArchivePath()}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(info.contains(QRegularExpression("file security status: +not encrypted"))) << info.toStdString();
    // The pattern allows only spaces between the colon and "encrypted", so the words "not
    // encrypted" do not match it.
    EXPECT_FALSE(info.contains(QRegularExpression("file security status: +encrypted")));

    // The password is in no file under the home folder nor the configuration's folder.
    for (const QString &root : {QDir::homePath(), config.folder()}) {
        // QDir::Hidden takes in names that begin with a dot, where settings are often kept, and
        // Subdirectories walks down the whole tree.
        QDirIterator files(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_FALSE(file.readAll().contains("s3cret-Pass")) << file.fileName().toStdString();
        }
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" / ").toStdString();
}

TEST_F(GeneralOptionsTest, OldPasswordKeyMovesIntoTheKeyring)
{
    answerBoxes(QMessageBox::Ok);
    // The older form of a configuration, with the password as a key in the section.
    ConfigFile config("[GeneralOptions]\nEncryptCode=1\nEncryptCodeText=old\n");
    MainWithGeneral main;
    main.page->LoadSettings(config.path());
    EXPECT_EQ(main.page->EncryptCodeText(), "old");
    // The load alone only fills the page. The checks on the file and the keyring follow this save.
    ASSERT_TRUE(modProfile::SaveChanges(&main.host, config.path(), false));
    const QStringList keys = savedByConfigParser([&](IniFile &d) { d = IniFile::load(config.path()); },
                                                 "GeneralOptions", config.folder() + "/copy.zvb");
    // Key names are found whatever their case, as the loading test shows, so the search for a
    // leftover ignores case too.
    EXPECT_FALSE(keys.filter(QRegularExpression("^EncryptCodeText=", QRegularExpression::CaseInsensitiveOption)).size());
    EXPECT_TRUE(keys.contains("EncryptCode=1"));
    EXPECT_EQ(keyring->entries.value(config.path()), "old");

    // Switching the password off removes the entry at the next save.
    main.page->setEncryptCode(0);
    ASSERT_TRUE(modProfile::SaveChanges(&main.host, config.path(), false));
    EXPECT_TRUE(keyring->entries.isEmpty());
}

TEST_F(GeneralOptionsTest, KeyringFailuresNeverLoseTheConfigurationNorWriteWithoutPassword)
{
    answerBoxes(QMessageBox::Ok);
    ConfigFile config("");
    MainWithGeneral main;
    // The page carries a password and a comment, so each failure below can show which of the two
    // was kept.
    main.page->setEncryptCode(1);
    main.page->setEncryptCodeText(QStringLiteral("pw"));
    main.page->setCommentCK(1);
    main.page->setCommentText(QStringLiteral("kept"));

    // A failed save changes neither the file nor the keyring.
    TestFileWriter::set([](const IniFile &, const QString &) { return false; });
    EXPECT_FALSE(modProfile::SaveChanges(&main.host, config.path(), false));
    // Lets files be written again; the saves that follow have to reach the disk.
    TestFileWriter::set({});
    // An entry here would mean that the keyring had changed for a save that did not take place.
    EXPECT_TRUE(keyring->entries.isEmpty());

    // A keyring that cannot be written: the message, and the rest saved.
    messages.clear();
    keyring->writeFails = true;
    // Returns true although the password was refused: the configuration itself was saved, and the
    // message reports the rest.
    EXPECT_TRUE(modProfile::SaveChanges(&main.host, config.path(), false));
    EXPECT_EQ(messages, QStringList{"The password could not be stored in the keyring."});
    EXPECT_EQ(IniFile::load(config.path()).value("GeneralOptions", "CommentText"), "kept");
    // Without a password there is nothing to lose: no message.
    messages.clear();
    main.page->setEncryptCode(0);
    EXPECT_TRUE(modProfile::SaveChanges(&main.host, config.path(), false));
    EXPECT_TRUE(messages.isEmpty());
    // Switch and keyring are both put right, so that the next save stores "pw". Only then does a
    // failed read below have an entry it could have returned.
    main.page->setEncryptCode(1);
    keyring->writeFails = false;
    ASSERT_TRUE(modProfile::SaveChanges(&main.host, config.path(), false));

    // A keyring that cannot be read leaves the password empty, which the check refuses.
    EXPECT_EQ(keyring->entries.value(config.path()), "pw");
    keyring->readFails = true;
    // A new page, since the other one still has the password in its box.
    GeneralOptions page;
    page.LoadSettings(config.path());
    EXPECT_EQ(page.EncryptCode(), 1);
    EXPECT_EQ(page.EncryptCodeText(), "");
    // True means refused: encryption is switched on but there is no password, so a run cannot
    // start and write unencrypted files unnoticed.
    EXPECT_TRUE(page.Validate(false, false));
}

// Where no keyring answers, Save keeps the password in a file in the user's own
// configuration folder that only he may read and write, and says where and why; the next
// load reads it there, and a Save that leaves it as it is says nothing again. While that
// file keeps it, a keyring that answers but refuses a changed password leaves the new one
// there too, and says so. Once a keyring takes it, the next load moves it there, out of the
// file; a password switched off goes from the file as from the keyring.
TEST_F(GeneralOptionsTest, WithoutAKeyringSaveKeepsThePasswordInAFileOfTheUsersAlone)
{
    answerBoxes(QMessageBox::Ok);
    // absent means that no keyring answers at all, while writeFails means that one answers and
    // refuses. The two lead to different messages, so the tests set them apart.
    keyring->absent = true;
    const QString passwordFile = PasswordFile::path();
    ConfigFile config("");
    MainWithGeneral main;
    main.page->setEncryptCode(1);
    main.page->setEncryptCodeText(QStringLiteral("file-Pass"));
    ASSERT_TRUE(modProfile::SaveChanges(&main.host, config.path(), false));
    EXPECT_EQ(messages, QStringList{"The password is kept in the file " + passwordFile
                                    + ", which only you may read and write: no keyring (Secret Service) answers on "
                                      "this desktop. It moves into the keyring as soon as one answers."});
    struct stat kept = {};
    // lstat does not follow a symbolic link, so a link at this path would fail the regular-file
    // check below and not be judged by its target.
    ASSERT_EQ(::lstat(QFile::encodeName(passwordFile).constData(), &kept), 0);
    EXPECT_TRUE(S_ISREG(kept.st_mode));
    // The mask keeps the set-id and sticky bits as well as the nine permission bits, so 0600 has
    // to match exactly.
    EXPECT_EQ(kept.st_mode & 07777, 0600u);
    QFile configuration(config.path());
    ASSERT_TRUE(configuration.open(QIODevice::ReadOnly));
    EXPECT_FALSE(configuration.readAll().contains("file-Pass"));
    GeneralOptions loaded;
    loaded.LoadSettings(config.path());
    EXPECT_EQ(loaded.EncryptCodeText(), "file-Pass");

    messages.clear();
    // Password and place are unchanged, so there is nothing new to tell.
    ASSERT_TRUE(modProfile::SaveChanges(&main.host, config.path(), false));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" / ").toStdString();

    keyring->absent = false;
    keyring->writeFails = true;
    main.page->setEncryptCodeText(QStringLiteral("changed-Pass"));
    ASSERT_TRUE(modProfile::SaveChanges(&main.host, config.path(), false));
    EXPECT_EQ(messages, QStringList{"The password could not be stored in the keyring, so it stays in the file "
                                    + passwordFile + ", which only you may read and write, until the keyring takes it."});
    EXPECT_TRUE(keyring->entries.isEmpty());

    // Another configuration's password beside it goes when it is switched off.
    keyring->absent = true;
    ConfigFile other("");
    // The password file now serves two configurations, so taking out this one's entry must leave
    // the first one's in place.
    main.page->setEncryptCodeText(QStringLiteral("other-Pass"));
    ASSERT_TRUE(modProfile::SaveChanges(&main.host, other.path(), false));
    main.page->setEncryptCode(0);
    ASSERT_TRUE(modProfile::SaveChanges(&main.host, other.path(), false));
    GeneralOptions otherLoaded;
    otherLoaded.LoadSettings(other.path());
    EXPECT_EQ(otherLoaded.EncryptCode(), 0);
    QString left;
    // Asks the password file itself, since a loaded page with its switch off does not prove that
    // the entry is gone.
    EXPECT_EQ(PasswordFile::read(ConfigurationPasswords::key(other.path()), left), Keyring::Result::NotFound);

    keyring->absent = false;
    keyring->writeFails = false;
    GeneralOptions moved;
    // The move happens in this load; no save comes between it and the checks.
    moved.LoadSettings(config.path());
    EXPECT_EQ(moved.EncryptCodeText(), "changed-Pass");
    EXPECT_EQ(keyring->entries, (QMap<QString, QString>{{config.path(), "changed-Pass"}}));
    // The last entry has left, and the file goes with it instead of staying behind empty.
    EXPECT_FALSE(QFileInfo::exists(passwordFile));
}

// A password the configuration file itself holds (written before the keyring kept
// passwords) stays in it through a Save until it is kept elsewhere: the keyring, or where
// none answers, the user-only file. Where neither takes it, the Save leaves it in the
// configuration and says so; a password typed in its place is never written there.
TEST_F(GeneralOptionsTest, APasswordTheConfigurationHoldsStaysInItUntilItIsKeptElsewhere)
{
    answerBoxes(QMessageBox::Ok);
    const QString kept = QStringLiteral("The password could not be stored in the keyring; it stays in the configuration "
                                        "file, as it was.");
    // The enumerator Keyring has the same name as the scope in Keyring::Result. A name before ::
    // is looked up among types and namespaces only, so both can be used in this test.
    enum Where { Keyring, File, Configuration };
    // The three flags describe which places can take a password; where and message are the outcome
    // expected from them.
    const struct
    {
        const char *what;
        bool absent;
        bool writeFails;
        bool fileBlocked;
        Where where;
        QString message;
    } cases[] = {
        {"the keyring takes it", false, false, false, Keyring, {}},
        {"no keyring answers: the user-only file takes it", true, false, false, File,
         "The password is kept in the file " + PasswordFile::path()
             + ", which only you may read and write: no keyring (Secret Service) answers on this desktop. It moves "
               "into the keyring as soon as one answers."},
        {"no keyring answers, and the file cannot be written", true, false, true, Configuration, kept},
        {"the keyring refuses it", false, true, false, Configuration, kept},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        keyring->entries.clear();
        keyring->absent = c.absent;
        keyring->writeFails = c.writeFails;
        // The row before may have left a file or a blocking folder here, so both are removed.
        QFile::remove(PasswordFile::path());
        QDir(PasswordFile::path()).removeRecursively();
        // A folder at the file's own path makes writing the file impossible.
        if (c.fileBlocked) {
            ASSERT_TRUE(QDir().mkpath(PasswordFile::path()));
        }
        // Written afresh for each row, because a row in which the password moved has already taken
        // the key out of its configuration.
        ConfigFile config("[GeneralOptions]\nEncryptCode=1\nEncryptCodeText=old-Pass\nCommentCK=0\n");
        MainWithGeneral main;
        main.page->LoadSettings(config.path());
        ASSERT_EQ(main.page->EncryptCodeText(), "old-Pass");
        // A Save that does not touch the password.
        main.page->setCommentCK(1);
        main.page->setCommentText(QStringLiteral("unrelated"));
        ASSERT_TRUE(modProfile::SaveChanges(&main.host, config.path(), false));
        EXPECT_EQ(messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
        const IniFile saved = IniFile::load(config.path());
        EXPECT_EQ(saved.value("GeneralOptions", "CommentText"), "unrelated");
        // This and the two checks below compare with the same where, so together they require the
        // password to be in exactly one of the three places.
        EXPECT_EQ(saved.value("GeneralOptions", "EncryptCodeText"), c.where == Configuration ? "old-Pass" : "");
        EXPECT_EQ(keyring->entries.value(config.path()), c.where == Keyring ? "old-Pass" : "");
        QString inFile;
        EXPECT_EQ(PasswordFile::read(ConfigurationPasswords::key(config.path()), inFile) == Keyring::Result::Found,
                  c.where == File);
        // Wherever the password ended up, a new page must find it again.
        GeneralOptions reloaded;
        reloaded.LoadSettings(config.path());
        EXPECT_EQ(reloaded.EncryptCodeText(), "old-Pass");

        // A password typed in its place goes only where passwords are kept.
        messages.clear();
        // The key must also be gone in the last two rows, where old-Pass was still in the
        // configuration: a changed password takes the old one out and does not overwrite it.
        main.page->setEncryptCodeText(QStringLiteral("new-Pass"));
        ASSERT_TRUE(modProfile::SaveChanges(&main.host, config.path(), false));
        EXPECT_FALSE(IniFile::load(config.path()).contains("GeneralOptions", "EncryptCodeText"));
    }
}

TEST_F(GeneralOptionsTest, ValidateRulesInOrder)
{
    // flags 1 turns the four switches on, 2 only the one for the temporary path, and 0 none of
    // them.
    struct Case
    {
        const char *name;
        int flags;
        QString temp;
        QStringList messages;
        QStringList red;
    };
    // Exists for the length of the test. filePath("gone") only builds a name inside it and creates
    // nothing, which gives the row with the absent folder.
    QTemporaryDir folder;
    const QStringList all = {"txLog", "txPathForTempText", "txEncryptCodeText", "txCommentText"};
    // The messages come in the order log, temporary path, password, comment. The first row expects
    // all four, so validation has to go on after a failure.
    const Case cases[] = {
        {"every switch, empty texts", 1, QString(),
         {"You must enter a valid FileName for the LogFile!", "You must enter a valid path for the temporary file!",
          "You must enter an encryption code!", "Please enter your comment!"},
         all},
        {"temporary folder missing", 2, folder.filePath("gone"), {"Temporary directory does not exist!"},
         {"txPathForTempText"}},
        {"temporary folder there", 2, folder.path(), {}, {}},
        {"all clear", 0, QString(), {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answerBoxes(QMessageBox::Ok);
        messages.clear();
        PageHost host("frmMain");
        auto *page = new GeneralOptions(&host);
        // Red from an earlier check turns white again.
        page->setUseLog(1);
        page->setPathforTemp(1);
        page->setEncryptCode(1);
        page->setCommentCK(1);
        // Turns the four fields red with every switch on and no text. The first argument is false
        // and no message appears: the list was cleared above, and the later comparison allows only
        // those of the second call.
        page->Validate(false, false);
        page->setUseLog(c.flags == 1);
        page->setEncryptCode(c.flags == 1);
        page->setCommentCK(c.flags == 1);
        page->setPathforTemp(c.flags != 0);
        page->setPathForTempText(c.temp);
        // True stands for a failed check, so it must go together with at least one message.
        EXPECT_EQ(page->Validate(true, false), !c.messages.isEmpty());
        EXPECT_EQ(messages, c.messages);
        for (const QString &field : all) {
            // The mark is the Base colour of the field's palette. Fields not named in the row must
            // have lost the red of the first check.
            const QColor colour = child<QWidget>(page, field.toLatin1().constData())->palette().color(QPalette::Base);
            EXPECT_EQ(colour == QColor(255, 0, 0), c.red.contains(field)) << field.toStdString();
        }
    }
}

TEST_F(GeneralOptionsTest, LogNameGetsItsExtensionWhenLeft)
{
    // Each pair is the text before and after leaving the box. The extension counts in any case and
    // is then left as typed, "zv" is only a name, another extension stays with .ZVL behind it, and
    // an empty text stays empty.
    const QStringList cases[] = {{"run", "run.ZVL"}, {"a.zvl", "a.zvl"}, {"b.ZvL", "b.ZvL"},
                                 {"", ""},         {"zv", "zv.ZVL"},   {"/x/backup.log", "/x/backup.log.ZVL"}};
    GeneralOptions page;
    auto *txLog = child<QLineEdit>(&page, "txLog");
    for (const QStringList &c : cases) {
        page.setLogFileName(c[0]);
        // Sending the event directly stands for leaving the box, so the page need not be shown or
        // hold the real focus.
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(txLog, &out);
        EXPECT_EQ(page.LogFileName(), c[1]) << c[0].toStdString();
    }
}

TEST_F(GeneralOptionsTest, LogBrowseTakesOnlyAnAnswer)
{
    ConfigFile config("");
    MainWithGeneral main;
    main.host.txtDest->setText(config.folder());
    main.host.txtFileName->setText(QStringLiteral("nightly.zip"));
    modProfile::ZVBFile = config.path();
    // A leftover from an earlier use of the window's dialog, which must not turn up as the
    // suggestion.
    main.host.CommonDialog().setFileName(QStringLiteral("/earlier/use.ZVL"));
    main.page->setLogFileName(QStringLiteral("/mine.ZVL"));
    QString suggested, filter;
    TestDialogRunner::setHandler([&](QDialog &dialog) {
        auto &files = static_cast<QFileDialog &>(dialog);
        suggested = files.selectedFiles().value(0);
        filter = files.nameFilters().join(u';');
        // Cancels the dialog; the name the page already had must then stay.
        files.reject();
        return int(QDialog::Rejected);
    });
    main.page->cmdBrowseLog_Click();
    EXPECT_EQ(main.page->LogFileName(), "/mine.ZVL");
    // The suggestion is config.ZVL in this folder, built neither from nightly.zip nor from the
    // dialog's earlier file.
    EXPECT_EQ(suggested, config.folder() + "/config.ZVL");
    EXPECT_TRUE(filter.contains("*.ZVL"));

    TestDialogRunner::setHandler([&](QDialog &dialog) {
        auto &files = static_cast<QFileDialog &>(dialog);
        files.selectFile(config.folder() + "/chosen.ZVL");
        // QFileDialog declares accept() as protected, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(&files, "accept");
        return files.result();
    });
    main.page->cmdBrowseLog_Click();
    EXPECT_EQ(main.page->LogFileName(), config.folder() + "/chosen.ZVL");
}

TEST_F(GeneralOptionsTest, TemporaryFileQuestionAndWipeTargetMessage)
{
    MainWithGeneral main;
    QWidget *cd = main.host.findChild<QWidget *>("CDRWOptions");
    struct Case
    {
        QMessageBox::StandardButton answer;
        bool initializing;
        int pathForTemp, nativeWrite;
        QStringList messages;
    };
    const QString question = "Disabling Temporary file will have the effect of \r\ndisabling Native Writing.  Do you "
                             "wish to continue?";
    // No puts the switch back to 1 and leaves native writing alone. Yes clears both and says so in
    // a second message. During initialization there is no question, and NativeWrite stays at 1
    // although the switch goes to 0.
    const Case cases[] = {
        {QMessageBox::No, false, 1, 1, {question}},
        {QMessageBox::Yes, false, 0, 0, {question, "Native Writing Disabled"}},
        {QMessageBox::Yes, true, 0, 1, {}},
    };
    for (const Case &c : cases) {
        // Both values go back to 1 for each row, since the row before may have cleared them.
        cd->setProperty("NativeWrite", 1);
        main.page->setPathforTemp(1);
        answerBoxes(c.answer);
        messages.clear();
        // Shared state, so it is raised for this one call and lowered straight after it.
        modProfile::InInitialize = c.initializing;
        main.page->setPathforTemp(0);
        modProfile::InInitialize = false;
        EXPECT_EQ(main.page->PathforTemp(), c.pathForTemp);
        EXPECT_EQ(cd->property("NativeWrite").toInt(), c.nativeWrite);
        EXPECT_EQ(messages, c.messages);
    }

    answerBoxes(QMessageBox::Ok);
    messages.clear();
    // Three changes give one message: switching on speaks, switching off is silent, and switching
    // on under the override flag is silent too.
    main.page->setchkWipeTarget(1);
    main.page->setchkWipeTarget(0);
    RunState::OverrideChanged = true;
    main.page->setchkWipeTarget(1);
    RunState::OverrideChanged = false;
    EXPECT_EQ(messages, QStringList{"Wipe Target is only effective when spanning removable media"});
}

TEST_F(GeneralOptionsTest, SubfoldersGoToTheHostsOwnTreeAndChoicesMarkTheChange)
{
    Recorder recorder;
    MainWithGeneral main;
    QWidget wizard;
    wizard.setObjectName("frmWizard");
    // Both windows have a tree, and both exist at the same time. Each page must reach the one in
    // its own window, so changing the wizard's may not touch the main window's.
    auto *wizardTree = new FolderView(&wizard);
    wizardTree->setObjectName("dirSource");
    auto *page = new GeneralOptions(&wizard);
    // Both trees start with subfolders on, so a false found below must have come from a page.
    main.tree->setIncludeSubfolders(true);
    wizardTree->setIncludeSubfolders(true);
    page->setProcessSubfolders(0);
    EXPECT_FALSE(wizardTree->IncludeSubfolders());
    EXPECT_TRUE(main.tree->IncludeSubfolders());
    main.page->setProcessSubfolders(0);
    EXPECT_FALSE(main.tree->IncludeSubfolders());

    // The steps above may have marked already, so the marks are counted from here.
    const int before = recorder.marks;
    // Each of the five calls changes a value from its starting state, for example the log level
    // from -1 to 2 and the priority from 1 to 0, and each gives exactly one mark.
    main.page->setAutoVerify(1);
    main.page->setAppendLog(true);
    main.page->setLogLevel(2);
    main.page->setPriority(0);
    main.page->setPostRun(QStringLiteral("Shutdown"));
    EXPECT_EQ(recorder.marks - before, 5);
}

} // namespace
