/*
 * Checks the zip settings page and its self-extractor dialog, from stored configuration through
 * the controls to the ZipEngine, and in the last test on to real archives opened by outside tools.
 * A test loads or sets a page, then calls SetXZip and reads the engine, or saves the page and
 * reads the section back. Dialogs and the opening animation go through shared handlers, which the
 * test that installs them must clear. An engine may be used for several runs, so SetXZip has to
 * replace what the run before left in it.
 */
#include "tests/program/settings/pagehost.h"

#include "platform/dialogs/dialogrunner.h"
#include "platform/zip/zipengine.h"
#include "program/settings/frmsfx.h"
#include "program/settings/zipoptions.h"
#include "program/store/runstate.h"
#include "program/ui/animatedrects.h"
#include "tests/testmain/testanimatedrects.h"
#include "tests/testmain/testdialogrunner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A host named like one of the program's windows with the file-name box and a Zip page.
class ZipHost : public QWidget
{
public:
    // The object names matter: what the page does with the file name depends on the window's name.
    explicit ZipHost(const QString &name)
    {
        setObjectName(name);
        txtFileName = new QLineEdit(this);
        txtFileName->setObjectName(QStringLiteral("txtFileName"));
        page = new ZipOptions(this);
    }
    QLineEdit *txtFileName;
    ZipOptions *page;
};

// Answers the self-extractor dialog: applies change to it, then presses OK. The
// opening animation is recorded, not drawn.
void answerSfx(const std::function<void(frmSfx &)> &change)
{
    // Both handlers stay installed after this function returns, because the dialog opens later,
    // when the button is clicked. For the same reason change is copied into the handler. The
    // calling test removes them.
    TestAnimatedRects::setHandler([](QWidget *, const QRect &, const QRect &) {});
    TestDialogRunner::setHandler([change](QDialog &dialog) {
        // The cast to a reference throws if another kind of dialog arrives, so a wrong dialog
        // cannot pass unnoticed.
        auto &sfx = dynamic_cast<frmSfx &>(dialog);
        change(sfx);
        // Returning Accepted would not run what the dialog has tied to its OK button, so the
        // button is clicked first.
        sfx.cmdOK->click();
        return int(QDialog::Accepted);
    });
}

// Returns the tool's exit code after waiting at most 30 seconds. Standard error is merged into
// standard output, so the text shown with a failed check holds both.
int runZipTool(const QString &program, const QStringList &arguments, QString *output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return process.exitCode();
}

