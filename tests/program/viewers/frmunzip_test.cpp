/*
 * Runs frmUnzip through scripted steps and checks what ends up in the engine, in the
 * LastExtractDir setting and in the message boxes. A test selects rows in the list, then calls
 * restore(), which queues the step and opens the dialog; the step clicks and types while
 * ShowForm() is still running, and the test looks at the results once it has returned. A step must
 * be queued before the action that opens its dialog, also for dialogs opened from inside another
 * step. Engine, list and script live for one test, so several openings in a test share them, while
 * the setting outlives the test and is deleted in SetUp().
 */
#include "dialogscript.h"
#include "settingskey.h"
#include "tests/testmain/qtprinters.h"

#include "platform/zip/zipengine.h"
#include "program/store/folderbrowse.h"
#include "program/store/modregistry.h"
#include "program/ui/listview.h"
#include "program/viewers/frmfilters.h"
#include "program/viewers/frmunzip.h"
#include "program/viewers/modzipmanager.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

QString lastExtractDir()
{
    // The default tells a value that is absent from one stored as empty text, which would
    // otherwise both read as "".
    return modRegistry::GetSettingString(modRegistry::HKEY_CURRENT_USER, SettingsKey, "LastExtractDir", "(missing)");
}

// A viewer of our own: the list of entries (name, folder in the column "Path") and the
// engine the dialog works on.
class RestoreHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The setting would carry over from an earlier test and fill the folder box, breaking the
        // tests that expect it to open empty.
        modRegistry::DeleteSettingString(modRegistry::HKEY_CURRENT_USER, SettingsKey, "LastExtractDir");
        for (int i = 0; i < 12; ++i)
            list->addColumn(QStringLiteral("column %1").arg(i));
        // Tests select several rows at once, such as 0 and 2; single selection would drop the
        // first when the second is set.
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        addRow("root.txt", "");
        addRow("a.txt", "docs");
        addRow("b.log", "docs/sub");
    }

    // The rows stand for the entries at places 2, 4 and 6 (folders between).
    void addRow(const QString &name, const QString &folder)
    {
        QStringList cells(11);
        cells[8] = folder;
        // Taken before the row is added, so the first row gets 2 * (0 + 1) = 2. Places differ from
        // row numbers, so a mix-up of the two shows in the result.
        const quint64 place = 2 * quint64(list->rowCount() + 1);
        list->addItem(name, cells)->setData(0, modZipManager::EntryIndexRole, place);
    }

    void select(const QList<int> &rows)
    {
        // Clearing first makes the selection exactly the given rows; an empty list leaves nothing
        // selected. Rows must exist (0 to 2), as the item is used without a null check.
        list->setAllSelected(false);
        for (int row : rows)
            list->topLevelItem(row)->setSelected(true);
    }

    // Opens a fresh dialog, lets step act on it, and deletes (unloads) it.
    bool restore(std::function<void(frmUnzip &)> step, QStringList *statuses = nullptr)
    {
        script.then<frmUnzip>(std::move(step));
        // The dialog has a parent and is also held by the unique_ptr. Deleting it here takes it
        // off the viewer's children, so it is not deleted twice.
        auto dialog = std::make_unique<frmUnzip>(&viewer);
        QObject::connect(dialog.get(), &frmUnzip::UpdateStatus, &viewer,
                         [statuses](const QString &text) {
                             // Without a list from the caller the status texts are dropped.
                             if (statuses)
                                 *statuses << text;
                         });
        return dialog->ShowForm(engine, *list);
    }

    QWidget viewer;
    // Owned by the viewer through Qt's parent link, so it needs no delete; viewer must stay
    // declared above it.
    ListView *list = new ListView(&viewer);
    ZipEngine engine;
    DialogScript script;
};

TEST_F(RestoreHost, ChoiceOfFilesFollowsTheViewersSelection)
{
    const struct
    {
        QList<int> selected;
        // Index into optSelected: 0 takes the selected rows, 1 all files, 2 the typed masks. With
        // no row or all three rows selected the dialog starts on 1; with one or two of the three
        // it starts on 0. Option 0 is disabled just for the empty selection.
        int chosen;
        bool selectedEnabled;
    } cases[] = {{{}, 1, false}, {{0, 1, 2}, 1, true}, {{1}, 0, true}, {{0, 2}, 0, true}};
    for (const auto &c : cases) {
        select(c.selected);
        restore([&](frmUnzip &dialog) {
            EXPECT_EQ(dialog.windowTitle(), "Unzip files");
            EXPECT_TRUE(dialog.optSelected[c.chosen]->isChecked()) << c.selected.size();
            EXPECT_EQ(dialog.optSelected[0]->isEnabled(), c.selectedEnabled) << c.selected.size();
            EXPECT_FALSE(dialog.optSelected[2]->isChecked());
            EXPECT_EQ(dialog.txtFilesToProcess->toPlainText(), "*.*");
            dialog.cmdCancel->click();
        });
    }
}

