#pragma once

#include "platform/zip/zipmask.h"

#include <QSortFilterProxyModel>

#include <optional>

class FolderTicks;
class QFileSystemModel;

// The file system as a folder tree shows it: the names column of a file-system model,
// files passed through the tree's file filter (folders always show), and a check box on
// every node showing the tree's ticks. A user's click on a check box is handed on as
// tickRequested; the model changes no tick itself.
class FolderModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    FolderModel(const FolderTicks &ticks, QObject *parent = nullptr);

    QFileSystemModel *fileSystem() const;
    void setFileSystem(QFileSystemModel *model);

    // The node's path; the empty text for no node.
    QString filePath(const QModelIndex &index) const;
    // The node of the path as far as the file system is loaded or can be read now;
    // invalid when it does not exist or the filter hides it.
    QModelIndex indexOf(const QString &path) const;

    // File masks joined by "|" as the zip engine takes them; "*", "*.*" and the empty
    // text show every file.
    void setFileFilter(const QString &filter);

    // Whether a folder's tick covers its subfolders, or only its own files.
    bool subfolders() const { return m_subfolders; }
    void setSubfolders(bool on) { m_subfolders = on; }

    bool coveredOnly(const QModelIndex &index) const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    void tickRequested(const QModelIndex &index);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex &sourceParent) const override;

private:
    bool isTicked(const QModelIndex &index) const;

    const FolderTicks &m_ticks;
    std::optional<ZipMaskList> m_masks;
    bool m_subfolders = true;
};
