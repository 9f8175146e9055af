#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// Folders named with blanks at their ends or with a line break, each holding one file, and
// the folders beside them that the name would reach trimmed or cut at its line break: the
// sources that must be taken, stored, archived and restored as named.
namespace NamedFolders {

struct Folder
{
    QString name;
    QByteArray content; // of its file.txt
};
// "space " (beside its twin "space"), " lead" and "new\nline".
const std::vector<Folder> &folders();

// Makes the folders and their twins below root.
void make(const QString &root);
// The folders' paths below root, in the order of folders().
QStringList paths(const QString &root);
// The files an archive holds (its folders' own entries left aside), their names as bytes
// in hexadecimal, sorted.
QStringList archivedFiles(const QString &archive);
// The files an archive must hold for the folders below root taken with their paths, as
// archivedFiles gives them.
QStringList expectedFiles(const QString &root);
// Restores the archive into the folder as the restore dialog has the engine do it, and
// checks each folder's file there byte for byte, and that no twin came with them.
void expectRestored(const QString &archive, const QString &folder, const QString &root);

} // namespace NamedFolders