TEST(ZipOptions, FreshPageAndMissingSectionDiffer)
{
    ZipOptions page;
    EXPECT_EQ(page.CompLevel(), 1);
    EXPECT_EQ(child<QComboBox>(&page, "cmbCompLevel")->currentText(), "Normal");
    // CompLevel is the position in this box and the item data is the strength: the fresh page's
    // level 1 means 6, and level 0 means 9.
    const QList<int> data = {9, 6, 1, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(child<QComboBox>(&page, "cmbCompLevel")->itemData(i).toInt(), data[i]);
    EXPECT_FALSE(child<QCheckBox>(&page, "chkSkipIfExisting")->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(&page, "txtSplitSize")->isEnabled());

    // A file without the section does not give the state of a fresh page: the level goes from 1 to
    // 0.
    ConfigFile config("[Other]\nA=1\n");
    page.LoadSettings(config.path());
    EXPECT_EQ(page.CompLevel(), 0);
    EXPECT_EQ(page.SplitSize(), "0");
    frmSfx &sfx = page.Sfx();
    EXPECT_FALSE(sfx.MakeSfx());
    EXPECT_FALSE(sfx.cmbSelfBinModule->isEnabled());
    EXPECT_EQ(sfx.cmbSelfBinModule->currentText(), "32-bit Self-Extractor");
    EXPECT_EQ(sfx.txtSWindowTitle->text(), "Pendrel Self Extracting File ");
    EXPECT_EQ(sfx.txtIntro->toPlainText(), "This program will extract some files onto your machine. ");
    ZipEngine engine;
    // Values as an earlier run would leave them. With no self-extractor chosen, the module has to
    // become empty again.
    engine.setSelfExtractorModule("/old.bin");
    engine.setSplitPieceSize(65536);
    page.SetXZip(engine);
    EXPECT_EQ(engine.SelfExtractorModule(), "");
    EXPECT_EQ(engine.CompressionStrength(), 9);
    // A run without splitting is never split at an earlier run's size.
    EXPECT_EQ(engine.SplitPieceSize(), 0);
}

TEST(ZipOptions, GrowSwitchClearsSkipRulesButLoadKeepsThem)
{
    Recorder recorder;
    ZipHost host("frmMain");
    ZipOptions &page = *host.page;
    page.setGrowExisting(1);
    page.setSkipIfExisting(1);
    page.setSkipIfOlderDate(1);
    const int marks = recorder.marks;
    page.setGrowExisting(1);
    EXPECT_EQ(recorder.marks, marks) << "same value runs nothing";
    // Switching growth off clears the skip rules. Switching it on again enables their boxes but
    // does not bring the old values back.
    page.setGrowExisting(0);
    EXPECT_EQ(page.SkipIfExisting() + page.SkipIfOlderDate(), 0);
    EXPECT_FALSE(child<QGroupBox>(&page, "fraSkipping")->isEnabled());
    page.setGrowExisting(1);
    EXPECT_TRUE(child<QCheckBox>(&page, "chkSkipIfOlderVersion")->isEnabled());
    EXPECT_EQ(page.SkipIfExisting(), 0);

    // Holds a pair that the setters would not leave standing, a skip rule with growth off, and
    // three values that the page does not know or accept.
    ConfigFile config("[ZipOptions]\nGrowExisting=0\nSkipIfExisting=1\nCompLevel=7\nSplitting=70000\n"
                      "SfxBinaryModule=64-bit thing\n");
    page.LoadSettings(config.path());
    EXPECT_EQ(page.SkipIfExisting(), 1);
    EXPECT_FALSE(child<QCheckBox>(&page, "chkSkipIfExisting")->isEnabled());
    EXPECT_EQ(page.CompLevel(), 0) << "a level outside 0-3 loads as missing";
    EXPECT_EQ(page.Splitting(), 0) << "beyond 16 bits loads as missing";
    // An unknown module name still turns the self-extractor on and falls back to the 32-bit entry,
    // whose file is ModuleFile(1).
    EXPECT_TRUE(page.Sfx().MakeSfx());
    EXPECT_EQ(page.Sfx().cmbSelfBinModule->currentText(), "32-bit Self-Extractor");
    ZipEngine engine;
    page.SetXZip(engine);
    // The rule reaches the engine although its box is disabled.
    EXPECT_TRUE(engine.SkipWhenInArchive());
    EXPECT_EQ(engine.SelfExtractorModule(), frmSfx::ModuleFile(1));
}

TEST(ZipOptions, SplitSizesValidateAndConvert)
{
    struct Case
    {
        const char *size;
        bool fails;
        qint64 bytes;
    };
    // Sizes are in units of 1024 bytes: 1.5 gives 1536, and 4194304 gives 4294967296, one more
    // than 32 bits can hold, hence the qint64. "0" is refused, while "00" and "0.0" pass and give
    // 0 bytes.
    const Case cases[] = {{"", true, 0},      {"0", true, 0},      {"00", false, 0},     {"0.0", false, 0},
                          {"1", false, 1024}, {"1.5", false, 1536}, {"abc", true, 0},     {"-5", true, 0},
                          {"64", false, 65536}, {"4194304", false, 4294967296LL}};
    Recorder recorder;
    PageHost frame("frmMain");
    auto *page = new ZipOptions(&frame);
    page->setSplitting(1);
    for (const Case &c : cases) {
        page->setSplitSize(QString::fromLatin1(c.size));
        // True means that the size was refused. With both arguments false the page stays quiet, so
        // this loop adds nothing to the messages and calls compared below.
        EXPECT_EQ(page->Validate(false, false), c.fails) << c.size;
        if (!c.fails) {
            ZipEngine engine;
            page->SetXZip(engine);
            EXPECT_EQ(engine.SplitPieceSize(), c.bytes) << c.size;
        }
    }
    page->setSplitSize("0");
    // With both arguments true the refusal is also shown: one message, the tab with index 3 and
    // one call of ShowOptions(2).
    EXPECT_TRUE(page->Validate(true, true));
    EXPECT_EQ(recorder.messages, QStringList({"You must specify Size for the split files!"}));
    EXPECT_EQ(frame.SSTab1->currentIndex(), 3);
    EXPECT_EQ(frame.calls, QStringList({"ShowOptions(2)"}));
    // With splitting off the size is not looked at, so even an empty one passes.
    page->setSplitting(0);
    page->setSplitSize("");
    EXPECT_FALSE(page->Validate(false, false));
}

// A split size typed below the smallest piece the zip writes is said where it is typed, as
// it is entered (Return, or the focus leaving the box): the pieces are written at that
// size. A size the page refuses, or one at the least or above, says nothing here.
TEST(ZipOptions, ASplitSizeBelowTheSmallestPieceIsSaidAsItIsEntered)
{
    const QString said = "Pieces are never smaller than 64 kbytes: the zip file will be split into pieces of 64 kbytes.";
    // 63.9 and 64 lie on either side of the limit: fractions count, and the smallest size itself
    // passes without a message.
    const struct
    {
        const char *typed;
        bool says;
    } cases[] = {{"10", true}, {"63.9", true}, {"0.5", true}, {"64", false}, {"100", false},
                 {"0", false}, {"abc", false}, {"", false}};
    PageHost frame("frmMain");
    auto *page = new ZipOptions(&frame);
    page->setSplitting(1);
    // A widget in a hidden window does not get the keyboard focus, so the window is shown before
    // anything is typed.
    frame.show();
    auto *box = child<QLineEdit>(page, "txtSplitSize");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // A new Recorder for each size, so that a message about the size before is not counted.
        // The comparison also fails if the message comes twice for one entry.
        Recorder recorder;
        box->setFocus();
        // The old text is deleted by key, as a user would do it, so the empty size is entered by
        // hand too and not set from code.
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(recorder.messages, c.says ? QStringList{said} : QStringList());
    }
    // Read from a configuration, a small size is the user's own, said when he typed it.
    Recorder recorder;
    ConfigFile file("[ZipOptions]\nSplitting=1\nSplitSize=10\n");
    page->LoadSettings(file.path());
    EXPECT_EQ(page->SplitSize(), "10");
    EXPECT_TRUE(recorder.messages.isEmpty());
}

