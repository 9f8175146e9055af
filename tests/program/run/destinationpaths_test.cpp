/*
 * Checks where a backup is put, and the path, number and temporary-file helpers around it. The
 * folder rule is tried first on settings filled in by hand, then through its two other inputs: the
 * controls of a window and the keys of a configuration file. The folder tests share a fixture that
 * fixes the clock, so dated folder names can be compared as plain text. The temporary-file tests
 * change TMPDIR for the whole process and set it again before they end.
 */
#include "program/run/destinationpaths.h"

#include "platform/clock/clock.h"
#include "platform/ole/componenterror.h"
#include "tests/testmain/testclock.h"
#include "tests/testmain/testenvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

using DestinationRule::Use;

// 7 March 2026, as the clock of every test here.
class DestinationPaths : public ::testing::Test
{
protected:
    // Day and month differ, so the expected 03-07-2026 also proves that the month comes first.
    void SetUp() override { TestClock::setFixed(QDateTime(QDate(2026, 3, 7), QTime(10, 0))); }
    // The clock source outlives a test, so the fixed date is taken away again for the tests that
    // follow in the same binary.
    void TearDown() override { TestClock::setSource({}); }
};

// A window carrying the destination controls of the To panel.
class DestinationHost : public QWidget
{
public:
    // BuildTxtFullPath is handed just the window and cannot know the members of this local class,
    // so the controls must be its children and carry these object names.
    DestinationHost()
    {
        txtDest = add<QLineEdit>("txtDest");
        chkCustom = add<QCheckBox>("chkCustom");
        txtCusDir = add<QLineEdit>("txtCusDir");
        chkDated = add<QCheckBox>("chkDated");
        optAnd = add<QRadioButton>("optAnd");
        optOr = add<QRadioButton>("optOr");
        cmbSep = add<QComboBox>("cmbSep");
        // The box is not editable, so setCurrentText selects nothing for a text missing from this
        // list. "None" is current at first.
        cmbSep->addItems({"None", "-", "Space"});
        txtFullPath = add<QLineEdit>("txtFullPath");
        add<QLineEdit>("txtFileName");
    }

    // The window is the parent and deletes the control, so the returned pointer is valid as long
    // as the host lives.
    template <class Control>
    Control *add(const char *name)
    {
        auto *control = new Control(this);
        control->setObjectName(QString::fromLatin1(name));
        return control;
    }

    QLineEdit *txtDest, *txtCusDir, *txtFullPath;
    QCheckBox *chkCustom, *chkDated;
    QRadioButton *optAnd, *optOr;
    QComboBox *cmbSep;
};

TEST_F(DestinationPaths, DatedFolderNameBySeparator)
{
    // The match is exact: "space" in small letters, an empty text and the unknown "Dash" all give
    // the digits without a separator, as "None" does.
    const QList<std::pair<QString, QString>> cases{
        {"-", "03-07-2026"}, {"Space", "03 07 2026"}, {"None", "03072026"},
        {"space", "03072026"}, {"", "03072026"},      {"Dash", "03072026"}};
    for (const auto &[separator, expected] : cases)
        EXPECT_EQ(modCommon::GetDateFormat(separator), expected) << separator.toStdString();
}

