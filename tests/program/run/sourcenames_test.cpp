// Sources named with blanks at their ends or with a line break, from the window's tree to
// the configuration file, back into the window, into the archive (by the window's run and
// by the built program's scheduled run) and out of it again: each is the name given, never
// a twin that the name would be without its blanks or cut at its line break.
#include "platform/clock/clock.h"
#include "platform/controls/commandframe.h"
#include "platform/controls/folderview.h"
#include "platform/desktop/keyring.h"
#include "platform/profile/inifile.h"
#include "platform/system/nativename.h"
#include "program/mainwindow/frmmain.h"
#include "program/schedule/configurationlist.h"
#include "program/store/configurationpasswords.h"
#include "program/store/modprofile.h"
#include "program/store/namedcontrols.h"
#include "program/store/openbackup.h"
#include "program/store/runstate.h"
#include "program/ui/listview.h"
#include "tests/program/run/childprogram.h"
#include "tests/program/run/namedfolders.h"
#include "tests/program/run/runwindow.h"
#include "tests/testmain/memorykeyring.h"
#include "tests/testmain/testclock.h"
#include "tests/testmain/testkeyring.h"

#include <QAction>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

using namespace NamedFolders;

class SourceNamesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings("Pendrel", "Pendrel").clear();
        QDir(ConfigurationList::folder()).removeRecursively();
        QDir().mkpath(ConfigurationList::folder());
        RunState::LastConfig = 0;
        TestKeyring::install(std::make_unique<MemoryKeyring>());
        TestClock::setFixed(QDateTime(QDate(2026, 3, 7), QTime(22, 0, 5)));
    }
    void TearDown() override
    {
        TestClock::setSource({});
        TestKeyring::install(nullptr);
        RunState::EditingBackup = RunState::ConfigChanged = false;
        RunState::LastConfig = 0;
        modProfile::ZVBFile.clear();
        QDir(ConfigurationList::folder()).removeRecursively();
        QSettings("Pendrel", "Pendrel").clear();
    }

    FolderView &tree() { return NamedControls::require<FolderView>(run.window, "dirSource"); }

    // The rows of the window's source list.
    QStringList rows()
    {
        const QWidget &list = NamedControls::require(run.window, "lstSource");
        QStringList texts;
        for (int row = 0; row < NamedControls::itemCount(list); ++row)
            texts << NamedControls::itemText(list, row);
        return texts;
    }

    // Ticks the sources below root in the window's tree, as a user's ticks reach it.
    void tickSources(const QString &root)
    {
        FolderView &folders = tree();
        folders.TreeView()->expand(folders.nodeOf(root));
        for (const QString &source : paths(root)) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return folders.nodeOf(source).isValid(); }, ChildProgram::GuardMilliseconds)) << source.toStdString();
            folders.TreeView()->model()->setData(folders.nodeOf(source), Qt::Checked, Qt::CheckStateRole);
        }
    }

    // The window's pages saved by the window as a listed configuration, its row selected.
    QString save(const QString &name)
    {
        const QString path = ConfigurationList::folder() + '/' + name + ".ZVB";
        RunFiles::write(path, "[Backup]\r\nStatus=OK\r\n");
        MessageRecorder recorder;
        EXPECT_TRUE(modProfile::SaveChanges(run.window, path, false));
        EXPECT_EQ(recorder.boxes, QStringList());
        RunState::EditingBackup = RunState::ConfigChanged = false;
        run.window->ZVBFileList(false);
        EXPECT_TRUE(run.selectConfiguration(name));
        return path;
    }

    void command(const char *key) { run.window->DSXP->Commands(QLatin1String(key))->trigger(); }

    // The values of the Entries keys as the file holds them, and as Python's configparser
    // reads them.
    static QStringList storedEntries(const QString &path, bool byPython = false)
    {
        QStringList values;
        const IniFile file = IniFile::load(path);
        for (int key = 1; file.contains("Entries", QString::number(key)); ++key)
            values << (byPython ? RunFiles::stored(path, "Entries", QString::number(key))
                                : file.value("Entries", QString::number(key)));
        return values;
    }

    QTemporaryDir m_dir;
    RunWindow run;
};