TEST(ZipOptions, SavedSectionReadByConfigParserAndReloaded)
{
    Recorder recorder;
    ZipHost host("frmMain");
    ZipOptions &page = *host.page;
    page.setGrowExisting(1);
    page.setSkipIfNotExisting(1);
    page.setCompLevel(2);
    page.setSplitting(1);
    // An empty size is saved as it is but loads back as "0", which the second page shows below.
    page.setSplitSize("");
    frmSfx &sfx = page.Sfx();
    sfx.InitializeForm();
    sfx.chkMakeSfx->setChecked(true);
    sfx.cmbSelfBinModule->setCurrentIndex(0);
    // The line break is saved as "||", which keeps the text on one line of the section, and
    // becomes a line break again on loading.
    sfx.txtIntro->setPlainText("First line\nSecond line");
    sfx.txtDefaultFolder->setText("/tmp/out");
    ConfigFile config;
    const QString saved = config.folder() + "/saved.zvb";
    // The default title ends in a space, which is missing here because configparser strips the
    // values it reads.
    EXPECT_EQ(savedByConfigParser([&](IniFile &d) { page.SaveSettings(d); }, "ZipOptions", saved),
              QStringList({"GrowExisting=1", "CompLevel=2", "Splitting=1", "SplitSize=", "SkipIfExisting=0",
                           "SkipIfNotExisting=1", "SkipIfOlderDate=0", "SkipIfOlderVersion=0",
                           "SfxBinaryModule=16-bit Self-Extractor", "SWindowTitle=Pendrel Self Extracting File",
                           "Intro=First line||Second line", "Success=Files successfully extracted.",
                           "DefaultFolder=/tmp/out", "Readme=", "Icon="}));

    // A second window loads the saved file, so the values checked from here on come from the file
    // and not from the first page.
    ZipHost other("frmMain");
    other.page->LoadSettings(saved);
    frmSfx &back = other.page->Sfx();
    EXPECT_EQ(back.txtIntro->toPlainText(), "First line\nSecond line");
    // Loading selects an entry and must not add one: there are still two, and index 0 is the
    // 16-bit module that was saved.
    EXPECT_EQ(back.cmbSelfBinModule->count(), 2);
    EXPECT_EQ(back.cmbSelfBinModule->currentIndex(), 0);
    EXPECT_EQ(other.page->SplitSize(), "0");
    EXPECT_EQ(other.page->SkipIfNotExisting(), 1);
    ZipEngine engine;
    other.page->SetXZip(engine);
    EXPECT_EQ(engine.SelfExtractorModule(), frmSfx::ModuleFile(0));
    EXPECT_TRUE(engine.SelfExtractorModule().endsWith("/Bin/Xcdsfx16.bin"));
    EXPECT_EQ(engine.SelfExtractorMessage(3), "First line\nSecond line");

    // Unticked: the module key goes, the texts stay.
    back.chkMakeSfx->setChecked(false);
    // Saved into an empty document, so a key found there was written just now. Leaving the module
    // key out is how the unticked state is stored: a section without it loads with MakeSfx()
    // false.
    IniFile document;
    other.page->SaveSettings(document);
    EXPECT_FALSE(document.contains("ZipOptions", "SfxBinaryModule"));
    EXPECT_EQ(document.value("ZipOptions", "DefaultFolder"), "/tmp/out");
}

