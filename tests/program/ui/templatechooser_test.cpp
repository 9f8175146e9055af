/*
 * Runs modCommon::LoadDunmar against a real template folder and checks the rows, the pictures and
 * the m_Templates table it leaves behind. When the folder holds no template, the call asks whether
 * to make one, asks for a name and opens the editor; handlers set on TestDialogRunner and
 * TemplateEditor answer in place of a user. Those handlers and m_Templates outlive a single test,
 * so the fixture resets them. The tests without a template differ mainly in whether the old rows
 * and table are kept, emptied or replaced.
 */
#include "program/ui/templatechooser.h"

#include "listbox/mllistbox.h"
#include "platform/dialogs/dialogrunner.h"
#include "platform/profile/inifile.h"
#include "program/ui/imagelist.h"
#include "program/wizard/templateeditor.h"
#include "tests/testmain/qtprinters.h"
#include "tests/testmain/testdialogrunner.h"

#include <QDir>
#include <QInputDialog>
#include <QMessageBox>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class TemplateChooser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The trailing slash lets file names be appended directly. Leftovers in the folder go
        // first, since one stray template would keep the question from being asked and change the
        // counts.
        folder = modCommon::TemplateFolder() + "/";
        QDir(folder).removeRecursively();
        host.setObjectName("frmWizard");
        list = new MLListBox(&host);
        images.add(solid(Qt::red));
        images.add(solid(Qt::blue));
        modCommon::m_Templates.clear();
    }
    void TearDown() override
    {
        // The handlers point to the fixture or to locals of a test, so they must not stay set once
        // those are destroyed.
        TestDialogRunner::setHandler({});
        TemplateEditor::setEditor({});
        QDir(folder).removeRecursively();
    }

    static QPixmap solid(Qt::GlobalColor color)
    {
        QPixmap pixmap(16, 16);
        pixmap.fill(color);
        return pixmap;
    }

    void writeTemplate(const QString &name, const QString *description)
    {
        QDir().mkpath(folder);
        IniFile file;
        file.setValue("Template", "Name", name);
        // A null pointer leaves the key out of the file, while a pointer to an empty string writes
        // the key with an empty value; the listing test uses both.
        if (description)
            file.setValue("Template", "Description", *description);
        ASSERT_TRUE(file.save(folder + name));
    }

    // Answers the question with answer and the name box with name (cancelled when null).
    void answer(int answer, const char *name = nullptr)
    {
        // The handler stays set and answers each dialog that follows: 6 presses Yes in a message
        // box, any other number No. A dialog that is not a message box is cast to QInputDialog
        // unchecked, so no third kind may come up. name is kept as a bare pointer and must live as
        // long as the handler, as string literals do.
        TestDialogRunner::setHandler([this, answer, name](QDialog &dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(&dialog)) {
                questions << box->text();
                questionIcon = box->icon();
                questionButtons = box->standardButtons();
                questionOwner = box->parentWidget();
                return answer == 6 ? int(QMessageBox::Yes) : int(QMessageBox::No);
            }
            auto &input = static_cast<QInputDialog &>(dialog);
            // Taken before the name is entered, so the last part is the text the box opened with.
            prompts << input.labelText() + "|" + input.windowTitle() + "|" + input.textValue();
            if (!name)
                return int(QDialog::Rejected);
            input.setTextValue(QString::fromUtf8(name));
            return int(QDialog::Accepted);
        });
    }

    QStringList rows() const
    {
        QStringList texts;
        for (int i = 0; i < list->ListCount(); ++i)
            texts << list->List(short(i));
        return texts;
    }

    QString folder;
    QWidget host;
    MLListBox *list = nullptr;
    ImageList images{QSize(16, 16)};
    QStringList questions;
    QStringList prompts;
    QMessageBox::Icon questionIcon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons questionButtons;
    QWidget *questionOwner = nullptr;
};

TEST_F(TemplateChooser, ListsTemplatesSortedWithoutRegardToCaseWithTheirDescriptions)
{
    const QString daily = "Every day";
    const QString longText(300, u'x');
    const QString empty;
    writeTemplate("office.ZVT", &daily);
    writeTemplate("Archive.ZVT", &longText);
    writeTemplate("music.zvt", &empty);
    writeTemplate("Bare.ZVT", nullptr);
    writeTemplate("notes.ZVB", &daily);
    list->AddItem("earlier row");

    // Five files are written, but notes.ZVB is not counted; the lower-case ending of music.zvt is.
    EXPECT_EQ(modCommon::LoadDunmar(list, &images), 4);
    EXPECT_TRUE(questions.isEmpty());
    // The line break stays when the description is empty or absent, and the 300 characters of
    // Archive.ZVT are cut to 254.
    EXPECT_EQ(rows(), QStringList({"Archive.ZVT\r\n" + QString(254, u'x'), "Bare.ZVT\r\n", "music.zvt\r\n",
                                   "office.ZVT\r\nEvery day"}));
    // The paths stand in row order, so row n belongs to entry n, and an empty string closes the
    // table: 4 rows give 5 entries.
    EXPECT_EQ(modCommon::m_Templates, QStringList({folder + "Archive.ZVT", folder + "Bare.ZVT", folder + "music.zvt",
                                                   folder + "office.ZVT", QString()}));
    EXPECT_EQ(list->ListIndex(), "0");
    for (int row = 0; row < list->ListCount(); ++row) {
        EXPECT_EQ(list->Picture(row).image().pixelColor(0, 0), QColor(Qt::red));
        EXPECT_EQ(list->SelectedPicture(row).image().pixelColor(0, 0), QColor(Qt::blue));
    }
}

