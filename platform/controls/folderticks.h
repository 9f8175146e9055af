#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The ticks of a folder tree: the paths ticked explicitly, in the order they were made.
// A tick keeps its text as given (a stored source comes back unchanged); paths compare
// exactly, case counting, after cleaning ("/a/./b/" is "/a/b"). A node shows ticked
// when its own path is ticked or it is ticked through a folder above it.
class FolderTicks
{
public:
    static QString clean(const QString &path);

    // Adds a tick; false when its path is ticked already (the first text stays).
    bool add(const QString &text);
    // Removes the tick of the path; false when it had none.
    bool remove(const QString &path);
    void clear();

    bool contains(const QString &path) const;
    bool isEmpty() const { return m_order.isEmpty(); }
    // The ticks' texts in the order they were made.
    const QStringList &texts() const { return m_order; }

    // Whether a folder above the path holds a tick that covers it: with subfolders any
    // folder above it; without, only its own folder and only when it is a file.
    bool coveredByFolder(const QString &path, bool isFile, bool subfolders) const;

    // The ticks' texts at or below the folder, in tick order.
    QStringList atOrBelow(const QString &folder) const;

private:
    QStringList m_order;
    // Clean path -> its text in m_order.
    QHash<QString, QString> m_byPath;
};