TEST(ZipOptions, ExtensionRuleTableThroughTheSfxButton)
{
    struct Case
    {
        const char *name;
        const char *ticked;
        const char *clear;
    };
    // Ticked calls for .exe and clear for .zip. An extension that already fits is kept in its own
    // case, as with backup.ZIP, and only the last one is replaced, so backup.zip.exe becomes
    // backup.zip.zip. An empty name stays empty.
    const Case cases[] = {{"backup", "backup.exe", "backup.zip"},
                          {"backup.ZIP", "backup.exe", "backup.ZIP"},
                          {"backup.exe", "backup.exe", "backup.zip"},
                          {"backup.zip.exe", "backup.zip.exe", "backup.zip.zip"},
                          {"", "", ""}};
    Recorder recorder;
    ZipHost host("frmMain");
    // The same button on the template window's page must leave the file name as it is.
    ZipHost editor("frmTemplate");
    for (const Case &c : cases) {
        for (bool tick : {true, false}) {
            EXPECT_EQ(frmSfx::WithArchiveExtension(c.name, tick), tick ? c.ticked : c.clear) << c.name;
            answerSfx([tick](frmSfx &sfx) { sfx.chkMakeSfx->setChecked(tick); });
            host.txtFileName->setText(c.name);
            // Reset before each click, so that every round starts from an unchanged configuration.
            RunState::ConfigChanged = false;
            const int marks = recorder.marks;
            child<QPushButton>(host.page, "cmdSFX")->click();
            EXPECT_EQ(host.txtFileName->text(), tick ? c.ticked : c.clear) << c.name << tick;
            EXPECT_GT(recorder.marks, marks);
            editor.txtFileName->setText(c.name);
            child<QPushButton>(editor.page, "cmdSFX")->click();
            EXPECT_EQ(editor.txtFileName->text(), c.name);
        }
    }
    // The handlers would otherwise stay in place for the tests that follow.
    TestDialogRunner::setHandler({});
    TestAnimatedRects::setHandler({});
}

TEST(ZipOptions, EachPageKeepsItsOwnSelfExtractor)
{
    ZipHost main("frmMain");
    ConfigFile config("[ZipOptions]\nSfxBinaryModule=32-bit Self-Extractor\nSWindowTitle=Main title\n");
    main.page->LoadSettings(config.path());
    {
        // The second page loads a section without a module and is destroyed at the end of this
        // block. If the pages shared one self-extractor, the main page would afterwards have no
        // module, or the wizard's title.
        ZipHost wizard("frmWizard");
        ConfigFile other("[ZipOptions]\nSWindowTitle=Wizard title\n");
        wizard.page->LoadSettings(other.path());
        EXPECT_FALSE(wizard.page->Sfx().MakeSfx());
    }
    ZipEngine engine;
    main.page->SetXZip(engine);
    EXPECT_EQ(engine.SelfExtractorModule(), frmSfx::ModuleFile(1));
    EXPECT_EQ(engine.SelfExtractorString(1), "Main title");
}

