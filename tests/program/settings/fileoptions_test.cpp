/*
 * Drives the file-options page through its setters and child widgets and compares what it shows,
 * saves and hands to the engine with exact values. The helpers reach widgets by object name, so a
 * test clicks the page's own buttons and reads its lists back as plain strings. Load tests write
 * configuration text, call LoadSettings and then check properties, rows and enabled states; save
 * tests follow the opposite path through SaveSettings. Where one page, engine or counter serves a
 * whole test, the steps build on each other and their order matters.
 */
#include "tests/program/settings/pagehost.h"

#include "platform/zip/zipengine.h"
#include "program/settings/fileoptions.h"
#include "program/store/runstate.h"

#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Returns the rows in order and keeps empty ones, so a test can tell {"*.doc", "", "*.xls"} from a
// list that lost its gap.
QStringList items(const QWidget *page, const char *list)
{
    QStringList result;
    auto *widget = child<QListWidget>(page, list);
    for (int i = 0; i < widget->count(); ++i)
        result << widget->item(i)->text();
    return result;
}

// Replaces the whole text of the box, then clicks. The slots connected to the button run before
// click() returns, so the caller can check the page at once. Qt ignores click() on a disabled
// button, so tests turn the matching switch on first.
void type(const QWidget *page, const char *box, const QString &text, const char *button)
{
    child<QLineEdit>(page, box)->setText(text);
    child<QToolButton>(page, button)->click();
}

// The keys stand in a different order from the one the page saves, and IncludeFolderListText is
// absent, so the text checks both lookup by key and the handling of a key that is not there.
const QString Handwritten = QStringLiteral("[Destination]\n"
                                           "FileName=x.zip\n"
                                           "[FileOptions]\n"
                                           "ExcludeFolderListText=*/tmp/*|*/cache/*\n"
                                           "IncludeList=1\n"
                                           "ExcludeListText=*.tmp|*.bak\n"
                                           "SkipOpenFiles=1\n"
                                           "IncludeListText=*.doc||*.xls\n"
                                           "ExcludeList=1\n"
                                           "ResetArchived=0\n"
                                           "IncludeVolumeName=1\n");

TEST(FileOptions, HandWrittenSectionLoadsAndSavesInItsOrder)
{
    Recorder recorder;
    PageHost host("frmMain");
    FileOptions &page = *host.file;
    QSignalSpy changed(&page, &FileOptions::IncludeListChanged);
    ConfigFile config(Handwritten);
    // The flag is shared state: it is raised just for the load, which then leaves the mark count
    // at 0, and lowered before later code can run under it.
    RunState::OverrideChanged = true;
    page.LoadSettings(config.path());
    RunState::OverrideChanged = false;
    EXPECT_EQ(recorder.marks, 0);
    // A load may send the signal more than once; only its being sent matters here.
    EXPECT_GE(changed.count(), 1);

    EXPECT_EQ(page.SkipOpenFiles(), 1);
    EXPECT_EQ(page.ResetArchived(), 0);
    EXPECT_EQ(page.IncludeVolumeName(), 1);
    EXPECT_EQ(page.IncludeList(), 1);
    EXPECT_EQ(page.ExcludeList(), 1);
    // The two bars in "*.doc||*.xls" enclose an empty entry, which gets a row of its own.
    EXPECT_EQ(items(&page, "lstIncludeList"), QStringList({"*.doc", "", "*.xls"}));
    EXPECT_TRUE(items(&page, "lstIncludeFolderList").isEmpty());
    EXPECT_EQ(items(&page, "lstExcludeFolderList"), QStringList({"*/tmp/*", "*/cache/*"}));
    EXPECT_TRUE(child<QWidget>(&page, "lstIncludeList")->isEnabled());
    EXPECT_TRUE(child<QWidget>(&page, "txtFolderToExclude")->isEnabled());

    // The page saves in its own fixed order. SkipOpenFiles comes first although it stood fourth in
    // the loaded section, and the include folder list, which had no key, is written with an empty
    // value.
    EXPECT_EQ(savedByConfigParser([&](IniFile &d) { page.SaveSettings(d); }, "FileOptions",
                                  config.folder() + "/saved.zvb"),
              QStringList({"SkipOpenFiles=1", "ResetArchived=0", "IncludeVolumeName=1", "IncludeList=1",
                           "IncludeListText=*.doc||*.xls", "IncludeFolderListText=", "ExcludeList=1",
                           "ExcludeListText=*.tmp|*.bak", "ExcludeFolderListText=*/tmp/*|*/cache/*"}));
}

