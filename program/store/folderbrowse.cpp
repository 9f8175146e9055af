/*
 * Runs a modal folder picker whose tree, optional edit box and optional status line follow one
 * current path. Moving in the tree stores the path and copies it to the other two. On OK a typed
 * text wins over the tree, provided it names a folder or a disc writer. Other text leads to an
 * offer to create the folder, after which the dialog is still open and needs another OK.
 */
#include "program/store/folderbrowse.h"

#include "platform/dialogs/dialogrunner.h"
#include "platform/dialogs/msgboxstyle.h"
#include "platform/dialogs/systemmessagebox.h"
#include "program/store/makedirectory.h"
#include "program/store/modfreespace.h"
#include "program/store/pathlevels.h"
#include "program/ui/screenfit.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>
#include <QVBoxLayout>

namespace modFolderBrowse {

QString FolderBrowse(QWidget *hwndForm, const QString &szInstruction, int lFlags)
{
    FolderBrowseDialog picker(hwndForm, szInstruction, lFlags);
    // Browsing alone already sets the selection, so a cancelled dialog may hold a path that must
    // not be returned.
    if (DialogRunner::exec(picker) != QDialog::Accepted)
        return {};
    return picker.CurrentSelection();
}

} // namespace modFolderBrowse

using namespace modFolderBrowse;

FolderBrowseDialog::FolderBrowseDialog(QWidget *owner, const QString &instruction, int flags)
    : QDialog(owner)
    , m_model(new QFileSystemModel(this))
    , tvFolders(new QTreeView(this))
{
    setWindowTitle(QStringLiteral("Browse for Folder"));
    auto *layout = new QVBoxLayout(this);

    auto *lblInstruction = new QLabel(instruction, this);
    lblInstruction->setObjectName(QStringLiteral("lblInstruction"));
    lblInstruction->setWordWrap(true);
    layout->addWidget(lblInstruction);

    // lblStatus and txtPath stay null without their flags, so later code tests them before use.
    if (flags & BIF_STATUSTEXT) {
        lblStatus = new QLabel(this);
        lblStatus->setObjectName(QStringLiteral("lblStatus"));
        // Plain text keeps a folder name that looks like markup from being rendered as rich text.
        lblStatus->setTextFormat(Qt::PlainText);
        layout->addWidget(lblStatus);
    }

    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_model->setRootPath(QDir::rootPath());
    tvFolders->setObjectName(QStringLiteral("tvFolders"));
    tvFolders->setModel(m_model);
    tvFolders->setHeaderHidden(true);
    for (int column = 1; column < m_model->columnCount(); ++column)
        tvFolders->hideColumn(column);
    // Open the tree down to the user's home folder, without choosing it.
    for (QModelIndex index = m_model->index(QDir::homePath()); index.isValid(); index = index.parent())
        tvFolders->expand(index);
    // setModel gives the view a new selection model, so this connection has to come after it.
    connect(tvFolders->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &FolderBrowseDialog::SelectionChanged);
    layout->addWidget(tvFolders, 1);

    if (flags & BIF_EDITBOX) {
        txtPath = new QLineEdit(this);
        txtPath->setObjectName(QStringLiteral("txtPath"));
        layout->addWidget(txtPath);
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &FolderBrowseDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &FolderBrowseDialog::reject);
    layout->addWidget(buttons);

    resize(360, 420);
    if (flags & BIF_NEWDIALOGSTYLE)
        setSizeGripEnabled(true);
    else
        ScreenFit::setFixedSize(*this, size());
}

void FolderBrowseDialog::SetSelection(const QString &path)
{
    // When creating a folder failed, ValidateFailed still calls this, and the earlier selection
    // then stays.
    if (!QFileInfo(path).isDir())
        return;
    const QModelIndex index = m_model->index(QDir::cleanPath(path));
    // A change of the current index runs SelectionChanged, which stores the path and fills the
    // edit box.
    tvFolders->setCurrentIndex(index);
    tvFolders->scrollTo(index);
}

void FolderBrowseDialog::accept()
{
    // With no edit box or an empty one, the tree's choice stands; if nothing was selected either,
    // OK yields an empty path.
    const QString typed = txtPath ? txtPath->text() : QString();
    if (!typed.isEmpty()) {
        const QString path = TypedPath(typed);
        // A blank disc is never mounted: a disc writer of the owner's CD page is
        // chosen by its identity, which names no folder.
        if (!QFileInfo(path).isDir() && !modFreeSpace::IsOnDiscWriter(path, parentWidget())) {
            ValidateFailed();
            return;
        }
        // Stored directly instead of through SetSelection, which would turn down a disc writer
        // because it is no folder.
        m_CurrentSelection = path;
    }
    QDialog::accept();
}

void FolderBrowseDialog::SelectionChanged(const QModelIndex &current)
{
    m_CurrentSelection = m_model->filePath(current);
    if (lblStatus)
        lblStatus->setText(m_CurrentSelection);
    // Browsing replaces whatever was typed, so a later OK takes the folder last selected unless
    // the user types again.
    if (txtPath)
        txtPath->setText(m_CurrentSelection);
}

// OK on a typed path that names no folder: offer to create it, select it, and stay open
// (after a failure, which has been shown, for a correction or Cancel).
void FolderBrowseDialog::ValidateFailed()
{
    const int answer = SystemMessageBox::show(
        this, QStringLiteral("The Path You Typed Does Not Exist!\r\nWould you like to create it?"),
        MsgBoxStyle::YesNo | MsgBoxStyle::Question);
    // Declining leaves the typed text in place for correction, as accept() returns without closing
    // the dialog.
    if (answer != MsgBoxStyle::Yes)
        return;
    // The same resolution as in accept() makes a relative name land under the selected folder,
    // where the next OK will look for it.
    const QString folder = TypedPath(modMakeDir::GetText(this));
    modMakeDir::MakeDirectory(folder);
    SetSelection(folder);
}

// A typed path: absolute as it stands, otherwise taken from the selected folder (the
// home folder while none is selected).
QString FolderBrowseDialog::TypedPath(const QString &typed) const
{
    // With /home/me selected, "docs/../music" becomes /home/me/music, while "/srv/data" ignores
    // the selection.
    return QDir::cleanPath(PathFrom(m_CurrentSelection.isEmpty() ? QDir::homePath() : m_CurrentSelection, typed));
}