// Each name ticked in the tree is the list's row as it is; saved, it is stored in a form
// that every reader of the file gives back whole (a file URI of its bytes where the name
// ends in a blank or holds a line break); opened again,
// it is the row and the tick once more; run, the archive holds exactly those names, which
// restore byte for byte. A file whose values an older version or a hand wrote with blanks
// around them reads as it always did.
TEST_F(SourceNamesTest, TickedSourcesAreSavedOpenedAndBackedUpAsNamed)
{
    const QString root = QDir(m_dir.path()).canonicalPath() + "/sources";
    make(root);
    const QString dest = m_dir.filePath("dest");
    QDir().mkpath(dest);
    tickSources(root);
    ASSERT_EQ(rows(), paths(root));

    run.setDestination(dest, "Names.zip");
    const QString path = save("Names");
    const QStringList stored = storedEntries(path);
    ASSERT_EQ(stored.size(), qsizetype(folders().size()));
    for (int key = 0; key < stored.size(); ++key) {
        SCOPED_TRACE(stored[key].toStdString());
        EXPECT_EQ(NativeName::fromStorable(stored[key]), paths(root)[key]);
    }
    EXPECT_EQ(storedEntries(path, true), stored);

    // Opened for editing: the rows come back from the tree's ticks.
    NamedControls::clearItems(NamedControls::require(run.window, "lstSource"));
    command("miFProperties");
    ASSERT_TRUE(RunState::EditingBackup);
    EXPECT_EQ(rows(), paths(root));
    for (const QString &source : paths(root))
        EXPECT_EQ(tree().nodeOf(source).data(Qt::CheckStateRole).toInt(), Qt::Checked) << source.toStdString();
    RunState::ConfigChanged = false;
    modFunctions::CloseBackup();

    MessageRecorder recorder;
    command("miBRun");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.window->RunOpen(); }, ChildProgram::GuardMilliseconds));
    EXPECT_EQ(recorder.boxes, QStringList{"Operation completed successfully."});
    EXPECT_EQ(NamedFolders::archivedFiles(dest + "/Names.zip"), NamedFolders::expectedFiles(root));
    expectRestored(dest + "/Names.zip", m_dir.filePath("restored"), root);

    // Values stored with blanks around them read without those blanks, as before.
    struct Stored
    {
        QString line;
        QString read;
    };
    const Stored old[] = {
        {"1=" + root + "/space ", root + "/space"},
        {"1=  " + root + "/space\t", root + "/space"},
        {"1=\"" + root + "/space \"", root + "/space "},
    };
    for (const Stored &value : old) {
        SCOPED_TRACE(value.line.toStdString());
        RunFiles::write(path, ("[Backup]\nStatus=OK\n[Entries]\n" + value.line + '\n').toUtf8());
        modProfile::Initialize(run.window, path, false, false);
        EXPECT_EQ(rows(), QStringList{value.read});
    }
}

// The built program, scheduled, reads the sources the window saved (its lines copied into
// the program's own configuration) and backs up the named folders, never their twins; the
// archive restores them byte for byte.
TEST_F(SourceNamesTest, TheBuiltProgramBacksUpTheSourcesTheWindowSaved)
{
    ChildProgram child;
    if (const QString why = child.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString root = child.folder("sources");
    make(root);
    child.handOver(root);
    tickSources(root);
    run.setDestination(m_dir.filePath("unused"), "Names.zip");
    const QStringList stored = storedEntries(save("Names"));
    ASSERT_EQ(stored.size(), qsizetype(folders().size()));

    const QString dest = child.folder("dest");
    child.writeScheduled("Names", stored, dest, "Names.zip", 1, 0);
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.runToEnd("Names"));
    EXPECT_EQ(child.stored("Names", "Backup", "Status"), "OK");
    EXPECT_TRUE(ChildOutput::logHas(child.applicationLog(), "Operation completed successfully."))
        << child.applicationLog().join('\n').toStdString();
    EXPECT_EQ(NamedFolders::archivedFiles(dest + "/Names.zip"), NamedFolders::expectedFiles(root));
    expectRestored(dest + "/Names.zip", m_dir.filePath("restored"), root);
}

} // namespace