// Two cases that are easy to confuse: a path with no file to read leaves the page as it was, while
// a readable file without the section resets it.
TEST(FileOptions, MissingSectionClearsAndMissingFileKeeps)
{
    PageHost host("frmWizard");
    FileOptions &page = *host.file;
    ConfigFile config(Handwritten);
    page.LoadSettings(config.path());

    page.LoadSettings(config.missing());
    page.LoadSettings(config.folder()); // a folder is no configuration file
    EXPECT_EQ(page.IncludeList(), 1);
    EXPECT_EQ(page.ExcludeListText(), "*.tmp|*.bak");

    // The page still holds the first load's values here, so the zeros and empty lists below show a
    // real reset and not a page that was never filled.
    config.write("[Other]\nA=1\n");
    page.LoadSettings(config.path());
    // An unknown property name would read as 0 as well, so these names must stay equal to the
    // page's declared ones.
    for (const char *flag : {"SkipOpenFiles", "ResetArchived", "IncludeVolumeName", "IncludeList", "ExcludeList"})
        EXPECT_EQ(page.property(flag).toInt(), 0) << flag;
    for (const char *list : {"lstIncludeList", "lstIncludeFolderList", "lstExcludeList", "lstExcludeFolderList"})
        EXPECT_TRUE(items(&page, list).isEmpty()) << list;
    EXPECT_FALSE(child<QWidget>(&page, "fraInclude")->isEnabled());
    EXPECT_FALSE(child<QWidget>(&page, "lstExcludeFolderList")->isEnabled());
}

TEST(FileOptions, ListsSplitAndJoinAtTheSeparator)
{
    // The stored text goes in, entries is what both the split and the list box must show, and
    // saved is what the property gives back.
    struct Case
    {
        QString stored;
        QStringList entries;
        QString saved;
    };
    // Read the saved column as a join that writes a bar only once there is some text before it.
    // For "|a" the empty first entry leaves nothing, so "a" follows without a bar; for "a|" the
    // text is already "a", so the bar is kept; "||" stays empty through its three entries.
    const Case cases[] = {
        {"", {}, ""},
        {"*.tmp", {"*.tmp"}, "*.tmp"},
        {"a||b", {"a", "", "b"}, "a||b"},
        {"a|", {"a", ""}, "a|"},
        {"|a", {"", "a"}, "a"}, // an empty first entry leaves no trace
        {"||", {"", "", ""}, ""},
    };
    FileOptions page;
    for (const Case &c : cases) {
        EXPECT_EQ(FileOptions::splitList(c.stored), c.entries) << c.stored.toStdString();
        // One page serves every row, so the setter has to replace the previous row's entries, not
        // add to them.
        page.setExcludeListText(c.stored);
        EXPECT_EQ(items(&page, "lstExcludeList"), c.entries);
        EXPECT_EQ(page.ExcludeListText(), c.saved) << c.stored.toStdString();
    }
}

