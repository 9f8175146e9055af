#include "tests/fuzz/zipcheck/zipcheck.h"

#include "platform/zip/zipengine.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> workspace;

// Every path below the folder, links not followed.
QSet<QString> everythingUnder(const QString &folder)
{
    QSet<QString> found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.insert(it.next());
    return found;
}

} // namespace

namespace ZipCheck {

void setUp(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: the process ends with it, after Qt's own globals.
    new QCoreApplication(*argc, *argv);
    workspace = std::make_unique<QTemporaryDir>();
    if (!workspace->isValid())
        std::abort();
}

void run(const QList<std::pair<QString, QByteArray>> &files)
{
    const QString root = workspace->path();
    const QString archives = root + QStringLiteral("/archives");
    const QString target = root + QStringLiteral("/archives/target");
    QDir().mkpath(target);
    QSet<QString> expected{target};
    for (const auto &[name, bytes] : files) {
        QFile file(archives + u'/' + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            std::abort();
        expected.insert(file.fileName());
    }
    const QString archive = archives + u'/' + files.last().first;

    {
        ZipEngine engine;
        engine.setArchivePath(archive);
        engine.setArchivePassword(QStringLiteral("secret"));
        engine.ListArchive();
        engine.StartTest();
        engine.setExtractFolder(target);
        engine.StartUnzip();
    }

    // Beside the target only the archive's own files, below the workspace nothing else.
    QSet<QString> outside = everythingUnder(root);
    for (const QString &path : everythingUnder(target))
        outside.remove(path);
    outside.remove(archives);
    if (outside != expected) {
        qWarning("written outside the extraction folder: %s",
                 qPrintable(QStringList((outside - expected).values()).join(u' ')));
        std::abort();
    }
    // By bytes: an entry whose name is not UTF-8 is extracted under its own bytes, which
    // Qt's file names cannot spell.
    std::error_code error;
    std::filesystem::remove_all(QFile::encodeName(archives).toStdString(), error);
    if (error)
        std::abort();
}

} // namespace ZipCheck
