/*
 * Shows the file system as a tree with check boxes and, when a list view is attached, shows the
 * ticked paths in its first column. A click on a box comes back from the model as tickRequested;
 * userTick then changes the ticks, adjusts the list and repaints the tree. In the other direction,
 * SetNodeChecked and ShowSelectedItemNode start from the list's selected row. The tree keeps one
 * proxy model for good, while ResetTree exchanges the file-system model beneath it.
 */
#include "platform/controls/folderview.h"

#include "platform/controls/foldermodel.h"
#include "platform/controls/itemviewrows.h"
#include "platform/controls/nameinsighttree.h"
#include "platform/controls/plaintip.h"

#include <QAbstractFileIconProvider>
#include <QAbstractItemView>
#include <QApplication>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QTimer>
#include <QHeaderView>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Milliseconds between a folder being loaded and the tree scrolling back to the shown node.
constexpr int SortDelay = 100;

bool pathExists(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links, so the second test lets a link whose target is gone still count as
    // present. Relative text never does.
    return info.isAbsolute() && (info.exists() || info.isSymLink());
}

// The tree's icons, a folder's, a drive's and a file's, looked up once. A look-up for each
// entry (by the type of its contents, through the icon theme's folders) as the entry is
// read or changes kept the window from the keyboard for minutes where a folder changes often.
class FolderIcons : public QAbstractFileIconProvider
{
public:
    // The icons are taken from the style in force now; a later change of style does not reach
    // them.
    FolderIcons()
        : m_folder(QApplication::style()->standardIcon(QStyle::SP_DirIcon)),
          m_file(QApplication::style()->standardIcon(QStyle::SP_FileIcon)),
          m_drive(QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon))
    {
    }

    QIcon icon(IconType type) const override
    {
        switch (type) {
        case Folder:
            return m_folder;
        case File:
            return m_file;
        // Kinds other than folder and file, a drive among them, share this icon.
        default:
            return m_drive;
        }
    }
    QIcon icon(const QFileInfo &info) const override
    {
        // Tested first because a root is a directory too and would otherwise get the folder icon.
        if (info.isRoot())
            return m_drive;
        return info.isDir() ? m_folder : m_file;
    }

private:
    const QIcon m_folder;
    const QIcon m_file;
    const QIcon m_drive;
};

} // namespace

