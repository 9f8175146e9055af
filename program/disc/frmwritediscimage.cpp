// The disc-writer window's views of the image: the folder tree, the file list, the
// totals, the File menu's remove and rename commands and the context menus.
#include "program/disc/frmwritedisc.h"

#include "platform/dialogs/msgboxstyle.h"
#include "platform/disc/discengine.h"
#include "program/disc/imageformats.h"
#include "program/disc/isonamerules.h"
#include "program/ui/imagelist.h"
#include "program/ui/listview.h"
#include "program/ui/statusbar.h"
#include "program/viewers/modzipmanager.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>

namespace {

// The key of the tree's top node. Code compares keys with it to tell the root from a folder, for
// example to refuse renaming it.
const QString Root = QStringLiteral("/");
// Each tree node stores its image path under this role. The same path is its key in m_nodes, so
// whatever changes one must change the other.
constexpr int KeyRole = Qt::UserRole + 1;

} // namespace

// The engine holds the image and the views follow its reports: the menu commands call the engine,
// and the handlers connected here then change the tree or fill the list. The lambdas drop the
// signal arguments that the handlers do not take.
void frmWriteDisc::connectEngine()
{
    connect(CDWriterXP1, &DiscEngine::ISOItemAdded, this,
            [this](const QString &parent, const QString &path, const QString &name, const QString &, bool directory,
                   const QDateTime &, qint64) { ISOItemAdded(parent, path, name, directory); });
    connect(CDWriterXP1, &DiscEngine::ISOItemRemoved, this,
            [this](const QString &path, const QString &, bool directory) { ISOItemRemoved(path, directory); });
    connect(CDWriterXP1, &DiscEngine::ISODestPathChanged, this, &frmWriteDisc::ISODestPathChanged);
    connect(CDWriterXP1, &DiscEngine::EnumISOItems, this,
            [this](const QString &, const QString &path, const QString &name, const QString &, bool directory,
                   const QDateTime &date, qint64 size) { EnumISOItems(path, name, directory, date, size); });
    connect(CDWriterXP1, &DiscEngine::ISOImageReset, this, &frmWriteDisc::ResetImage);
    connectWriteReports();
}

QString frmWriteDisc::nodeKey(const QTreeWidgetItem *item)
{
    return item ? item->data(0, KeyRole).toString() : QString();
}

QTreeWidgetItem *frmWriteDisc::selectedNode() const
{
    // value(0) gives nullptr for an empty selection, and callers test for that.
    return tvwDirectories->selectedItems().value(0);
}

QString frmWriteDisc::selectedImageFolder() const
{
    // No selection and a selected root both give an empty string, so a caller cannot tell them
    // apart. Any other folder gives its full path, such as "/Music".
    const QString key = nodeKey(selectedNode());
    return key == Root ? QString() : key;
}

// Constructing the item with its parent already puts it into the tree. m_nodes.insert would
// replace an entry with the same key, so a caller must make sure that the key is free.
QTreeWidgetItem *frmWriteDisc::addNode(QTreeWidgetItem *parent, const QString &key, const QString &text)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvwDirectories);
    item->setText(0, text);
    item->setData(0, KeyRole, key);
    // Items are not editable by default, and editItem would not open an editor without this flag.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    QIcon icon;
    if (parent) {
        // The Selected pixmap shows an open folder while the node is selected, with no code needed
        // on selection changes. The root has one picture for both states.
        icon.addPixmap(ImageList1->image(QStringLiteral("CLOSEDFOLDER")), QIcon::Normal);
        icon.addPixmap(ImageList1->image(QStringLiteral("OPENFOLDER")), QIcon::Selected);
    } else {
        icon.addPixmap(ImageList1->image(QStringLiteral("CD")));
    }
    item->setIcon(0, icon);
    m_nodes.insert(key, item);
    return item;
}

// Must run before the item is deleted. Deleting a tree item also deletes its children, and m_nodes
// would be left with dangling pointers to all of them.
void frmWriteDisc::forgetNodes(QTreeWidgetItem *item)
{
    m_nodes.remove(nodeKey(item));
    for (int child = 0; child < item->childCount(); ++child)
        forgetNodes(item->child(child));
}

// The image's reports ---------------------------------------------------------------

// A report that does not fit the tree (a folder under a parent without a node, a key
// the tree has already) is passed over.
void frmWriteDisc::ISOItemAdded(const QString &ParentDestPath, const QString &ItemDestPath, const QString &ItemName,
                                bool IsDirectory)
{
    if (IsDirectory) {
        QTreeWidgetItem *parent = node(ParentDestPath);
        if (parent && !m_nodes.contains(ItemDestPath))
            addNode(parent, ItemDestPath, ItemName);
        // This uses the panel that shows the image size, so the text stays until RecalcImageSize
        // writes there again.
        sbrStatus->setPanelText(1, QStringLiteral("Adding....") + ItemDestPath);
    }
    // Runs for files as well as folders, so the window can repaint between reports. Other handlers
    // may run inside this call and change the tree, so hold no node pointer across it.
    QCoreApplication::processEvents();
}

