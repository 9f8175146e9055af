/*
 * Runs the folder picker without a user and compares the path FolderBrowse returns and the
 * messages raised on the way. A session installs a handler that receives each dialog in place of a
 * user; the script inside it reaches the picker's widgets by their object names. The session must
 * exist before FolderBrowse is called, because its script is what ends the picker. Folders are
 * made below temporary directories, so the checks can look at the disk as well as at the picker.
 */
#include "program/store/folderbrowse.h"
#include "platform/dialogs/dialogrunner.h"
#include "program/store/modfreespace.h"
#include "tests/testmain/testdialogrunner.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace modFolderBrowse;

const QString Instruction = "Select the folder that is to be used for the compressed file(s)";
const QString Question = "The Path You Typed Does Not Exist!\r\nWould you like to create it?";

// Drives the picker the way a user would: a script acts on the open picker, answers
// the message boxes it raises, and the picker's result is what FolderBrowse returns.
class PickerSession
{
public:
    using Script = std::function<void(FolderBrowseDialog &picker)>;

    // The answer goes to question boxes only; by default it agrees to create the folder.
    explicit PickerSession(Script script, QMessageBox::StandardButton answer = QMessageBox::Yes)
    {
        // The handler is entered again while the script runs: pressing OK may raise a message box,
        // which is recorded and answered here before the press returns. It captures this, so the
        // session must outlive the dialogs it serves.
        TestDialogRunner::setHandler([this, script, answer](QDialog &dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(&dialog)) {
                messages << box->text();
                return int(box->icon() == QMessageBox::Question ? answer : QMessageBox::Ok);
            }
            // Whatever is not a message box is taken for the picker without a check, so a test
            // that raises another kind of dialog needs a branch of its own.
            auto &picker = static_cast<FolderBrowseDialog &>(dialog);
            script(picker);
            return picker.result();
        });
    }
    // The handler points into this session and has to be gone before the session is.
    ~PickerSession() { TestDialogRunner::setHandler({}); }

    QStringList messages;
};

void type(FolderBrowseDialog &picker, const QString &text)
{
    picker.findChild<QLineEdit *>("txtPath")->setText(text);
}

void press(FolderBrowseDialog &picker, QDialogButtonBox::StandardButton which)
{
    // click() runs directly connected slots before it returns, so a script can check the picker's
    // new state on its next line.
    picker.findChild<QDialogButtonBox *>("buttonBox")->button(which)->click();
}

QString status(FolderBrowseDialog &picker)
{
    return picker.findChild<QLabel *>("lblStatus")->text();
}

TEST(modFolderBrowse, BothStylesHaveEditBoxAndStatusLineOnlyTheNewOneResizes)
{
    QWidget owner;
    // 52 and 116 differ only in the bit worth 64, the one for the new dialog style.
    for (const int flags : {52, 116}) {
        SCOPED_TRACE(flags);
        bool resizable = false;
        PickerSession session([&](FolderBrowseDialog &picker) {
            EXPECT_EQ(picker.parentWidget(), &owner);
            EXPECT_EQ(picker.findChild<QLabel *>("lblInstruction")->text(), Instruction);
            EXPECT_NE(picker.findChild<QLineEdit *>("txtPath"), nullptr);
            EXPECT_NE(picker.findChild<QLabel *>("lblStatus"), nullptr);
            // A dialog of fixed size has equal minimum and maximum sizes, so a size grip alone
            // would not prove that it can be resized.
            resizable = picker.isSizeGripEnabled() && picker.minimumSize() != picker.maximumSize();
            press(picker, QDialogButtonBox::Cancel);
        });
        EXPECT_EQ(FolderBrowse(&owner, Instruction, flags), "");
        EXPECT_EQ(resizable, bool(flags & BIF_NEWDIALOGSTYLE));
    }
}

