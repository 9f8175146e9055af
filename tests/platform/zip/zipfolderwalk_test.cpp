// The folders a restore made go again only while empty, each in the folder above it as a
// walk from the extraction folder reaches it: a link put in place of a folder on the way
// is not gone through, and a folder put at the extraction folder's path is not removed.
#include "platform/zip/zipfolderwalk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder as the door gives it to a walk: a descriptor.
int folderWalkOpen(const QByteArray &path)
{
    return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool folderWalkHas(const QDir &dir, const QString &name)
{
    struct stat st;
    return ::lstat(QFile::encodeName(dir.filePath(name)).constData(), &st) == 0;
}

// The extraction folder top/root was made with top, and the restore made a/b in it. Then
// something is changed, and the clean-up removes b, a, the extraction folder and top, as
// a restore that wrote nothing does.
TEST(ZipFolderWalkTest, AnEmptyFolderIsRemovedOnlyWhereTheWalkReachesIt)
{
    const struct
    {
        const char *name;
        bool (*change)(const QDir &dir);
        QStringList gone;
        QStringList staying;
    } cases[] = {
        {"nothing", [](const QDir &) { return true; }, {"top"}, {"other/b"}},
        {"a folder on the way is a link now",
         [](const QDir &dir) {
             return QDir().rename(dir.filePath("top/root/a"), dir.filePath("a-was"))
                 && ::symlink(QFile::encodeName(dir.filePath("other")).constData(),
                              QFile::encodeName(dir.filePath("top/root/a")).constData())
                 == 0;
         },
         {}, {"other/b", "a-was/b", "top/root/a"}},
        {"another folder is at the extraction folder's path",
         [](const QDir &dir) {
             return QDir().rename(dir.filePath("top/root"), dir.filePath("top/moved")) && dir.mkpath("top/root");
         },
         {"top/moved/a"}, {"top/root", "top/moved"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temporary;
        ASSERT_TRUE(temporary.isValid());
        const QDir dir(temporary.path());
        ASSERT_TRUE(dir.mkpath("top/root") && dir.mkpath("other/b"));
        const QByteArray root = QFile::encodeName(dir.filePath("top/root"));
        // The clean-up's walk is opened when the extraction folder is made, before any file.
        ZipFolderWalk cleanUp(root, folderWalkOpen(root));
        {
            ZipFolderWalk restore(root, folderWalkOpen(root));
            ZipFolderWalk::Outcome outcome = ZipFolderWalk::Failed;
            ASSERT_GE(restore.open(root + "/a/b", outcome), 0);
            ASSERT_EQ(restore.made().size(), 2u);
        }
        ASSERT_TRUE(c.change(dir));

        cleanUp.removeEmpty(root + "/a/b");
        cleanUp.removeEmpty(root + "/a");
        cleanUp.removeEmptyRoot(2);
        for (const QString &name : c.gone)
            EXPECT_FALSE(folderWalkHas(dir, name)) << name.toStdString();
        for (const QString &name : c.staying)
            EXPECT_TRUE(folderWalkHas(dir, name)) << name.toStdString();
    }
}

} // namespace