TEST_F(DestinationPaths, SubfolderRuleInItsThreeVersions)
{
    // Columns: dated, And, Or, then the preview, the configuration list and the run.
    struct Case
    {
        bool dated, andChosen, orChosen;
        const char *preview, *list, *run;
    };
    // The three uses part in two rows. Undated with Or, the preview drops the custom name while
    // the list and the run keep it. Dated with neither And nor Or, the run alone adds the date
    // below the name.
    const Case cases[] = {
        {false, true, false, "/b/Weekly", "/b/Weekly", "/b/Weekly"},
        {false, false, false, "/b/Weekly", "/b/Weekly", "/b/Weekly"},
        {false, false, true, "/b/", "/b/Weekly", "/b/Weekly"},
        {true, true, false, "/b/Weekly/03-07-2026", "/b/Weekly/03-07-2026", "/b/Weekly/03-07-2026"},
        {true, false, true, "/b/03-07-2026", "/b/03-07-2026", "/b/03-07-2026"},
        {true, false, false, "/b/Weekly", "/b/Weekly", "/b/Weekly/03-07-2026"},
    };
    for (const Case &c : cases) {
        DestinationRule::Settings settings;
        settings.baseDir = "/b";
        settings.custom = true;
        settings.customName = "Weekly";
        settings.separator = "-";
        settings.dated = c.dated;
        settings.andChosen = c.andChosen;
        settings.orChosen = c.orChosen;
        const std::string row = std::to_string(c.dated) + std::to_string(c.andChosen) + std::to_string(c.orChosen);
        EXPECT_EQ(DestinationRule::folder(settings, Use::Preview), c.preview) << row;
        EXPECT_EQ(DestinationRule::folder(settings, Use::ConfigurationList), c.list) << row;
        EXPECT_EQ(DestinationRule::folder(settings, Use::Run), c.run) << row;

        // Without a custom folder the date is ignored too, even in the dated rows, and the base
        // folder gains a closing slash.
        settings.custom = false;
        for (Use use : {Use::Preview, Use::ConfigurationList, Use::Run})
            EXPECT_EQ(DestinationRule::folder(settings, use), "/b/") << row;
    }
}

TEST_F(DestinationPaths, PreviewFollowsTheControls)
{
    DestinationHost host;
    // Rebuilds the text on each call, since nothing here connects the controls to it.
    const auto preview = [&host] {
        modCommon::BuildTxtFullPath(&host);
        return host.txtFullPath->text();
    };
    // A lone "/" is not doubled, whereas "/mnt/Backups" gets a slash at its end.
    host.txtDest->setText("/");
    EXPECT_EQ(preview(), "/");
    host.txtDest->setText("/mnt/Backups");
    EXPECT_EQ(preview(), "/mnt/Backups/");

    host.chkCustom->setChecked(true);
    host.txtCusDir->setText("Weekly");
    EXPECT_EQ(preview(), "/mnt/Backups/Weekly");
    host.chkDated->setChecked(true);
    host.optAnd->setChecked(true);
    host.cmbSep->setCurrentText("-");
    EXPECT_EQ(preview(), "/mnt/Backups/Weekly/03-07-2026");

    // Radio buttons of one parent exclude each other, so this also unchecks optAnd.
    host.optOr->setChecked(true);
    host.cmbSep->setCurrentText("Space");
    EXPECT_EQ(preview(), "/mnt/Backups/03 07 2026");
    host.chkDated->setChecked(false);
    EXPECT_EQ(preview(), "/mnt/Backups/");

    host.chkDated->setChecked(true);
    // An empty base folder empties the preview, although the custom and dated boxes are still
    // checked.
    host.txtDest->clear();
    EXPECT_EQ(preview(), "");
}

TEST_F(DestinationPaths, ConfigurationListReadsTheStoredKeys)
{
    const QString path = TestEnvironment::root() + "/List.ZVB";
    // Truncating keeps keys of the previous case out of the next. The body continues the
    // [Destination] section, and the file is closed on return, before it is read.
    const auto write = [&path](const QString &body) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(("[Destination]\nBaseDir=/b\nCustomName=Weekly\nDateSeperator=-\n" + body).toUtf8());
    };
    const auto listed = [&path] {
        return DestinationRule::folder(DestinationRule::Settings::fromConfigurationFile(path), Use::ConfigurationList);
    };
    // Or counts as chosen for any stored value but "False", a missing key included.
    write("CustomDir=1\nDatedDirectories=1\n");
    EXPECT_EQ(listed(), "/b/03-07-2026");
    write("CustomDir=1\nDatedDirectories=1\nAnd=True\nOr=False\n");
    EXPECT_EQ(listed(), "/b/Weekly/03-07-2026");
    // The flags are stored in different forms: "True" chooses And, but does not switch dating on,
    // which takes "1".
    write("CustomDir=1\nDatedDirectories=True\nAnd=True\nOr=False\n");
    EXPECT_EQ(listed(), "/b/Weekly");
    // CustomDir likewise is not switched on by "True", so the result is the bare base folder and
    // the date goes unused.
    write("CustomDir=True\nDatedDirectories=1\nAnd=True\nOr=False\n");
    EXPECT_EQ(listed(), "/b/");
}

