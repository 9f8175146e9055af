#pragma once

#include "dialogscript.h"
#include "entryrows.h"
#include "tests/platform/zip/ziptesttools.h"

#include "platform/zip/zipengine.h"
#include "program/ui/listview.h"
#include "program/viewers/frmlist.h"
#include "program/viewers/frmresults.h"
#include "program/viewers/frmunzip.h"

#include <QAction>
#include <QDir>
#include <QTest>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A tree with one name a file, so that a restore without stored paths keeps every file.
inline void writeTree(const QString &root)
{
    using namespace ZipTestTools;
    writeFile(root + "/a.txt", sampleText(300, 1));
    writeFile(root + "/b.bin", noise(20000, 2));
    writeFile(root + "/empty.dat", {});
    writeFile(root + "/.hidden.txt", sampleText(20, 3));
    writeFile(root + "/docs/c.txt", sampleText(50, 4));
    writeFile(root + "/docs/d.log", sampleText(80, 5));
    writeFile(root + "/docs/sub/e.txt", noise(13000, 6));
}

// The files below a folder, by their paths relative to it, sorted.
inline QStringList pathsBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// The relative paths `find` prints for a folder and its tests.
inline QStringList found(const QString &folder, const QStringList &tests)
{
    const ZipTestTools::Run run = ZipTestTools::run("find", QStringList{".", "-type", "f"} + tests, folder);
    QStringList files;
    for (const QString &line : run.output.split(u'\n', Qt::SkipEmptyParts))
        files << line.mid(2);
    files.sort();
    return files;
}

inline QStringList lines(const frmResults &window)
{
    QStringList result;
    for (int row = 0; row < window.txtResults->rowCount(); ++row)
        result << window.txtResults->topLevelItem(row)->text(0);
    return result;
}

// The archive viewer with an archive open, its dialogs answered by a script.
class ViewerOperations : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath("src");
        src = dir.filePath("src");
    }

    void open(const QString &archive)
    {
        viewer->xZip->setArchivePath(archive);
        viewer->UpdateZipContentsList();
        ASSERT_EQ(viewer->lblStatus->text(), archive + " opened.");
    }

    // Selects the rows of these entries (folder/name), nothing else.
    void select(const QStringList &entries)
    {
        viewer->lstMain->setAllSelected(false);
        for (int row = 0; row < viewer->lstMain->rowCount(); ++row)
            if (entries.contains(EntryRows::entry(*viewer->lstMain, row)))
                EntryRows::select(*viewer->lstMain, row);
        ASSERT_EQ(viewer->lstMain->selectedCount(), entries.size());
    }

    // The next results window: its lines are kept, then it is closed.
    void keepResults()
    {
        script.then<frmResults>([this](frmResults &window) {
            results = lines(window);
            window.cmdOK->click();
        });
    }

    // Restores through the dialog into folder; adjust sets the dialog's controls.
    void restore(const QString &folder, std::function<void(frmUnzip &)> adjust = {})
    {
        script.then<frmUnzip>([folder, adjust](frmUnzip &dialog) {
            dialog.txtExtractDirectory->setText(folder);
            if (adjust)
                adjust(dialog);
            dialog.cmdExtract->click();
        });
        keepResults();
        viewer->DSXP_CommandClick("miARestore"); // the Actions menu's Restore
    }

    // A command of the viewer's menus and toolbar, as a click on it runs it.
    void command(const char *key)
    {
        QAction *action = viewer->findChild<QAction *>(QLatin1String(key));
        ASSERT_TRUE(action) << key;
        action->trigger();
    }

    // A click on the row (from 0) of the shown viewer's list, with the keys held.
    void clickRow(int row, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        ListedEntriesView &list = *viewer->lstMain;
        QTest::mouseClick(list.viewport(), Qt::LeftButton, keys, EntryRows::shown(list, row).center());
    }

    void restoreEveryEntry(const QString &maker, const QStringList &command, const QString &password = {});

    QTemporaryDir dir;
    QString src;
    DialogScript script;
    std::unique_ptr<frmList> viewer = std::make_unique<frmList>();
    QStringList results;
};

