/*
 * Shows the configuration templates in a list and creates, clones, edits and deletes them as files
 * in the template folder. The first showEvent fills the list through Refill, and the commands
 * refill it once they have acted, so a handler must take what it needs from the selected row
 * before that. selectedTemplate turns the row into a path by position in modCommon::m_Templates,
 * which therefore has to stay in step with the rows. Archive passwords are stored under the
 * template's path, so cloning and deleting must update that store along with the file. Rejecting
 * the dialog also schedules its deletion.
 */
#include "program/wizard/frmtemplatelist.h"

#include "listbox/mllistbox.h"
#include "platform/dialogs/msgboxstyle.h"
#include "platform/ole/olefont.h"
#include "platform/ole/propertybag.h"
#include "platform/profile/inifile.h"
#include "platform/profile/sharedfolderfile.h"
#include "platform/system/shownname.h"
#include "program/run/destinationpaths.h"
#include "program/store/configurationpasswords.h"
#include "program/store/namecheck.h"
#include "program/store/programwindows.h"
#include "program/ui/designplace.h"
#include "program/ui/imagelist.h"
#include "program/ui/inputbox.h"
#include "program/ui/mmanipulatemsgbox.h"
#include "program/ui/screenfit.h"
#include "program/ui/templatechooser.h"
#include "program/ui/weffects.h"
#include "program/wizard/templateeditor.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QShowEvent>

#include <cerrno>

namespace {

const QString TemplateListWindow = QStringLiteral("frmTemplateList");
const QString Extension = QStringLiteral(".ZVT");

using DesignPlace::placed;

// left and top are design measures in twips, like the 8145 by 4245 of the window; the size is the
// same for every command.
QPushButton *button(QWidget *parent, const char *name, const char *caption, int left, int top)
{
    return placed(new QPushButton(QLatin1String(caption), parent), QLatin1String(name), QRect(left, top, 1185, 375));
}

// A template file of the folder, by the name typed for it.
QString templatePath(const QString &fileName)
{
    // Nothing is added to fileName here: callers append the extension first, so "Sales" has to
    // arrive as "Sales.ZVT".
    return modCommon::TemplateFolder() + u'/' + fileName;
}

// Both names are one file (a clone onto its own source).
bool sameFile(const QString &source, const QString &target)
{
    // canonicalFilePath resolves links, so two spellings of one file compare equal. It is empty
    // for a file that does not exist; without the exists test, a missing source and a missing
    // target would count as the same file.
    const QFileInfo targetInfo(target);
    return targetInfo.exists() && targetInfo.canonicalFilePath() == QFileInfo(source).canonicalFilePath();
}

// Writes the clone of source at target: the same keys with the description given. The
// copy is made beside target and takes its name only once it is whole. False when the
// source cannot be read or the copy not written.
bool writeClone(const QString &source, const QString &target, const QString &description)
{
    IniFile::LoadResult result = IniFile::LoadResult::Missing;
    IniFile clone = IniFile::load(source, &result);
    // Going on after a failed load would save a file holding little more than the new description.
    if (result != IniFile::LoadResult::Loaded)
        return false;
    // Only the copy in memory changes; the source file keeps its own description.
    clone.setValue(QStringLiteral("Template"), QStringLiteral("Description"), description);
    return clone.save(target);
}

} // namespace