void frmWriteDisc::ISOItemRemoved(const QString &DestinationPath, bool IsDirectory)
{
    // The tree holds folders only, so the removal of a file needs nothing here. The list is
    // refilled by UpdateImage.
    QTreeWidgetItem *item = IsDirectory ? node(DestinationPath) : nullptr;
    if (!item)
        return;
    forgetNodes(item);
    delete item;
}

void frmWriteDisc::ISODestPathChanged(const QString &OldDestPath, const QString &NewDestPath, bool IsDirectory)
{
    // One report moves one node. When "/a" becomes "/b", the child "/a/c" keeps its old key until
    // its own report arrives. A new path that is already a key is passed over, as inserting it
    // would lose the other node's entry.
    QTreeWidgetItem *item = IsDirectory ? node(OldDestPath) : nullptr;
    if (!item || m_nodes.contains(NewDestPath))
        return;
    m_nodes.remove(OldDestPath);
    item->setData(0, KeyRole, NewDestPath);
    m_nodes.insert(NewDestPath, item);
}

void frmWriteDisc::EnumISOItems(const QString &ItemDestPath, const QString &ItemName, bool IsDirectory,
                                const QDateTime &FileDate, qint64 FileSize)
{
    // Folders are shown in the tree, so only files become rows. The row's key is its full image
    // path, which the remove and rename commands hand back to the engine.
    if (IsDirectory)
        return;
    QTreeWidgetItem *item =
        lvwImageFiles->addItem(ItemName, {ImageFormats::fileSize(FileSize), ImageFormats::fileDate(FileDate)});
    ListView::setItemKey(item, ItemDestPath);
    item->setIcon(0, ImageList1->image(QStringLiteral("FILE")));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
}

// Views and totals ------------------------------------------------------------------

void frmWriteDisc::ResetImage()
{
    lvwImageFiles->clear();
    tvwDirectories->clear();
    // clear() on the tree has deleted the items, so their pointers must go too, before the new
    // root is entered.
    m_nodes.clear();
    CDWriterXP1->setVolumeLabel(QStringLiteral("New Disc"));
    // The root must exist before folders are reported, because ISOItemAdded passes over a folder
    // whose parent has no node.
    addNode(nullptr, Root, CDWriterXP1->VolumeLabel());
    txtVolIdentifier->setText(CDWriterXP1->VolumeLabel());
    chkMultiSession->setChecked(false);
    RecalcImageSize();
}

void frmWriteDisc::UpdateImage()
{
    QTreeWidgetItem *selected = selectedNode();
    // With nothing selected the root's files are listed, but the root is not selected. The node
    // can be null when the tree has no root yet.
    QTreeWidgetItem *listed = selected ? selected : node(Root);
    LoadFileList(selected ? nodeKey(selected) : Root);
    if (listed)
        listed->setExpanded(true);
    RecalcImageSize();
}

void frmWriteDisc::LoadFileList(const QString &strCurrentDestPath)
{
    setCursor(Qt::WaitCursor);
    // EnumISOItems only appends, so the old rows go first. This deletes the list's items, and
    // pointers to them are invalid afterwards.
    lvwImageFiles->clear();
    CDWriterXP1->EnumItems(strCurrentDestPath);
    unsetCursor();
}

void frmWriteDisc::RecalcImageSize()
{
    // The totals come from the engine because the list shows one folder only.
    const qint64 bytes = DiscEngine::BlocksToBytes(CDWriterXP1->ImageSizeBlocks(), 1);
    sbrStatus->setPanelText(1, QStringLiteral("Data Image Size: ") + ImageFormats::imageSize(bytes));
    sbrStatus->setPanelText(2, QStringLiteral("Files: ") + QString::number(CDWriterXP1->ImageFileCount()));
    sbrStatus->setPanelText(3, QStringLiteral("Directories: ") + QString::number(CDWriterXP1->ImageDirectoryCount()));
}

bool frmWriteDisc::IsPathDirectory(const QString &strPath)
{
    // Asks the local file system, not the image. A path that does not exist gives false.
    return QFileInfo(strPath).isDir();
}

QString frmWriteDisc::GetLastPathItem(const QString &strPath)
{
    // The position counts from 1, with 0 for no slash, so it is also the zero-based index of the
    // next character. "/Music/a.txt" gives 7, and mid(7) is "a.txt". A path ending in a slash
    // gives an empty string.
    const int last = modZipManager::InStrRev(strPath, QStringLiteral("/"));
    return last > 0 ? strPath.mid(last) : strPath;
}

QString frmWriteDisc::GetPathItem(const QString &strPath)
{
    // indexOf counts from 0, hence the + 1: "/Music/a.txt" becomes "Music/a.txt".
    const qsizetype first = strPath.indexOf(u'/');
    return first >= 0 ? strPath.mid(first + 1) : strPath;
}

