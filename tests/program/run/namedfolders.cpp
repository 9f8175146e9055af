/*
 * Builds sources with awkward folder names and checks what an archive and a restore make of them.
 * The table in folders() drives the writing, the expected names and the restore check, so the
 * three cannot drift apart. A test calls make() before archiving, compares archivedFiles() with
 * expectedFiles(), then calls expectRestored().
 */
#include "tests/program/run/namedfolders.h"

#include "platform/zip/zipengine.h"
#include "platform/zip/zipresult.h"
#include "tests/program/run/runwindow.h"

#include <QDir>
#include <gtest/gtest.h>

namespace NamedFolders {

const std::vector<Folder> &folders()
{
    static const std::vector<Folder> named = {
        {QStringLiteral("space "), "the folder named with a blank at its end"},
        {QStringLiteral(" lead"), "the folder named with a blank in front"},
        {QStringLiteral("new\nline"), "the folder named with a line break"},
    };
    return named;
}

void make(const QString &root)
{
    for (const Folder &folder : folders())
        RunFiles::write(root + u'/' + folder.name + QStringLiteral("/file.txt"), folder.content);
    // This list is separate from folders(): a new name there needs its trimmed or cut forms added
    // here.
    for (const char *twin : {"space", "lead", "new", "line"})
        RunFiles::write(root + u'/' + QLatin1String(twin) + QStringLiteral("/file.txt"), "a twin, never taken");
}

QStringList paths(const QString &root)
{
    QStringList named;
    for (const Folder &folder : folders())
        named << root + u'/' + folder.name;
    return named;
}

QStringList archivedFiles(const QString &archive)
{
    QStringList files = RunFiles::archivedNameBytes(archive);
    // Each byte takes two digits, so a folder entry "a/" reads 612f and is dropped.
    files.removeIf([](const QString &name) { return name.endsWith(QLatin1String("2f")); }); // "/"
    return files;
}

QStringList expectedFiles(const QString &root)
{
    QStringList names;
    // root must be absolute: mid(1) drops its leading slash, so "/r/new\nline" is expected as
    // "r/new\nline/file.txt".
    for (const QString &source : paths(root))
        names << QString::fromLatin1((source.mid(1).toUtf8() + "/file.txt").toHex());
    names.sort();
    return names;
}

void expectRestored(const QString &archive, const QString &folder, const QString &root)
{
    ZipEngine engine;
    engine.setArchivePath(archive);
    engine.setExtractFolder(folder);
    EXPECT_EQ(engine.StartUnzip(), ZipResult::Success);
    QStringList named;
    for (const Folder &source : folders()) {
        SCOPED_TRACE(source.name.toUtf8().toHex().toStdString());
        EXPECT_EQ(RunFiles::read(folder + root + u'/' + source.name + QStringLiteral("/file.txt")), source.content);
        named << source.name;
    }
    // Comparing the whole listing, not just looking for the named folders, is what exposes a twin.
    QStringList restored = QDir(folder + root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    restored.sort();
    named.sort();
    EXPECT_EQ(restored, named);
}

} // namespace NamedFolders