frmTemplateList::frmTemplateList(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(TemplateListWindow);
    setWindowTitle(QStringLiteral("Configuration Templates"));
    ScreenFit::setFixedSize(*this, QSize(Twips::toPixels(8145), Twips::toPixels(4245)));

    Dunmar = placed(new MLListBox(this), QStringLiteral("Dunmar"), QRect(75, 60, 6765, 4095));
    // The list's design-time properties, as the window stores them.
    PropertyBag design;
    design.writeProperty(QStringLiteral("Font"), QVariant::fromValue(DesignPlace::storedFont(QStringLiteral("Tahoma"), 8.25)));
    design.writeProperty(QStringLiteral("Padding"), qint32(5));
    Dunmar->ReadProperties(design);
    // Refill hands these pictures to LoadDunmar, so they must be in place before the window is
    // first shown.
    imlDunmar = new ImageList(QSize(32, 32), this);
    imlDunmar->setObjectName(QStringLiteral("imlDunmar"));
    modCommon::AddTemplatePictures(*imlDunmar);

    cmdNew = button(this, "cmdNew", "&New", 6885, 75);
    cmdClone = button(this, "cmdClone", "&Clone", 6885, 513);
    cmdEdit = button(this, "cmdEdit", "&Edit", 6885, 946);
    cmdDelete = button(this, "cmdDelete", "&Delete", 6885, 1380);
    cmdCancel = button(this, "cmdCancel", "&Close", 6915, 3780);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then press
    // one of them, perhaps Delete.
    for (QPushButton *command : {cmdNew, cmdClone, cmdEdit, cmdDelete, cmdCancel})
        command->setAutoDefault(false);
    ScreenFit::keepInView(*this, {cmdNew, cmdClone, cmdEdit, cmdDelete, cmdCancel});

    connect(cmdNew, &QPushButton::clicked, this, &frmTemplateList::cmdNew_Click);
    connect(cmdClone, &QPushButton::clicked, this, &frmTemplateList::cmdClone_Click);
    connect(cmdEdit, &QPushButton::clicked, this, &frmTemplateList::cmdEdit_Click);
    // A double click takes the same path as the Edit button, including its return when no row is
    // selected.
    connect(Dunmar, &MLListBox::DblClick, this, &frmTemplateList::cmdEdit_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmTemplateList::cmdDelete_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmTemplateList::cmdCancel_Click);
}

frmTemplateList::~frmTemplateList() = default;

void frmTemplateList::install()
{
    ProgramWindows::setLoader(TemplateListWindow, [] { return new frmTemplateList; });
}

void frmTemplateList::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Filled when first shown: the editor loads the list unseen as its owner, and the
    // offer to create a template belongs to a list the user sees.
    if (!m_filled) {
        // Set before the call, so that another show event arriving while Refill is still at work
        // does not start a second fill.
        m_filled = true;
        Refill();
    }
}

void frmTemplateList::reject()
{
    // Escape and the close box unload the window as the Close button does.
    QDialog::reject();
    // Deletion waits for the event loop, so code still running in this object, such as the close
    // handling that called reject, can finish first.
    deleteLater();
}

void frmTemplateList::Refill()
{
    modCommon::LoadDunmar(Dunmar, imlDunmar);
}

int frmTemplateList::selectedRow() const
{
    // A negative value means that no row is selected.
    return Dunmar->ListIndex().toInt();
}

QString frmTemplateList::selectedTemplate() const
{
    const int row = selectedRow();
    // value() gives an empty string for a row beyond the end of the list of paths, so callers need
    // to test only for an empty result.
    return row < 0 ? QString() : modCommon::m_Templates.value(row);
}

void frmTemplateList::showFailure(const QString &text)
{
    MManipulateMsgBox::MessageBox(this, text, MsgBoxStyle::OKOnly | MsgBoxStyle::Exclamation, {}, true);
}

void frmTemplateList::cmdNew_Click()
{
    const QString answer = InputBox::ask(this, QStringLiteral("Please enter the name for the new template"),
                                         QStringLiteral("Template Name"));
    // An empty answer skips both the name check and the editor. The extension is added after the
    // check, which sees just what was typed.
    if (!answer.isEmpty() && NameCheck::IsPlainName(this, answer))
        TemplateEditor::ShowTemplate(templatePath(answer + Extension), true);
    Refill();
}