TEST_F(RestoreHost, RestoreWritesTheChosenEntriesAndSettingsIntoTheEngine)
{
    // These leftovers differ from what the dialog will write, so a value that was not replaced
    // would be noticed.
    engine.AddFileSpec("left/over/from-an-open.txt");
    engine.setRecurseSubfolders(false);
    engine.setUseStoredPaths(false);
    engine.setArchivePassword("old secret");
    select({0, 2});
    QStringList statuses;
    EXPECT_TRUE(restore(
        [](frmUnzip &dialog) {
            // Checked although the engine says false: this box does not follow the engine at
            // opening, while the paths box and the password below do.
            EXPECT_TRUE(dialog.chkProcessSubFolders->isChecked());
            EXPECT_FALSE(dialog.chkPreservePaths->isChecked());
            EXPECT_EQ(dialog.txtDefaultPassword->text(), "old secret");
            EXPECT_EQ(dialog.txtDefaultPassword->echoMode(), QLineEdit::Password);
            EXPECT_EQ(dialog.txtExtractDirectory->text(), "");
            dialog.txtExtractDirectory->setText("/tmp/restore here");
            // Two of the four skip boxes are set and two left alone, so a box wired to the wrong
            // engine setting fails a check below.
            dialog.chkSkipIfExisting->setChecked(true);
            dialog.chkSkipIfOlderVersion->setChecked(true);
            dialog.chkPreservePaths->setChecked(true);
            dialog.txtDefaultPassword->setText("s3cret \"x\"");
            dialog.cmdExtract->click();
            EXPECT_EQ(dialog.Tag(), "1");
        },
        &statuses));
    EXPECT_TRUE(engine.IncludeMasks().isEmpty());
    // Rows 0 and 2 arrive as their stored places 2 and 6, and no mask is added for them.
    EXPECT_EQ(engine.EntryIndexes(), (QList<quint64>{2, 6}));
    EXPECT_EQ(engine.ExtractFolder(), "/tmp/restore here");
    EXPECT_TRUE(engine.RecurseSubfolders());
    EXPECT_TRUE(engine.UseStoredPaths());
    EXPECT_TRUE(engine.SkipExisting());
    EXPECT_FALSE(engine.SkipNotExisting());
    EXPECT_FALSE(engine.SkipOlderDate());
    EXPECT_TRUE(engine.SkipOlderVersion());
    EXPECT_EQ(engine.ArchivePassword(), "s3cret \"x\"");
    // The status line hears only the file list being built; the password goes nowhere else.
    EXPECT_EQ(statuses, QStringList{"Building FileList..."});
    EXPECT_EQ(lastExtractDir(), "/tmp/restore here");
    EXPECT_FALSE(QString(modRegistry::GetSettingString(modRegistry::HKEY_CURRENT_USER, SettingsKey, "LastExtractDir"))
                     .contains("s3cret"));

    // The next opening on the same engine shows what this restore wrote.
    restore([](frmUnzip &dialog) {
        // The folder comes back by way of LastExtractDir, not from the engine's own folder.
        EXPECT_EQ(dialog.txtExtractDirectory->text(), "/tmp/restore here");
        EXPECT_TRUE(dialog.chkSkipIfExisting->isChecked());
        EXPECT_TRUE(dialog.chkSkipIfOlderVersion->isChecked());
        EXPECT_FALSE(dialog.chkSkipIfNotExisting->isChecked());
        EXPECT_TRUE(dialog.chkPreservePaths->isChecked());
        EXPECT_EQ(dialog.txtDefaultPassword->text(), "s3cret \"x\"");
        dialog.cmdCancel->click();
    });
}

TEST_F(RestoreHost, MasksOfTheFilesChoiceReachTheEngine)
{
    const struct
    {
        const char *masks;
        const char *specs;
    } cases[] = {
        {"*.txt", "*.txt"},
        {"  *.txt \n\n docs/*.log\r\n", "*.txt\r\ndocs/*.log"},
        {"*.*", "*"},
        {"*", "*"},
        {"report.*\n*.*", "report.*\r\n*"},
    };
    select({1});
    for (const auto &c : cases) {
        // Put in again each round, to show that the masks replace the engine's list instead of
        // adding to it.
        engine.AddFileSpec("left-over.txt");
        EXPECT_TRUE(restore([&](frmUnzip &dialog) {
            dialog.txtExtractDirectory->setText("/tmp/x");
            // With one row selected the dialog opens on option 0, so the step has to switch to the
            // masks.
            dialog.optSelected[2]->setChecked(true);
            dialog.txtFilesToProcess->setPlainText(QString::fromLatin1(c.masks));
            dialog.chkProcessSubFolders->setChecked(false);
            dialog.cmdExtract->click();
        }));
        EXPECT_EQ(engine.IncludeMasks(), QString::fromLatin1(c.specs)) << c.masks;
        EXPECT_FALSE(engine.RecurseSubfolders());
    }
    // "&All Files" hands over nothing: every entry.
    EXPECT_TRUE(restore([](frmUnzip &dialog) {
        // No folder is typed here: the box is filled with "/tmp/x", remembered from the rounds
        // above. With an empty box Extract would be refused.
        dialog.optSelected[1]->setChecked(true);
        dialog.cmdExtract->click();
    }));
    EXPECT_EQ(engine.IncludeMasks(), "");
}

