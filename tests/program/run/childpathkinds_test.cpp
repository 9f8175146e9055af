// Scheduled runs of the built program, in a child process, whose paths change kind or
// meet: a Refresh after a file became a folder, a folder a file and a link to another
// disk a folder, and back, holds what a new backup holds (and the file deleted since),
// run after run; sources that are a folder and a link inside it store the link's path
// once, as the folder the user ticked. unzip, 7-Zip and the engine give the files back.
#include "platform/zip/zipengine.h"
#include "platform/zip/zipresult.h"
#include "tests/platform/zip/ziptesttools.h"
#include "tests/program/run/childprogram.h"
#include "tests/program/run/runwindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <unistd.h>

namespace {

using ChildOutput::archiveEntries;
using ChildOutput::logHas;

void makeLink(const QString &target, const QString &path)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0) << path.toStdString();
}

// The archive restored into `folder` by unzip, 7-Zip and the engine, each below its own
// folder there; what each gave of the source (stored under its full path), by tool.
QMap<QString, QMap<QString, QByteArray>> restoredSources(const QString &archive, const QString &folder, const QString &source)
{
    QMap<QString, QMap<QString, QByteArray>> restored;
    RunFiles::tool("unzip", {"-qo", archive, "-d", folder + "/unzip"}); // never waits for an answer
    RunFiles::tool("7z", {"x", "-y", "-o" + folder + "/7z", archive});
    ZipEngine engine;
    engine.setArchivePath(archive);
    engine.setExtractFolder(folder + "/engine");
    engine.StartUnzip();
    for (const char *tool : {"unzip", "7z", "engine"})
        restored.insert(tool, ZipTestTools::treeOf(folder + '/' + tool + source));
    // 7-Zip makes an absolute link lead into the folder it extracts to.
    const QByteArray sevenZipFront = "-> " + QFile::encodeName(folder + "/7z");
    for (QByteArray &value : restored["7z"])
        if (value.startsWith(sevenZipFront + '/'))
            value.remove(3, sevenZipFront.size() - 3);
    return restored;
}

class ChildPathKindsTest : public ChildProgramTest
{
};

TEST_F(ChildPathKindsTest, ARefreshAfterPathsChangedKindRestoresWhatANewBackupWould)
{
    const QString source = child.folder("source");
    const QString disk = child.folder("disk");
    RunFiles::write(disk + "/photos/far.jpg", "on the other disk\n");
    RunFiles::write(source + "/x", "x was a file\n");
    RunFiles::write(source + "/y/a.txt", "y was a folder\n");
    RunFiles::write(source + "/y/sub/b.txt", "deeper in y\n");
    makeLink(disk + "/photos", source + "/z");
    RunFiles::write(source + "/gone.txt", "deleted after the first run\n");
    RunFiles::write(source + "/same.txt", "unchanged\n");
    child.handOver(source);
    child.handOver(disk);
    const QString dest = child.folder("dest");
    child.writeScheduled("Kinds", {source}, dest, "Kinds.zip", 2, 0);
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.runToEnd("Kinds"));
    ASSERT_EQ(child.stored("Kinds", "Backup", "Status"), "OK");

    // Each refresh after the first run: how the paths change before it, and what the
    // archive then holds (what a new backup holds, and the files deleted since, which
    // Refresh keeps; a deleted file below a path that is no folder any more gives way).
    struct Refresh
    {
        std::function<void()> change;
        QStringList entries;
    };
    const QList<Refresh> refreshes{
        // The file became a folder, the folder a file, the link to the other disk a
        // folder (the photos moved back); one file was deleted.
        {[&] {
             QFile::remove(source + "/x");
             RunFiles::write(source + "/x/inner.txt", "x is a folder now\n");
             QDir(source + "/y").removeRecursively();
             RunFiles::write(source + "/y", "y is a file now\n");
             QFile::remove(source + "/z");
             RunFiles::write(source + "/z/photo.jpg", "the photos are back\n");
             QFile::remove(source + "/gone.txt");
         },
         {"", "gone.txt", "same.txt", "x/", "x/inner.txt", "y", "z/", "z/photo.jpg"}},
        // And back: the folder a file, the file a folder, the folder a link again.
        {[&] {
             QDir(source + "/x").removeRecursively();
             RunFiles::write(source + "/x", "x is a file again\n");
             QFile::remove(source + "/y");
             RunFiles::write(source + "/y/c.txt", "y is a folder again\n");
             QDir(source + "/z").removeRecursively();
             makeLink(disk + "/photos", source + "/z");
         },
         {"", "gone.txt", "same.txt", "x", "y/", "y/c.txt", "z"}},
    };
    const QString archive = dest + "/Kinds.zip";
    for (int run = 0; run < refreshes.size(); ++run) {
        SCOPED_TRACE("refresh " + std::to_string(run + 1));
        refreshes[run].change();
        child.handOver(source);
        child.makeDue("Kinds");
        ASSERT_TRUE(child.start());
        ASSERT_TRUE(child.runToEnd("Kinds"));
        EXPECT_EQ(child.stored("Kinds", "Backup", "Status"), "OK");

        EXPECT_EQ(archiveEntries(archive, source), refreshes[run].entries);
        EXPECT_EQ(RunFiles::tool("unzip", {"-tq", archive}), 0);
        QMap<QString, QByteArray> expected = ZipTestTools::treeOf(source);
        expected.insert("gone.txt", "deleted after the first run\n");
        const auto restored = restoredSources(archive, child.folder("restored" + QString::number(run)), source);
        for (auto it = restored.begin(); it != restored.end(); ++it)
            EXPECT_EQ(it.value(), expected) << it.key().toStdString();
    }
}