// The File menu ---------------------------------------------------------------------

void frmWriteDisc::mnuFileClear_Click()
{
    // The views are not touched here; they are emptied by ResetImage when the engine reports
    // ISOImageReset.
    CDWriterXP1->ClearImage();
}

void frmWriteDisc::mnuFileRemoveDir_Click()
{
    QTreeWidgetItem *nodItem = selectedNode();
    if (!nodItem) {
        message(QStringLiteral("No Item Selected."), MsgBoxStyle::Information);
        return;
    }
    // ISOItemRemoved may delete nodItem during this call, so it must not be used afterwards.
    if (!CDWriterXP1->RemoveItem(nodeKey(nodItem)))
        message(QStringLiteral("Item could not be removed."), MsgBoxStyle::Information);
    UpdateImage();
}

void frmWriteDisc::mnuFileRemoveFile_Click()
{
    QTreeWidgetItem *lstItem = lvwImageFiles->selectedItems().value(0);
    if (!lstItem) {
        message(QStringLiteral("No Item Selected."), MsgBoxStyle::Information);
        return;
    }
    if (!CDWriterXP1->RemoveItem(ListView::itemKey(lstItem)))
        message(QStringLiteral("Item could not be removed."), MsgBoxStyle::Information);
    UpdateImage();
}

void frmWriteDisc::mnuFileRenameDir_Click()
{
    startLabelEdit(tvwDirectories, selectedNode());
}

void frmWriteDisc::mnuFileRenameFile_Click()
{
    startLabelEdit(lvwImageFiles, lvwImageFiles->selectedItems().value(0));
}

void frmWriteDisc::startLabelEdit(QTreeWidget *view, QTreeWidgetItem *item)
{
    if (!item) {
        message(QStringLiteral("No Item Selected."), MsgBoxStyle::Information);
        return;
    }
    // AfterLabelEdit and BeforeLabelEdit look up the selected entry instead of receiving one, so
    // the entry is made current before its editor opens.
    view->setCurrentItem(item);
    view->editItem(item, 0);
}

void frmWriteDisc::mnuFileExit_Click()
{
    close();
}

void frmWriteDisc::ShowContextMenu(QWidget *control, const QPoint &globalPos)
{
    // Any control other than the file list gets the folder commands.
    const bool list = control == lvwImageFiles;
    const QList<QAction *> kept = list ? QList<QAction *>{mnuFileClear, mnuFileRemoveFile, mnuFileRenameFile}
                                       : QList<QAction *>{mnuFileClear, mnuFileRemoveDir, mnuFileRenameDir};
    QList<QAction *> hidden;
    for (QAction *action : mnuFile->actions()) {
        // Only actions visible now are noted as hidden, so one that was already hidden stays so
        // after the menu closes.
        if (!kept.contains(action) && action->isVisible()) {
            action->setVisible(false);
            hidden.append(action);
        }
    }
    // exec blocks until the menu closes. The actions must stay hidden until then, and be restored
    // after it because the same menu serves as the File menu.
    mnuFile->exec(globalPos);
    for (QAction *action : std::as_const(hidden))
        action->setVisible(true);
}

// Renaming --------------------------------------------------------------------------

bool frmWriteDisc::ValidateISONames(const QString &strNewName)
{
    // An empty result means that the name is allowed. The engine's current Joliet and level 1
    // settings are passed in, so the verdict can change with them.
    const QString broken =
        IsoNameRules::violation(strNewName, CDWriterXP1->JolietNames(), CDWriterXP1->IsoLevel1Names());
    if (broken.isEmpty())
        return true;
    message(broken, MsgBoxStyle::Information);
    return false;
}

void frmWriteDisc::BeforeLabelEdit(bool &Cancel)
{
    // Cancel is only ever set to true here, so the caller must start it as false.
    if (nodeKey(selectedNode()) == Root) {
        message(QStringLiteral("Root directory can not be renamed."), MsgBoxStyle::Information);
        Cancel = true;
    }
}

void frmWriteDisc::AfterLabelEdit(QWidget *control, bool &Cancel, const QString &NewString)
{
    // The name is checked before the engine is asked, so a name that breaks the rules never
    // reaches it and the entry keeps its old text.
    if (!ValidateISONames(NewString)) {
        Cancel = true;
        return;
    }
    if (control == lvwImageFiles) {
        QTreeWidgetItem *item = lvwImageFiles->selectedItems().value(0);
        if (!item || !CDWriterXP1->RenameFile(ListView::itemKey(item), NewString))
            message(QStringLiteral("File could not be renamed."), MsgBoxStyle::Information);
    } else {
        // The engine reports the new path of every folder the rename moves.
        QTreeWidgetItem *item = selectedNode();
        if (!item || !CDWriterXP1->RenameDirectory(nodeKey(item), NewString))
            message(QStringLiteral("Directory could not be renamed."), MsgBoxStyle::Information);
    }
    UpdateImage();
}