TEST(FileOptions, LongListsSurviveLoadAndSave)
{
    QStringList patterns;
    // One pattern has 21 characters, so n of them joined by bars make 22n - 1. Thirteen give 285,
    // fourteen give 307, and the loop stops there.
    for (int i = 0; patterns.join(u'|').size() < 300; ++i)
        patterns << QStringLiteral("*/project-%1/build/*").arg(i, 3, 10, QLatin1Char('0'));
    const QString list = patterns.join(u'|');
    ASSERT_GE(list.size(), 300);
    // Both lists receive the same text; one is checked through its text property, the other row by
    // row.
    ConfigFile config("[FileOptions]\nExcludeList=1\nExcludeListText=" + list + "\nExcludeFolderListText=" + list
                      + "\n");
    FileOptions page;
    page.LoadSettings(config.path());
    EXPECT_EQ(page.ExcludeListText(), list);
    EXPECT_EQ(items(&page, "lstExcludeFolderList"), patterns);
    IniFile saved;
    page.SaveSettings(saved);
    EXPECT_EQ(saved.value("FileOptions", "ExcludeListText"), list);
    EXPECT_EQ(saved.value("FileOptions", "ExcludeFolderListText"), list);
}

TEST(FileOptions, SetXZipWritesLocksAndTheSwitchedOnMasks)
{
    FileOptions page;
    page.setExcludeListText("*.tmp|*.bak");
    page.setIncludeListText("*.doc");
    ZipEngine engine;

    // Both lists hold text, but their switches are off, so no mask is written.
    page.SetXZip(engine);
    EXPECT_TRUE(engine.TakeLockedFiles());
    EXPECT_EQ(engine.ExcludeFileMasks(), "");
    EXPECT_EQ(engine.IncludeFileMasks(), "");

    page.setExcludeList(1);
    // The switch is inverted on its way: SkipOpenFiles 1 becomes TakeLockedFiles false.
    page.setSkipOpenFiles(1);
    page.SetXZip(engine);
    EXPECT_FALSE(engine.TakeLockedFiles());
    EXPECT_EQ(engine.ExcludeFileMasks(), "*.tmp|*.bak");
    EXPECT_EQ(engine.IncludeFileMasks(), "");

    // Appended to what the engine holds; the folder lists never reach it.
    engine.setExcludeFileMasks("*.o");
    engine.setIncludeFileMasks("");
    page.setIncludeList(1);
    type(&page, "txtFolderToInclude", "*/docs/*", "cmdAddIncludeFolder");
    page.SetXZip(engine);
    // "*.o" was in the engine first, so the page's text follows it after a bar. The include mask
    // was empty and gets no leading bar.
    EXPECT_EQ(engine.ExcludeFileMasks(), "*.o|*.tmp|*.bak");
    EXPECT_EQ(engine.IncludeFileMasks(), "*.doc");

    // A list that is switched on but empty adds nothing. The engine's mask is emptied first
    // because SetXZip appends to it.
    page.setIncludeListText("");
    engine.setIncludeFileMasks("");
    page.SetXZip(engine);
    EXPECT_EQ(engine.IncludeFileMasks(), "");
}

