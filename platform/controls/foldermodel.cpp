/*
 * Filters a file-system model for the folder tree and works out each check state from the shared
 * ticks when it is asked for, storing none. A click arrives in setData, which only emits
 * tickRequested; the receiver changes the ticks and has to repaint the view, as no dataChanged is
 * sent from here. The source model must be set before paths or nodes are asked for.
 */
#include "platform/controls/foldermodel.h"

#include "platform/controls/folderticks.h"

#include <QFileSystemModel>

// The ticks are held by reference, so they must be alive whenever check states or flags are read.
FolderModel::FolderModel(const FolderTicks &ticks, QObject *parent) : QSortFilterProxyModel(parent), m_ticks(ticks)
{
}

QFileSystemModel *FolderModel::fileSystem() const
{
    return static_cast<QFileSystemModel *>(sourceModel());
}

void FolderModel::setFileSystem(QFileSystemModel *model)
{
    setSourceModel(model);
}

QString FolderModel::filePath(const QModelIndex &index) const
{
    return index.isValid() ? fileSystem()->filePath(mapToSource(index)) : QString();
}

QModelIndex FolderModel::indexOf(const QString &path) const
{
    const QString clean = FolderTicks::clean(path);
    if (clean.isEmpty())
        return {};
    // A node the filter hides has no row in the proxy, so the mapping gives an invalid index.
    return mapFromSource(fileSystem()->index(clean));
}

void FolderModel::setFileFilter(const QString &filter)
{
    const QString trimmed = filter.trimmed();
    if (trimmed.isEmpty() || trimmed == u"*" || trimmed == u"*.*")
        m_masks.reset();
    else
        m_masks.emplace(trimmed);
    invalidateFilter();
}

bool FolderModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!m_masks)
        return true;
    const QFileSystemModel *model = fileSystem();
    const QModelIndex node = model->index(sourceRow, 0, sourceParent);
    // Folders pass whatever their name, so that matching files below them can still be reached.
    return model->isDir(node) || m_masks->matches(model->filePath(node), model->fileName(node));
}

bool FolderModel::filterAcceptsColumn(int sourceColumn, const QModelIndex &) const
{
    return sourceColumn == 0;
}

bool FolderModel::isTicked(const QModelIndex &index) const
{
    return m_ticks.contains(filePath(index)) || coveredOnly(index);
}

bool FolderModel::coveredOnly(const QModelIndex &index) const
{
    const QString path = filePath(index);
    // A tick of the node's own wins: a node both ticked and covered counts as not covered only,
    // and can still be cleared.
    return !m_ticks.contains(path)
        && m_ticks.coveredByFolder(path, !fileSystem()->isDir(mapToSource(index)), m_subfolders);
}

QVariant FolderModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::CheckStateRole && index.isValid())
        return isTicked(index) ? Qt::Checked : Qt::Unchecked;
    return QSortFilterProxyModel::data(index, role);
}

Qt::ItemFlags FolderModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = QSortFilterProxyModel::flags(index) & ~Qt::ItemIsEditable;
    // A node ticked only through its folder cannot be cleared alone.
    if (index.isValid() && !coveredOnly(index))
        result |= Qt::ItemIsUserCheckable;
    return result;
}

bool FolderModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole)
        return QSortFilterProxyModel::setData(index, value, role);
    if (!index.isValid() || !(flags(index) & Qt::ItemIsUserCheckable))
        return false;
    emit tickRequested(index);
    // True means the request was handed on, not that a tick changed.
    return true;
}