// Must show: one engine, two runs; and the main window's self-extractor surviving the
// wizard's page.
TEST(ZipOptions, OneEngineTwoRunsAndSelfExtractorAfterWizard)
{
    if (runZipTool("7z", {"i"}) != 0 || runZipTool("unzip", {"-v"}) != 0)
        GTEST_SKIP() << "7z or unzip missing";
    QTemporaryDir dir;
    const QString tree = dir.filePath("tree");
    QDir().mkpath(tree + "/sub");
    for (int i = 0; i < 4; ++i) {
        QFile file(tree + QStringLiteral("/sub/f%1.bin").arg(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray data;
        // The pattern repeats every 251 bytes, and i * 31 shifts its start, so the four files
        // differ from one another.
        for (int k = 0; k < 40000; ++k)
            data.append(char((k * 7919 + i * 31) % 251));
        file.write(data);
    }
    ZipHost main("frmMain");
    // Level 3 is the last entry of the box, with strength 0, so the data is not made smaller. Four
    // files of 40000 bytes are 160000 bytes, more than two pieces of 64 * 1024 = 65536, so this
    // run has to split.
    ConfigFile split("[ZipOptions]\nSplitting=1\nSplitSize=64\nCompLevel=3\n");
    ConfigFile plain("[ZipOptions]\nSplitting=0\nSplitSize=64\nCompLevel=3\n");
    ZipEngine engine;
    engine.setRecurseSubfolders(true);
    engine.setStorePaths(true);
    // All archives are made by the same engine; what differs from run to run comes from the page
    // through SetXZip, which must be called before this. A result of 0 means success.
    auto zipTo = [&](const QString &archive) {
        engine.AddFileSpec(tree);
        engine.setArchivePath(archive);
        return engine.StartZip();
    };
    main.page->LoadSettings(split.path());
    main.page->SetXZip(engine);
    ASSERT_EQ(zipTo(dir.filePath("one.zip")), 0);
    // A .z01 file beside the archive is the first piece of a split zip.
    EXPECT_TRUE(QFile::exists(dir.filePath("one.z01")));
    // The size is still 64 but splitting is off, so the piece size of the first run must not carry
    // over to the second.
    main.page->LoadSettings(plain.path());
    main.page->SetXZip(engine);
    ASSERT_EQ(zipTo(dir.filePath("two.zip")), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("two.z01")));
    EXPECT_EQ(runZipTool("unzip", {"-tq", dir.filePath("two.zip")}), 0);
    EXPECT_EQ(runZipTool("7z", {"t", dir.filePath("two.zip")}), 0);

    // Self-extractor ticked on the main window's page; a wizard page loads another file
    // and goes; the main window's next run still makes its self-extractor.
    ConfigFile sfxConfig("[ZipOptions]\nSfxBinaryModule=32-bit Self-Extractor\nSWindowTitle=Nightly set\n");
    main.page->LoadSettings(sfxConfig.path());
    {
        ZipHost wizard("frmWizard");
        wizard.page->LoadSettings(plain.path());
    }
    // The main page is not loaded again after the wizard's page has gone, so its self-extractor
    // settings must still be its own.
    main.page->SetXZip(engine);
    const QString exe = dir.filePath("three.exe");
    ASSERT_EQ(zipTo(exe), 0);
    // The program made here must also be readable as an archive.
    EXPECT_EQ(runZipTool("7z", {"t", exe}), 0);
    QFile program(exe);
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    // The title from the configuration has to stand in the finished program as plain bytes.
    EXPECT_TRUE(program.readAll().contains("Nightly set"));
    const QString target = dir.filePath("x");
    QString output;
    // Starts the program that was just made and lets it unpack itself into a folder of its own.
    EXPECT_EQ(runZipTool(exe, {"--target", target}, &output), 0) << output.toStdString();
    // The archive stores the full path of each file, so the copies lie under target followed by
    // the whole path of tree. diff -r returns 0 when both trees have the same files with the same
    // content.
    EXPECT_EQ(runZipTool("diff", {"-r", tree, target + tree}, &output), 0) << output.toStdString();
}

} // namespace