TEST_F(TemplateChooser, NoTemplateAndNoKeepsTheListAndTheTable)
{
    list->AddItem("earlier row");
    modCommon::m_Templates = {"/earlier.ZVT", QString()};
    bool editorOpened = false;
    TemplateEditor::setEditor([&](const QString &, bool) { editorOpened = true; });
    answer(7);

    EXPECT_EQ(modCommon::LoadDunmar(list, &images), 0);
    EXPECT_EQ(questions, QStringList{"No Templates Found.  Do you wish to create a new one?"});
    EXPECT_EQ(questionIcon, QMessageBox::Question);
    EXPECT_EQ(questionButtons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(questionOwner, &host);
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_FALSE(editorOpened);
    EXPECT_EQ(rows(), QStringList{"earlier row"});
    EXPECT_EQ(modCommon::m_Templates, QStringList({"/earlier.ZVT", QString()}));
}

TEST_F(TemplateChooser, NoTemplateYesAndNoNameEmptiesTheListWithoutTheEditor)
{
    // First the name box is cancelled, then it is accepted with nothing in it. Both empty the list
    // and leave the table with just its closing entry, unlike the answer No, which keeps the two
    // as they were.
    for (const char *name : {static_cast<const char *>(nullptr), ""}) {
        list->AddItem("earlier row");
        modCommon::m_Templates = {"/earlier.ZVT", QString()};
        bool editorOpened = false;
        TemplateEditor::setEditor([&](const QString &, bool) { editorOpened = true; });
        answer(6, name);

        EXPECT_EQ(modCommon::LoadDunmar(list, &images), 0);
        EXPECT_EQ(prompts.last(), "Please enter the name for the new template|Template Name|");
        EXPECT_FALSE(editorOpened);
        EXPECT_EQ(list->ListCount(), 0);
        EXPECT_EQ(modCommon::m_Templates, QStringList{QString()});
    }
}

TEST_F(TemplateChooser, NoTemplateYesAndANameListsTheTemplateSavedInTheEditor)
{
    QStringList opened;
    TemplateEditor::setEditor([&](const QString &sName, bool bNew) {
        opened << sName + (bNew ? " new" : "");
        const QString description = "Made in the editor";
        // writeTemplate puts the folder in front itself, so it is cut off the full path the editor
        // receives. Saving the file here gives LoadDunmar a template to list once the editor
        // returns.
        writeTemplate(sName.mid(folder.size()), &description);
    });
    answer(6, "Weekly run");

    EXPECT_EQ(modCommon::LoadDunmar(list, &images), 1);
    EXPECT_EQ(opened, QStringList{folder + "Weekly run.ZVT new"});
    EXPECT_EQ(rows(), QStringList{"Weekly run.ZVT\r\nMade in the editor"});
    EXPECT_EQ(modCommon::m_Templates, QStringList({folder + "Weekly run.ZVT", QString()}));
    EXPECT_EQ(list->ListIndex(), "0");
}

TEST_F(TemplateChooser, NoTemplateAndANameThatIsNoPlainFileNameIsRefused)
{
    for (const char *name : {"../x", "a/b", "..", ".hidden"}) {
        // A refused name keeps the old row, so each round clears the list before adding its own.
        // With questions cleared too, entry 0 is this round's question and entry 1 its refusal.
        list->ClearList();
        list->AddItem("earlier row");
        modCommon::m_Templates = {"/earlier.ZVT", QString()};
        questions.clear();
        bool editorOpened = false;
        TemplateEditor::setEditor([&](const QString &, bool) { editorOpened = true; });
        answer(6, name);

        EXPECT_EQ(modCommon::LoadDunmar(list, &images), 0) << name;
        EXPECT_EQ(questions.value(1), '"' + QString::fromLatin1(name) +
                                          "\" cannot be used as a name.  A name cannot contain \"/\" or begin with "
                                          "\".\".")
            << name;
        EXPECT_FALSE(editorOpened) << name;
        EXPECT_EQ(rows(), QStringList{"earlier row"}) << name;
        EXPECT_EQ(modCommon::m_Templates, QStringList({"/earlier.ZVT", QString()})) << name;
    }
}

TEST_F(TemplateChooser, EditorClosedWithoutSavingLeavesTheListAsItWas)
{
    list->AddItem("earlier row");
    modCommon::m_Templates = {"/earlier.ZVT", QString()};
    int editorRuns = 0;
    // This editor returns without writing a file, so there is still no template to list; the count
    // shows that it is not opened a second time.
    TemplateEditor::setEditor([&](const QString &, bool) { ++editorRuns; });
    answer(6, "Unsaved");

    EXPECT_EQ(modCommon::LoadDunmar(list, &images), 0);
    EXPECT_EQ(editorRuns, 1);
    EXPECT_EQ(rows(), QStringList{"earlier row"});
    EXPECT_EQ(modCommon::m_Templates, QStringList({"/earlier.ZVT", QString()}));
}

} // namespace
