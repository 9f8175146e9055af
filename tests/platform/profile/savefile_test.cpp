// The door's saving and renaming within one folder: a file being written has no name
// another can take (or one nobody can foresee, which a run's clean-up knows), a program
// ended meanwhile leaves nothing under the folder's names, and a rename never replaces
// a file it was told to leave.
#include "platform/profile/sharedfolderfile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>

namespace {

QStringList saveFileNames(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QByteArray saveFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

TEST(SaveFileTest, TheFileBeingWrittenTakesNoForeseeableNameAndLeavesNothingUncommitted)
{
    // Where the file system gives a working file a name, it is the target's (shortened
    // where the longest name leaves no room, never inside a character) and six
    // unforeseeable characters, as a run's clean-up looks for them.
    const QString longest = QString(250, u'a') + QStringLiteral(".iso");
    const QString wide = u'x' + QString(125, QChar(0xE9)) + QStringLiteral(".iso");
    const struct
    {
        const char *name;
        QString target;
        QString front;
    } cases[] = {
        {"a short name", QStringLiteral("Data.zip"), QStringLiteral("Data.zip")},
        {"a name of 254 bytes", longest, longest.left(248)},
        {"a name of 255 bytes, two to a character", wide, wide.left(124)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LE(QFile::encodeName(c.target).size(), 255);
        EXPECT_EQ(SharedFolderFile::workingNamePattern(c.target), c.front + QStringLiteral(".??????"));
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString target = folder.filePath(c.target);
        const QRegularExpression working(u'^' + QRegularExpression::escape(c.front) + QStringLiteral("\\.[A-Za-z0-9]{6}$"));
        const auto whileWritten = [&] {
            QStringList names = saveFileNames(folder.path());
            names.removeAll(c.target);
            return names;
        };
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(existing ? "over an existing file" : "new");
            if (existing) {
                QFile old(target);
                ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
            }
            {
                SharedFolderFile::SaveFile abandoned(target);
                ASSERT_TRUE(abandoned.open());
                ASSERT_EQ(abandoned.file().write("abandoned"), 9);
                for (const QString &name : whileWritten())
                    EXPECT_TRUE(working.match(name).hasMatch()) << name.toStdString();
            }
            EXPECT_TRUE(whileWritten().isEmpty()) << whileWritten().join(' ').toStdString();
            EXPECT_EQ(saveFileBytes(target), existing ? QByteArray("old") : QByteArray("(missing)"));

            SharedFolderFile::SaveFile save(target);
            ASSERT_TRUE(save.open());
            ASSERT_EQ(save.file().write("new"), 3);
            ASSERT_TRUE(save.commit()) << save.errorString().toStdString();
            EXPECT_EQ(saveFileNames(folder.path()), QStringList{c.target});
            EXPECT_EQ(saveFileBytes(target), "new");
        }
    }
}

TEST(SaveFileTest, ARenameStaysInItsFolderAndReplacesOnlyWhenTold)
{
    using SharedFolderFile::Replacing;
    const struct
    {
        const char *name;
        bool targetThere;
        Replacing replacing;
        bool otherFolder;
        bool moved;
        int error;
    } cases[] = {
        {"free name", false, Replacing::OnlyIfFree, false, true, 0},
        {"taken name, only if free", true, Replacing::OnlyIfFree, false, false, EEXIST},
        {"taken name, replacing", true, Replacing::Replace, false, true, 0},
        {"another folder", false, Replacing::Replace, true, false, EXDEV},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid() && QDir(folder.path()).mkdir("sub"));
        const QString from = folder.filePath(".Data.zip.aside");
        const QString to = c.otherFolder ? folder.filePath("sub/Data.zip") : folder.filePath("Data.zip");
        for (const auto &[path, bytes] : {std::pair{from, QByteArray("moved")}, std::pair{to, QByteArray("there")}}) {
            if (path == to && !c.targetThere)
                continue;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        }
        errno = 0;
        EXPECT_EQ(SharedFolderFile::rename(from, to, c.replacing), c.moved);
        if (!c.moved)
            EXPECT_EQ(errno, c.error);
        EXPECT_EQ(saveFileBytes(to), c.moved ? QByteArray("moved") : c.targetThere ? QByteArray("there") : QByteArray("(missing)"));
        EXPECT_EQ(QFile::exists(from), !c.moved);
    }
}

} // namespace