TEST_F(RestoreHost, RestoreRefusesAnEmptyFolderOrNoMasksAndWritesNothing)
{
    // This does not fill the folder box, which starts from the deleted setting and is therefore
    // empty at the first click.
    engine.setExtractFolder("/earlier");
    EXPECT_FALSE(restore([&](frmUnzip &dialog) {
        dialog.cmdExtract->click();
        // A refusal leaves the dialog open with its tag at "0", so the same step can go on to the
        // second case and must close the dialog itself.
        EXPECT_EQ(dialog.Tag(), "0");
        dialog.txtExtractDirectory->setText("/tmp/y");
        dialog.optSelected[2]->setChecked(true);
        dialog.txtFilesToProcess->clear();
        dialog.cmdExtract->click();
        EXPECT_EQ(dialog.Tag(), "0");
        dialog.cmdCancel->click();
    }));
    // Fatal on purpose, since the lines below index both boxes.
    ASSERT_EQ(script.boxes.size(), 2);
    EXPECT_EQ(script.boxes[0].text, "Select the folder where to restore files to");
    EXPECT_EQ(script.boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(script.boxes[1].text, "No files to process");
    EXPECT_EQ(script.boxes[1].icon, QMessageBox::Warning);
    for (const auto &box : script.boxes) {
        EXPECT_EQ(box.buttons, QMessageBox::Ok);
        EXPECT_EQ(box.owner, "frmUnzip");
    }
    EXPECT_EQ(engine.ExtractFolder(), "/earlier");
    // Closing remembers the folder as it stood.
    EXPECT_EQ(lastExtractDir(), "/tmp/y");
}

TEST_F(RestoreHost, FirstOpeningShowsNoFolderAndCloseWritesTheEmptyText)
{
    EXPECT_EQ(lastExtractDir(), "(missing)");
    EXPECT_FALSE(restore([](frmUnzip &dialog) {
        EXPECT_EQ(dialog.txtExtractDirectory->text(), "");
        dialog.close();
    }));
    // Empty text instead of "(missing)" proves that closing wrote the value, even with nothing
    // entered.
    EXPECT_EQ(lastExtractDir(), "");
}

TEST_F(RestoreHost, FolderPickerReplacesTheFolderAndACancelLeavesIt)
{
    QTemporaryDir dir;
    const QString chosen = dir.path();
    restore([&](frmUnzip &dialog) {
        // A typed text makes a cancel that leaves the box alone differ from one that clears it.
        dialog.txtExtractDirectory->setText("/typed/before");
        // Queued before the click on Browse, because that click returns only after the picker has
        // closed; the check right after it relies on this.
        script.then<FolderBrowseDialog>([](FolderBrowseDialog &picker) {
            EXPECT_EQ(picker.findChild<QLabel *>("lblInstruction")->text(),
                      "Select the folder that is to be used for the restored file(s)");
            picker.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
        });
        dialog.cmdBrowse->click();
        EXPECT_EQ(dialog.txtExtractDirectory->text(), "/typed/before");
        script.then<FolderBrowseDialog>([&](FolderBrowseDialog &picker) {
            EXPECT_EQ(picker.parentWidget(), &dialog);
            picker.SetSelection(chosen);
            picker.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        });
        dialog.cmdBrowse->click();
        EXPECT_EQ(dialog.txtExtractDirectory->text(), chosen);
        dialog.cmdCancel->click();
    });
    EXPECT_EQ(script.unscripted, 0);
}

TEST_F(RestoreHost, EachFiltersPressOpensAFreshFilterDialogOnTheEngine)
{
    engine.setMinFileBytes(2048);
    // Used for counting the openings. The filter dialogs are gone by the end, so these pointers
    // must not be dereferenced.
    QList<QObject *> seen;
    EXPECT_FALSE(restore([&](frmUnzip &dialog) {
        script.then<frmFilters>([&](frmFilters &filters) {
            seen << &filters;
            // The box shows units of 1024 bytes: 2048 / 1024 = 2.
            EXPECT_EQ(filters.txtMinSizeToProcess->text(), "2");
            filters.txtMinSizeToProcess->setText("12");
            filters.cmdOK->click();
        });
        dialog.cmdFilters->click();
        script.then<frmFilters>([&](frmFilters &filters) {
            seen << &filters;
            // The second dialog is a new one, so the 12 accepted in the first must have reached it
            // through the engine.
            EXPECT_EQ(filters.txtMinSizeToProcess->text(), "12");
            filters.cmdCancel->click();
        });
        dialog.cmdFilters->click();
        // Each filter dialog is already deleted when its click returns, not kept as a child until
        // frmUnzip closes.
        EXPECT_TRUE(dialog.findChildren<frmFilters *>().isEmpty());
        dialog.cmdCancel->click();
    }));
    EXPECT_EQ(seen.size(), 2);
    // The filters served that dialog only: closed, it takes them off the engine.
    EXPECT_EQ(engine.MinFileBytes(), 0);
}

} // namespace