FolderView::FolderView(QWidget *parent)
    : QWidget(parent), m_icons(std::make_unique<FolderIcons>()), m_model(new FolderModel(m_ticks, this)),
      m_tree(new NameInSightTree(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    setFocusProxy(m_tree);

    m_tree->setHeaderHidden(true);
    // As wide as the widest row shown: a folder far down keeps its whole name and the tree
    // scrolls sideways to it.
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Lets the view measure one row for all of them, which holds only while every row has the same
    // height.
    m_tree->setUniformRowHeights(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setModel(m_model);

    connect(m_model, &FolderModel::tickRequested, this, &FolderView::userTick);
    connect(m_tree, &QTreeView::clicked, this, &FolderView::NodeClick);

    setFileFilter(QStringLiteral("*.*"));
    // Comes last, because it expands the first row and so needs the tree to have its model
    // already.
    ResetTree();
}

// The base class deletes child objects only after the members are gone, so the file-system model
// is deleted by hand while m_icons still lives.
FolderView::~FolderView()
{
    // Before the icons it reads.
    delete m_fileSystem;
}

void FolderView::setReqListView(QAbstractItemView *list)
{
    m_list = list;
}

void FolderView::setFileFilter(const QString &filter)
{
    m_fileFilter = filter;
    m_model->setFileFilter(filter);
}

bool FolderView::IncludeSubfolders() const
{
    return m_model->subfolders();
}

void FolderView::setIncludeSubfolders(bool on)
{
    m_model->setSubfolders(on);
    // The ticks themselves stay; only which nodes they cover has changed.
    ticksChanged();
}

QString FolderView::nodePath(const QModelIndex &node) const
{
    return m_model->filePath(node);
}

QModelIndex FolderView::nodeOf(const QString &path) const
{
    return m_model->indexOf(path);
}

void FolderView::Enumerate()
{
    ClearChecks();
    m_tree->collapseAll();
    m_tree->expand(m_model->index(0, 0));
}

void FolderView::ResetTree()
{
    QFileSystemModel *old = m_fileSystem;
    m_fileSystem = new QFileSystemModel(this);
    m_fileSystem->setReadOnly(true);
    m_fileSystem->setIconProvider(m_icons.get());
    m_fileSystem->setFilter(QDir::AllDirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::Drives);
    // Connected before setRootPath, which starts the loading, so that the first folder is reported
    // too.
    connect(m_fileSystem, &QFileSystemModel::directoryLoaded, this, &FolderView::folderLoaded);
    m_fileSystem->setRootPath(QStringLiteral("/"));
    m_model->setFileSystem(m_fileSystem);
    // Deleted only once the proxy has moved to the new model, so the proxy is not left without a
    // source in between.
    delete old;
    m_tree->expand(m_model->index(0, 0));
}

// Only the ticks go; the rows of the list stay as they are.
void FolderView::ClearChecks()
{
    m_ticks.clear();
    ticksChanged();
}

// Acts on the path in the list's selected row, not on the tree's current node. Clearing the tick
// leaves the row in the list.
void FolderView::SetNodeChecked(bool state, bool)
{
    if (!m_list)
        return;
    const int row = ItemViewRows::selectedRow(*m_list);
    if (row < 0)
        return;
    const QString text = m_list->model()->index(row, 0).data().toString();
    if (state)
        m_ticks.add(text);
    else
        m_ticks.remove(text);
    markRow(row);
    ticksChanged();
}

void FolderView::ShowSelectedItemNode()
{
    if (!m_list)
        return;
    const int row = ItemViewRows::selectedRow(*m_list);
    if (row < 0)
        return;
    const QModelIndex node = nodeOf(m_list->model()->index(row, 0).data().toString());
    if (!node.isValid()) {
        // The path does not exist or the filter hides it, so no other node may seem to be the one
        // asked for.
        m_tree->selectionModel()->clearSelection();
        return;
    }
    m_tree->setCurrentIndex(node);
    m_tree->scrollTo(node, QAbstractItemView::PositionAtCenter);
    // Remembered because folders that finish loading later can push the node out of sight;
    // folderLoaded then scrolls back to it.
    m_shown = node;
}

void FolderView::folderLoaded(const QString &path)
{
    const QString shown = m_shown.isValid() ? nodePath(m_shown) : QString();
    // With "/a/b/c" shown, loading "/a" can add rows above it and move it, while loading "/a/b/c"
    // itself only adds rows below.
    if (!shown.isEmpty() && shown.startsWith(path) && shown != path) {
        // Once the model has put the new entries in order (it sorts a moment later).
        QTimer::singleShot(SortDelay, this, [this] {
            // Checked again after the delay: if the user has gone to another node meanwhile, the
            // tree is not pulled away from it.
            if (m_shown.isValid() && m_tree->currentIndex() == m_shown)
                m_tree->scrollTo(m_shown, QAbstractItemView::PositionAtCenter);
        });
    }
    emit directoryLoaded(path);
}

void FolderView::ListCheckedNodes(const QModelIndex &node)
{
    const QString path = nodePath(node);
    if (!m_list || path.isEmpty())
        return;
    for (const QString &text : m_ticks.atOrBelow(path))
        appendListRow(text);
}

void FolderView::Refresh()
{
    m_tree->viewport()->update();
}

void FolderView::userTick(const QModelIndex &node)
{
    // The path comes from the model, while a tick may hold other text for it; both the ticks and
    // the row search below compare cleaned paths.
    const QString path = nodePath(node);
    if (m_ticks.contains(path)) {
        m_ticks.remove(path);
        if (m_list) {
            QAbstractItemModel *rows = m_list->model();
            for (int row = 0; row < rows->rowCount(); ++row) {
                // A row "/a/./b/" is thus found for the node "/a/b".
                if (FolderTicks::clean(rows->index(row, 0).data().toString()) == path) {
                    rows->removeRow(row);
                    // Removing a row shifts those after it, so the loop stops here instead of
                    // counting on.
                    break;
                }
            }
        }
    } else {
        m_ticks.add(path);
        appendListRow(path);
    }
    ticksChanged();
    // Raised last, so that receivers find the ticks and the list already changed.
    emit NodeCheck(node);
}

void FolderView::appendListRow(const QString &text)
{
    if (!m_list)
        return;
    const int row = ItemViewRows::appendRow(*m_list, text);
    // A negative row means that none was added, so there is nothing to mark.
    if (row >= 0)
        markRow(row);
}

// Needs an attached list; callers check m_list first.
void FolderView::markRow(int row)
{
    QAbstractItemModel *rows = m_list->model();
    const QModelIndex index = rows->index(row, 0);
    const QString path = index.data().toString();
    const bool missing = !pathExists(path);
    // The empty value takes off an earlier mark, so a path that is found again returns to the
    // normal colour.
    rows->setData(index, missing ? QVariant(m_list->palette().brush(QPalette::Disabled, QPalette::Text)) : QVariant(),
                  Qt::ForegroundRole);
    // The name is whatever its maker chose: the tip is never read as markup.
    const QString tip = path + QStringLiteral("\nThis file or folder cannot be found: it was deleted, "
                                              "or its drive is not connected.");
    rows->setData(index, missing ? QVariant(PlainTip::of(tip)) : QVariant(),
                  Qt::ToolTipRole);
}

void FolderView::ticksChanged()
{
    // Check states are worked out as nodes are painted, so a repaint also updates the nodes
    // covered by a changed folder.
    m_tree->viewport()->update();
}