TEST(ReturnFileName, TextAfterTheLastSeparator)
{
    EXPECT_EQ(modCommon::ReturnFileName("/a/b.zip"), "b.zip");
    // A name without any separator gives an empty text, not the name itself.
    EXPECT_EQ(modCommon::ReturnFileName("b.zip"), "");
    EXPECT_EQ(modCommon::ReturnFileName("/a/"), "");
    EXPECT_EQ(modCommon::ReturnFileName(""), "");
}

TEST(GetDoubleFromTwoLongs, HalvesAreUnsigned)
{
    // The high half comes first. A low half of -1 counts as 4294967295, and a high half of 1 adds
    // 4294967296.
    EXPECT_EQ(modCommon::GetDoubleFromTwoLongs(0, -1), 4294967295.0);
    EXPECT_EQ(modCommon::GetDoubleFromTwoLongs(1, 0), 4294967296.0);
    EXPECT_EQ(modCommon::GetDoubleFromTwoLongs(0, 5), 5.0);
    EXPECT_EQ(modCommon::GetDoubleFromTwoLongs(2, 3), 2 * 4294967296.0 + 3);
    EXPECT_EQ(modCommon::GetDoubleFromTwoLongs(INT32_MIN, 0), 9223372036854775808.0);
    // A double cannot hold this value exactly; sum and literal both round to 2 to the power of 64,
    // so they compare equal.
    EXPECT_EQ(modCommon::GetDoubleFromTwoLongs(-1, -1), 18446744073709551615.0);
}

TEST(TemporaryFiles, NewEmptyFileInTheTemporaryFolder)
{
    const QByteArray before = qgetenv("TMPDIR");
    const QString temporary = TestEnvironment::root() + "/tmp";
    // The folder must exist before TMPDIR names it, or GetTempPath would fall back to /tmp.
    QDir().mkpath(temporary);
    qputenv("TMPDIR", temporary.toUtf8());
    EXPECT_EQ(modCommon::GetTempPath(), temporary + "/");

    const QString first = modCommon::pGetTempFileName("ANIMATION");
    // Both prefixes shorten to "ANI", so the two names can differ in their random part alone.
    const QString second = modCommon::pGetTempFileName("ANI");
    EXPECT_NE(first, second);
    for (const QString &path : {first, second}) {
        const QFileInfo info(path);
        EXPECT_TRUE(info.exists());
        EXPECT_EQ(info.size(), 0);
        EXPECT_EQ(info.absolutePath(), temporary);
        // Three letters of the prefix, six random characters, the ".tmp" suffix.
        EXPECT_TRUE(info.fileName().startsWith("ANI"));
        EXPECT_EQ(info.fileName().size(), 3 + 6 + 4);
        EXPECT_TRUE(info.fileName().endsWith(".tmp"));
        QFile::remove(path);
    }
    qputenv("TMPDIR", before);
}

TEST(TemporaryFiles, FolderThatCannotHoldFiles)
{
    // The later tests of the binary need the temporary folder back.
    const QByteArray before = qgetenv("TMPDIR");
    // A TMPDIR naming no folder falls back to /tmp.
    qputenv("TMPDIR", (TestEnvironment::root() + "/missing/folder").toUtf8());
    EXPECT_EQ(modCommon::GetTempPath(), "/tmp/");

    // A TMPDIR naming a file gives a folder no file can be made in: an unexpected error.
    const QString notAFolder = TestEnvironment::root() + "/plain-file";
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    qputenv("TMPDIR", notAFolder.toUtf8());
    EXPECT_THROW(modCommon::pGetTempFileName("ANI"), ComponentError);
    qputenv("TMPDIR", before);
}

} // namespace