void frmTemplateList::cmdClone_Click()
{
    // The path is taken before the prompts, so the rest of the method works on this template
    // whatever becomes of the selection.
    const QString source = selectedTemplate();
    if (source.isEmpty())
        return;
    const QString sourceName = modCommon::ReturnFileName(source);
    QString answer = InputBox::ask(this, QStringLiteral("Please enter the name for the clone of ") + ShownName::escaped(sourceName),
                                   QStringLiteral("Template Clone"));
    if (answer.isEmpty() || !NameCheck::IsPlainName(this, answer))
        return;
    // The test ignores case: "Sales.zvt" stays as typed, while "Sales" becomes "Sales.ZVT".
    if (!answer.endsWith(Extension, Qt::CaseInsensitive))
        answer += Extension;
    const QString target = templatePath(answer);
    // This comes before the replace question: cloning a template onto itself ends quietly, with
    // its file and description unchanged.
    if (sameFile(source, target))
        return;
    const QFileInfo existing(target);
    // exists() follows links and is false for a link whose target is gone; isSymLink() catches
    // that case, so such a link is not replaced unasked either. The second button, No, is the
    // default.
    if ((existing.exists() || existing.isSymLink()) &&
        MManipulateMsgBox::MessageBox(this,
                                      QStringLiteral("The template ") + ShownName::escaped(target) +
                                          QStringLiteral(" already exists.  Do you wish to replace it?"),
                                      MsgBoxStyle::YesNo | MsgBoxStyle::Question | MsgBoxStyle::DefaultButton2, {},
                                      true) != MsgBoxStyle::Yes)
        return;
    // The password store is touched only after the file is written, so a failed clone leaves an
    // existing target's password as it was.
    if (writeClone(source, target, QStringLiteral("Clone of ") + sourceName)) {
        // The archive password is kept by file, not in it: the clone takes the source's.
        QString password;
        // With no password to copy, the entry for target is dropped. Otherwise a replaced
        // template's old password would stay attached to the new clone.
        if (ConfigurationPasswords::read(source, password) == Keyring::Result::Found && !password.isEmpty())
            ConfigurationPasswords::store(target, password);
        else
            ConfigurationPasswords::forget(target);
    } else {
        showFailure(QStringLiteral("The template ") + ShownName::escaped(sourceName) +
                    QStringLiteral(" could not be copied to ") + ShownName::escaped(target) + u'.');
    }
    Refill();
}

void frmTemplateList::cmdEdit_Click()
{
    // The row is remembered because Refill builds the list anew.
    const int row = selectedRow();
    const QString path = selectedTemplate();
    if (path.isEmpty())
        return;
    TemplateEditor::ShowTemplate(path, false);
    Refill();
    // The selection returns by position, not by path. If row 2 was selected and only two rows
    // remain (0 and 1), nothing is selected here.
    if (row < Dunmar->ListCount())
        Dunmar->setListIndex(row);
}

void frmTemplateList::cmdDelete_Click()
{
    const QString path = selectedTemplate();
    if (path.isEmpty())
        return;
    if (MManipulateMsgBox::MessageBox(this,
                                      QStringLiteral("Are you sure you wish to delete template ") + ShownName::escaped(path) +
                                          QStringLiteral("?\r\n(The file will be PERMANENTLY removed)"),
                                      MsgBoxStyle::YesNo | MsgBoxStyle::Question, {}, true) != MsgBoxStyle::Yes)
        return;
    // The password is forgotten only once the file is gone; if removal fails, the remaining
    // template keeps its password.
    if (SharedFolderFile::remove(path))
        ConfigurationPasswords::forget(path);
    else
        showFailure(QStringLiteral("The template ") + ShownName::escaped(path) + QStringLiteral(" could not be deleted (") +
                    qt_error_string(errno) + QStringLiteral(")."));
    // Runs after a failure too, so the list shows what the folder holds now.
    Refill();
}

void frmTemplateList::cmdCancel_Click()
{
    QWidget *window = this;
    wEffects::UnloadWindow(window, this);
}
