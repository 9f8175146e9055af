/*
 * Holds MakeDirectory to the behaviour of the system's mkdir -p: both get the same path on equal
 * folder trees, and their success and the trees they leave are compared. A dialog handler counts
 * the messages, since a failure is reported in a box that would otherwise wait for a user. The
 * smaller tests cover the root folder and the reading of a window's edit box.
 */
#include "program/store/makedirectory.h"
#include "platform/dialogs/dialogrunner.h"
#include "tests/testmain/testdialogrunner.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every entry below root, with its kind: "d" folder, "f" file, "l" link.
QStringList tree(const QString &root)
{
    QStringList entries;
    // QDir::System is needed to list the dangling link. Links are not followed, so the entries of
    // x are not listed again below link.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // The link test comes first because isDir() looks through a link and would report the link
        // to x as a folder.
        const char *kind = info.isSymLink() ? "l" : info.isDir() ? "d" : "f";
        entries << QDir(root).relativeFilePath(info.filePath()) + " " + kind;
    }
    // The file system sets the order of iteration, so two equal trees could otherwise compare as
    // different.
    entries.sort();
    return entries;
}

// The fixture every case starts from: folders x and e (empty), file f, a link to x and
// a dangling link.
void makeFixture(const QString &root)
{
    QDir dir(root);
    dir.mkpath("x/inner");
    dir.mkpath("e");
    QFile(dir.filePath("f")).open(QIODevice::WriteOnly);
    // The targets are absolute paths below this root, so "link/new" lands in the x of its own
    // tree, not in the other one's.
    QFile::link(dir.filePath("x"), dir.filePath("link"));
    QFile::link(dir.filePath("nowhere"), dir.filePath("dangling"));
}

TEST(modMakeDir, MakeDirectoryAgreesWithMkdirP)
{
    const QString saved = QDir::currentPath();
    int messages = 0;
    QString shown;
    TestDialogRunner::setHandler([&](QDialog &dialog) {
        auto &box = static_cast<QMessageBox &>(dialog);
        ++messages;
        shown = box.windowTitle() + "|" + box.text() + "|" + QString::number(box.icon());
        return int(QMessageBox::Ok);
    });
    const char *paths[] = {
        "x", "x/inner", "e/new", "new", "a/b/c/d", "x/p/f", "x//p/q/", "f", "f/sub/deeper",
        "a/../b", "link/new", "dangling/new", "x/./y", "",
    };
    for (const char *path : paths) {
        for (const bool absolute : {true, false}) {
            SCOPED_TRACE(std::string(path) + (absolute ? " (absolute)" : " (relative)"));
            QTemporaryDir ours;
            QTemporaryDir theirs;
            makeFixture(ours.path());
            makeFixture(theirs.path());

            QProcess mkdir;
            mkdir.setWorkingDirectory(theirs.path());
            // The "--" ends the options, so a path is not read as one.
            mkdir.start("mkdir", {"-p", "--", absolute ? theirs.filePath(path) : QString(path)});
            ASSERT_TRUE(mkdir.waitForFinished(10000));
            const bool expected = mkdir.exitStatus() == QProcess::NormalExit && mkdir.exitCode() == 0;

            // Relative paths resolve against the process's current folder, which is switched just
            // for this call and put back before the temporary folder is removed.
            QDir::setCurrent(ours.path());
            messages = 0;
            const bool made = modMakeDir::MakeDirectory(absolute ? ours.filePath(path) : QString(path));
            QDir::setCurrent(saved);

            // An empty text names the current folder here; mkdir -p refuses it.
            EXPECT_EQ(made, *path ? expected : true);
            EXPECT_EQ(messages, made ? 0 : 1);
            // Compared after failures too, so a path that fails partway must leave the same
            // folders behind as mkdir does.
            EXPECT_EQ(tree(ours.path()), tree(theirs.path()));
        }
    }
    TestDialogRunner::setHandler({});
    // Holds the last message of the loop; paths running through the file f make sure there is one.
    EXPECT_TRUE(shown.startsWith("Pendrel|Could not Create Destination Folder.\r\n\r\n")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("|" + QString::number(QMessageBox::Warning))) << shown.toStdString();
}

TEST(modMakeDir, ExistingRootCountsAsExisting)
{
    int messages = 0;
    TestDialogRunner::setHandler([&](QDialog &) { return ++messages, int(QMessageBox::Ok); });
    EXPECT_TRUE(modMakeDir::MakeDirectory("/"));
    EXPECT_TRUE(modMakeDir::MakeDirectory(QDir::rootPath()));
    TestDialogRunner::setHandler({});
    EXPECT_EQ(messages, 0);
}

TEST(modMakeDir, GetTextReadsTheFirstDirectChildEditBox)
{
    QWidget window;
    EXPECT_EQ(modMakeDir::GetText(&window), "");
    auto *frame = new QFrame(&window);
    (new QLineEdit("nested", frame))->setObjectName("nested");
    // The nested edit box belongs to the frame, not directly to the window, so it is passed over.
    EXPECT_EQ(modMakeDir::GetText(&window), "");
    new QLineEdit("/first", &window);
    new QLineEdit("/second", &window);
    EXPECT_EQ(modMakeDir::GetText(&window), "/first");
}

} // namespace
