#pragma once

#include "platform/controls/folderticks.h"

#include <QAbstractItemView>
#include <QModelIndex>
#include <QPointer>
#include <QWidget>

#include <memory>

class FolderModel;
class QAbstractFileIconProvider;
class QFileSystemModel;
class QTreeView;

// A folder tree with check boxes over the file system, "/" its first node, bound to a
// list of the ticked paths (ReqListView). A user's tick adds its path to the ticks and
// appends a row to the list; clearing it removes both. Ticks are paths, so a path can be
// ticked before its folder has been read, and a ticked path that no longer exists keeps
// its tick (its row is greyed).
class FolderView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString FileFilter READ FileFilter WRITE setFileFilter)
    Q_PROPERTY(bool IncludeSubfolders READ IncludeSubfolders WRITE setIncludeSubfolders)

public:
    explicit FolderView(QWidget *parent = nullptr);
    ~FolderView() override;

    // The list kept in step with the user's ticks: any item view whose model takes new
    // rows, or nothing.
    QAbstractItemView *ReqListView() const { return m_list; }
    void setReqListView(QAbstractItemView *list);

    // The file masks ("|"-joined, as the zip engine takes them) whose files show;
    // folders always show. "*" and "*.*" show every file.
    QString FileFilter() const { return m_fileFilter; }
    void setFileFilter(const QString &filter);

    // On, a ticked folder shows everything below it ticked; off, only its own files.
    bool IncludeSubfolders() const;
    void setIncludeSubfolders(bool on);

    // The inner tree view; its model's first node is "/".
    QTreeView *TreeView() const { return m_tree; }

    // The ticked paths in the order they were ticked.
    const QStringList &tickedPaths() const { return m_ticks.texts(); }
    // The path of a node of the tree view's model.
    QString nodePath(const QModelIndex &node) const;
    // The node of a path, invalid when it does not exist or the filter hides it.
    QModelIndex nodeOf(const QString &path) const;

    // Rebuilds the tree with no tick and "/" opened.
    Q_INVOKABLE void Enumerate();
    // Starts over with a fresh reading of the file system, so that changes that were
    // not noticed (a network mount) show.
    Q_INVOKABLE void ResetTree();
    // Clears every tick; the list stays as it is.
    Q_INVOKABLE void ClearChecks();
    // Ticks (state true) or clears the path of the bound list's selected row, whether or
    // not the tree has a node for it; no row is added or removed, and the row is greyed
    // when its path is missing. The second flag has no effect here.
    Q_INVOKABLE void SetNodeChecked(bool state, bool flag);
    // Selects and shows the node of the bound list's selected row.
    Q_INVOKABLE void ShowSelectedItemNode();
    // Appends to the bound list a row for each tick at or below the node's path, in tick
    // order; a tick whose path is missing gives a greyed row.
    Q_INVOKABLE void ListCheckedNodes(const QModelIndex &node);
    // Repaints the tree.
    Q_INVOKABLE void Refresh();

signals:
    // The user ticked or cleared the node (never for ticks set by calls).
    void NodeCheck(const QModelIndex &node);
    void NodeClick(const QModelIndex &node);
    // The file system has read a folder's entries.
    void directoryLoaded(const QString &path);

private:
    void userTick(const QModelIndex &node);
    void appendListRow(const QString &text);
    void markRow(int row);
    void ticksChanged();
    void folderLoaded(const QString &path);

    FolderTicks m_ticks;
    std::unique_ptr<QAbstractFileIconProvider> m_icons;
    FolderModel *m_model;
    QFileSystemModel *m_fileSystem = nullptr;
    QTreeView *m_tree;
    QPointer<QAbstractItemView> m_list;
    // The node ShowSelectedItemNode showed: kept in view while the folders above it are
    // read (their other entries arrive later and push it down).
    QPersistentModelIndex m_shown;
    QString m_fileFilter;
};
