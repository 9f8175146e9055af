#pragma once

#include <QDialog>
#include <QString>

class QFileSystemModel;
class QLabel;
class QLineEdit;
class QModelIndex;
class QTreeView;

namespace modFolderBrowse {

// The picker's flags.
inline constexpr int BIF_STATUSTEXT = 4;     // a status line shows the folder under consideration
inline constexpr int BIF_EDITBOX = 16;       // an edit box takes a typed path
inline constexpr int BIF_VALIDATE = 32;      // a typed path that names no folder is questioned (always on)
inline constexpr int BIF_NEWDIALOGSTYLE = 64; // the picker can be resized

// Opens the folder picker modally over hwndForm, with szInstruction above the tree, and
// returns the full path of the chosen folder: "" when the user cancelled or chose none.
QString FolderBrowse(QWidget *hwndForm, const QString &szInstruction, int lFlags);

} // namespace modFolderBrowse

// The folder picker: the tree of the file system's folders, the edit box txtPath and the
// status line lblStatus, each shown when the flags ask for it. A path typed into the
// edit box is taken from the selected folder unless it is absolute; when it names no
// folder, the picker offers to create it, selects it and stays open. A disc writer of the
// owner's CD page, named by its identity (e.g. "/dev/sr0"), is taken as it stands.
class FolderBrowseDialog : public QDialog
{
    Q_OBJECT

public:
    FolderBrowseDialog(QWidget *owner, const QString &instruction, int flags);

    // The folder under consideration: after OK, the chosen one; "" when none.
    QString CurrentSelection() const { return m_CurrentSelection; }

    // Selects path in the tree when it names a folder.
    void SetSelection(const QString &path);

    void accept() override;

private:
    void SelectionChanged(const QModelIndex &current);
    void ValidateFailed();
    QString TypedPath(const QString &typed) const;

    QFileSystemModel *m_model;
    QTreeView *tvFolders;
    QLineEdit *txtPath = nullptr;
    QLabel *lblStatus = nullptr;
    QString m_CurrentSelection;
};
