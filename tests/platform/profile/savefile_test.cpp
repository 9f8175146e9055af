// The door's saving and renaming within one folder: a file being written has no name
// another can take (or one nobody can foresee, which a run's clean-up knows), a program
// ended meanwhile leaves nothing under the folder's names, and a rename never replaces
// a file it was told to leave.
#include "platform/profile/sharedfolderfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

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
        if (!c.moved) {
            EXPECT_EQ(errno, c.error);
        }
        EXPECT_EQ(saveFileBytes(to), c.moved ? QByteArray("moved") : c.targetThere ? QByteArray("there") : QByteArray("(missing)"));
        EXPECT_EQ(QFile::exists(from), !c.moved);
    }
}

// Files written many at once (the pieces of a split archive) are closed while they wait:
// each then has a working name of the first target's, which the clean-up knows, and holds
// no descriptor. Committed, each takes the name it is given then; one whose working name
// another file took meanwhile is not put in place; one never committed leaves nothing.
TEST(SaveFileTest, AClosedFileWaitsUnderItsWorkingNameAndTakesTheNameItIsGivenOnlyWhileItIsThere)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString target = folder.filePath("Data.zip");
    const QRegularExpression working(QStringLiteral("^Data\\.zip\\.[A-Za-z0-9]{6}$"));
    std::vector<std::unique_ptr<SharedFolderFile::SaveFile>> pieces;
    const auto descriptors = [] { return QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System).size(); };
    const qsizetype before = descriptors();
    for (const char *bytes : {"one", "two", "three", "four"}) {
        pieces.push_back(std::make_unique<SharedFolderFile::SaveFile>(target));
        ASSERT_TRUE(pieces.back()->open());
        ASSERT_EQ(pieces.back()->file().write(bytes), qint64(qstrlen(bytes)));
        ASSERT_TRUE(pieces.back()->close()) << pieces.back()->errorString().toStdString();
    }
    EXPECT_EQ(descriptors(), before);
    const QStringList waiting = saveFileNames(folder.path());
    ASSERT_EQ(waiting.size(), 4) << waiting.join(' ').toStdString();
    for (const QString &name : waiting)
        EXPECT_TRUE(working.match(name).hasMatch()) << name.toStdString();

    // Another file moved in place of the second one's working name.
    const QString taken = pieces[1]->workingPath();
    {
        QFile other(folder.filePath("other"));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly) && other.write("other") == 5);
    }
    ASSERT_EQ(std::rename(QFile::encodeName(folder.filePath("other")).constData(), QFile::encodeName(taken).constData()), 0);
    pieces[0]->setTarget("Data.z01");
    EXPECT_TRUE(pieces[0]->commit()) << pieces[0]->errorString().toStdString();
    pieces[1]->setTarget("Data.z02");
    EXPECT_FALSE(pieces[1]->commit());
    EXPECT_TRUE(pieces[1]->replaced());
    EXPECT_TRUE(pieces[2]->commit()) << pieces[2]->errorString().toStdString();
    pieces.clear();

    EXPECT_EQ(saveFileBytes(folder.filePath("Data.z01")), QByteArray("one"));
    EXPECT_EQ(saveFileBytes(folder.filePath("Data.z02")), QByteArray("(missing)"));
    EXPECT_EQ(saveFileBytes(target), QByteArray("three"));
    EXPECT_EQ(saveFileBytes(taken), QByteArray("other"));
    EXPECT_EQ(saveFileNames(folder.path()), QStringList({"Data.z01", "Data.zip", QFileInfo(taken).fileName()}));
}

} // namespace