TEST_F(ChildPathKindsTest, AFolderAndALinkInsideItTickedAsSourcesStoreTheLinksFilesOnce)
{
    const QString home = child.folder("user"); // not the child's own home, which holds its settings
    const QString disk = child.folder("disk");
    RunFiles::write(home + "/notes.txt", "notes\n");
    RunFiles::write(disk + "/documents/letter.txt", "a letter\n");
    RunFiles::write(disk + "/documents/tax/2025.txt", "tax\n");
    makeLink(disk + "/documents", home + "/Documents");
    child.handOver(home);
    child.handOver(disk);
    const QString dest = child.folder("dest");
    const QString runLog = child.folder("logs") + "/Met.ZVL";
    child.writeScheduled("Met", {home, home + "/Documents"}, dest, "Met.zip", 1, 0);
    child.logRunsTo("Met", runLog);
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.runToEnd("Met"));
    EXPECT_EQ(child.stored("Met", "Backup", "Status"), "OK");

    const QString archive = dest + "/Met.zip";
    EXPECT_EQ(archiveEntries(archive, home),
              (QStringList{"", "Documents/", "Documents/letter.txt", "Documents/tax/", "Documents/tax/2025.txt", "notes.txt"}));
    EXPECT_EQ(RunFiles::tool("unzip", {"-tq", archive}), 0);
    const QMap<QString, QByteArray> expected{
        {"Documents/", {}},          {"Documents/letter.txt", "a letter\n"}, {"Documents/tax/", {}},
        {"Documents/tax/2025.txt", "tax\n"}, {"notes.txt", "notes\n"},
    };
    const auto restored = restoredSources(archive, child.folder("restored"), home);
    for (auto it = restored.begin(); it != restored.end(); ++it)
        EXPECT_EQ(it.value(), expected) << it.key().toStdString();
    // The log names the link that was followed in its place.
    const QStringList log = QString::fromUtf8(RunFiles::read(runLog)).split("\r\n");
    EXPECT_TRUE(logHas(log, home + "/Documents) " + ZipEngine::CodeText(ZipResult::KindWarning, ZipResult::WarnLinkToSource)))
        << log.join('\n').toStdString();
}

} // namespace