TEST(FileOptions, ButtonsAddSplitRemoveTellAndMark)
{
    Recorder recorder;
    PageHost host("frmMain");
    FileOptions &page = *host.file;
    QSignalSpy changed(&page, &FileOptions::IncludeListChanged);
    page.setIncludeList(1);
    page.setExcludeList(1);
    // Only the include switch sends the signal, while both switches mark: one signal, two marks.
    // The counters run on through the test, so each later number depends on the steps before it.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(recorder.marks, 2);

    // A typed "|" gives separate entries, empty parts dropped, kept exactly otherwise.
    type(&page, "txtFileToInclude", " *.Doc||*.xls|", "cmdAddInclude");
    // " *.Doc||*.xls|" splits into four parts, two of them empty and dropped. The leading space
    // and the capital D stay.
    EXPECT_EQ(items(&page, "lstIncludeList"), QStringList({" *.Doc", "*.xls"}));
    EXPECT_EQ(child<QLineEdit>(&page, "txtFileToInclude")->text(), "");
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(recorder.marks, 3);

    // An empty box adds nothing but still tells and marks.
    type(&page, "txtFileToInclude", "", "cmdAddInclude");
    type(&page, "txtFileToExclude", "", "cmdAddExclude");
    EXPECT_EQ(items(&page, "lstIncludeList").size(), 2);
    EXPECT_TRUE(items(&page, "lstExcludeList").isEmpty());
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(recorder.marks, 5);

    // Removing with nothing selected: the include side tells and marks, the exclude side does nothing.
    type(&page, "txtFileToExclude", "*.tmp", "cmdAddExclude");
    // Taken after the exclude pattern was added, since adding marks too; the checks below count
    // from here.
    const int marks = recorder.marks;
    child<QToolButton>(&page, "cmdRemoveInclude")->click();
    EXPECT_EQ(changed.count(), 4);
    child<QToolButton>(&page, "cmdRemoveExclude")->click();
    EXPECT_EQ(recorder.marks, marks + 1);
    EXPECT_EQ(items(&page, "lstExcludeList"), QStringList({"*.tmp"}));

    // Gives the remove button a current row to work on, which it lacked in the step above.
    child<QListWidget>(&page, "lstExcludeList")->setCurrentRow(0);
    child<QToolButton>(&page, "cmdRemoveExclude")->click();
    EXPECT_TRUE(items(&page, "lstExcludeList").isEmpty());
    EXPECT_EQ(recorder.marks, marks + 2);

    // The texts set through the properties neither tell nor mark.
    page.setIncludeListText("*.a");
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(recorder.marks, marks + 2);

    // Three flags, each set twice, add three marks and not six: from marks + 2 to marks + 5.
    for (const char *flag : {"SkipOpenFiles", "ResetArchived", "IncludeVolumeName"}) {
        page.setProperty(flag, 1);
        page.setProperty(flag, 1); // no change, no mark
    }
    EXPECT_EQ(recorder.marks, marks + 5);
}

TEST(FileOptions, FolderPatternsAnswerForTheWholeLowerCasedName)
{
    FileOptions page;
    page.setExcludeList(1);
    EXPECT_FALSE(page.IsIncluded("/home/ann/a.txt"));
    EXPECT_FALSE(page.IsExcluded("/home/ann/a.txt"));
    // The pattern has a capital T and the paths differ in case, yet both match. The star also runs
    // across a slash, as in /TEMP/sub/Report.TXT.
    type(&page, "txtFolderToExclude", "/Temp/*", "cmdAddFolderExclude");
    EXPECT_TRUE(page.IsExcluded("/temp/Report.TXT"));
    EXPECT_TRUE(page.IsExcluded("/TEMP/sub/Report.TXT"));
    EXPECT_FALSE(page.IsIncluded("/temp/Report.TXT"));

    // The switches are the caller's to test: the answers do not look at them.
    FileOptions whole;
    whole.setIncludeList(1);
    whole.setExcludeList(1);
    type(&whole, "txtFolderToExclude", "/temp", "cmdAddFolderExclude");
    // Without a star the pattern must equal the complete name, so "/temp" matches itself but not a
    // file below it.
    EXPECT_FALSE(whole.IsExcluded("/temp/Report.TXT"));

    whole.setExcludeList(0);
    EXPECT_TRUE(whole.IsExcluded("/temp"));
    // A reversed range that matches nothing here. It is added first to show that it does not keep
    // the next pattern from being tried.
    type(&whole, "txtFolderToInclude", "[z-a]*", "cmdAddIncludeFolder");
    // Each # takes one digit: 2024-07 matches, while the x in 2024-x7 fails at the first one.
    type(&whole, "txtFolderToInclude", "*/2024-##/*", "cmdAddIncludeFolder");
    EXPECT_TRUE(whole.IsIncluded("/photos/2024-07/a.jpg"));
    EXPECT_FALSE(whole.IsIncluded("/photos/2024-x7/a.jpg"));
    // The run reads the answer by name.
    bool answer = false;
    // invokeMethod looks the method up by its text name and argument types at run time, so a
    // rename or a changed signature would compile and fail only here.
    EXPECT_TRUE(QMetaObject::invokeMethod(&whole, "IsIncluded", Q_RETURN_ARG(bool, answer),
                                          Q_ARG(QString, "/photos/2024-07/b.jpg")));
    EXPECT_TRUE(answer);
}

} // namespace