TEST(modFolderBrowse, ChosenFolderIsReturned)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("chosen");
    const QString chosen = dir.filePath("chosen");
    PickerSession session([&](FolderBrowseDialog &picker) {
        picker.SetSelection(chosen);
        EXPECT_EQ(status(picker), chosen);
        press(picker, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(FolderBrowse(nullptr, Instruction, 116), chosen);
    EXPECT_TRUE(session.messages.isEmpty());
}

TEST(modFolderBrowse, NothingChosenGivesAnEmptyPath)
{
    // OK with nothing selected or typed gives the same empty path as Cancel, so a caller cannot
    // tell the two apart by the result.
    PickerSession session([](FolderBrowseDialog &picker) { press(picker, QDialogButtonBox::Ok); });
    EXPECT_EQ(FolderBrowse(nullptr, Instruction, 52), "");
}

TEST(modFolderBrowse, TypedFolderIsOfferedCreatedAndSelectedWhileThePickerStaysOpen)
{
    QTemporaryDir dir;
    // Neither parent nor folder exists yet, so both levels have to be made.
    const QString wanted = dir.filePath("parent/folder");
    PickerSession session([&](FolderBrowseDialog &picker) {
        type(picker, wanted);
        press(picker, QDialogButtonBox::Ok);
        EXPECT_EQ(picker.result(), 0) << "the picker closed";
        EXPECT_TRUE(QFileInfo(wanted).isDir());
        EXPECT_EQ(picker.CurrentSelection(), wanted);
        EXPECT_EQ(status(picker), wanted);
        // The first OK only creates and selects the folder; this second one accepts it. As the
        // folder now exists, no second question is raised.
        press(picker, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(FolderBrowse(nullptr, Instruction, 116), wanted);
    EXPECT_EQ(session.messages, QStringList({Question}));
}

TEST(modFolderBrowse, AnsweringNoCreatesNothing)
{
    QTemporaryDir dir;
    const QString wanted = dir.filePath("not/wanted");
    PickerSession session(
        [&](FolderBrowseDialog &picker) {
            type(picker, wanted);
            press(picker, QDialogButtonBox::Ok);
            EXPECT_EQ(picker.result(), 0) << "the picker closed";
            press(picker, QDialogButtonBox::Cancel);
        },
        QMessageBox::No);
    EXPECT_EQ(FolderBrowse(nullptr, Instruction, 52), "");
    EXPECT_EQ(session.messages, QStringList({Question}));
    // Looks at the upper of the two missing levels, which would be left behind even by a creation
    // that stopped halfway.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("not")));
}

TEST(modFolderBrowse, RelativeTypedFolderIsMadeBelowTheSelectedFolder)
{
    // A leading colon is part of the name: ":/" is no folder of the program's resources.
    for (const QString &typed : {QStringLiteral("rel/sub"), QStringLiteral(":rel/sub"), QStringLiteral(":/")}) {
        SCOPED_TRACE(typed.toStdString());
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        QDir(dir.path()).mkdir("base");
        const QString saved = QDir::currentPath();
        // The process's current folder is an empty one elsewhere, so a typed name resolved against
        // it instead of the selection would leave an entry there.
        QDir::setCurrent(elsewhere.path());
        PickerSession session([&](FolderBrowseDialog &picker) {
            picker.SetSelection(dir.filePath("base"));
            type(picker, typed);
            press(picker, QDialogButtonBox::Ok);
            press(picker, QDialogButtonBox::Ok);
        });
        const QString chosen = FolderBrowse(nullptr, Instruction, 116);
        QDir::setCurrent(saved);
        // cleanPath drops the trailing slash, so ":/" is expected as a folder named ":" below
        // base.
        EXPECT_EQ(chosen, QDir::cleanPath(dir.filePath("base/" + typed)));
        EXPECT_TRUE(QFileInfo(chosen).isDir());
        EXPECT_EQ(session.messages, QStringList({Question}));
        EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    }
}

TEST(modFolderBrowse, FailedCreationIsShownAndThePickerStaysOpen)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("base");
    // Opening for writing creates an ordinary file, which makes "file/sub" impossible to create.
    QFile(dir.filePath("file")).open(QIODevice::WriteOnly);
    PickerSession session([&](FolderBrowseDialog &picker) {
        picker.SetSelection(dir.filePath("base"));
        type(picker, dir.filePath("file/sub"));
        press(picker, QDialogButtonBox::Ok);
        EXPECT_EQ(picker.result(), 0) << "the picker closed";
        // A failed creation leaves the earlier selection in place.
        EXPECT_EQ(picker.CurrentSelection(), dir.filePath("base"));
        press(picker, QDialogButtonBox::Cancel);
    });
    EXPECT_EQ(FolderBrowse(nullptr, Instruction, 52), "");
    EXPECT_EQ(session.messages,
              QStringList({Question, "Could not Create Destination Folder.\r\n\r\n" + dir.filePath("file")
                                         + " is a file, not a folder: move or rename that file, or choose another "
                                           "folder name."}));
}

// Stands in for the CD options page of the picker's owner: its writers are the drive
// /dev/sr1 and a pseudo-drive's image file.
class WriterPage : public QWidget, public CDRWDriveLetters
{
public:
    WriterPage(QWidget *parent, const QString &image) : QWidget(parent), m_image(image)
    {
        setObjectName("CDRWOptions");
    }
    bool IsCDRWDriveLetter(const QString &sDriveLetter) const override
    {
        // Names are compared exactly, so /dev/sr9 is no writer here although it looks like one.
        return sDriveLetter == "/dev/sr1" || sDriveLetter == m_image;
    }

private:
    QString m_image;
};

TEST(modFolderBrowse, AWriterOfTheOwnersCdPageIsTakenAsTypedWithoutTheCreateQuestion)
{
    QTemporaryDir dir;
    const QString image = dir.filePath("disc.iso");
    QFile(image).open(QIODevice::WriteOnly);
    QWidget withPage;
    // The parent widget owns the page and deletes it. Being a child of withPage is also all that
    // sets the two owners apart.
    new WriterPage(&withPage, image);
    QWidget withoutPage;
    struct Case
    {
        const char *what;
        QWidget *owner;
        QString typed;
        QString chosen;
    };
    const Case cases[] = {
        {"a writer's device", &withPage, "/dev/sr1", "/dev/sr1"},
        {"a pseudo-drive's image file", &withPage, image, image},
        {"a device that is no writer", &withPage, "/dev/sr9", ""},
        {"a writer, but the owner has no CD page", &withoutPage, "/dev/sr1", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Answering No keeps the cases that do raise the question from creating anything below
        // /dev.
        PickerSession session(
            [&](FolderBrowseDialog &picker) {
                type(picker, c.typed);
                press(picker, QDialogButtonBox::Ok);
                // An accepted writer has already ended the picker with a non-zero result; a
                // refused one leaves it open, and it has to be cancelled.
                if (picker.result() == 0)
                    press(picker, QDialogButtonBox::Cancel);
            },
            QMessageBox::No);
        EXPECT_EQ(FolderBrowse(c.owner, Instruction, 116), c.chosen);
        // A path taken as typed must raise no message, and a refused one exactly the create
        // question.
        EXPECT_EQ(session.messages, c.chosen.isEmpty() ? QStringList({Question}) : QStringList());
    }
}

} // namespace
