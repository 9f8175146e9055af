// The self-extractor. Put in front of an archive (with a block of texts between them),
// it extracts that archive:
//   <program> [--target FOLDER]
// Without a folder it shows its title and introduction and asks for one, proposing
// the default folder. Exits 0 when every entry was extracted, 1 otherwise, 2 on bad
// usage.

#include "platform/zip/sfx/sfxextraction.h"
#include "platform/zip/zipdirectory.h"
#include "platform/zip/zipselfextractor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <limits>

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

void show(const QString &text)
{
    if (!text.trimmed().isEmpty())
        out() << text.trimmed() << Qt::endl;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString target;
    if (args.size() == 2 && args[0] == QStringLiteral("--target")) {
        target = args[1];
    } else if (!args.isEmpty()) {
        QTextStream(stderr) << "usage: " << QFileInfo(app.applicationFilePath()).fileName() << " [--target FOLDER]" << Qt::endl;
        return 2;
    }

    const QString self = QCoreApplication::applicationFilePath();
    ZipDirectory directory;
    if (!directory.read(self) || directory.entries().isEmpty()) {
        QTextStream(stderr) << "This program holds no archive it can extract." << Qt::endl;
        return 1;
    }
    qint64 archiveStart = std::numeric_limits<qint64>::max();
    for (const ZipDirectory::Entry &entry : directory.entries())
        archiveStart = std::min(archiveStart, qint64(entry.record.localHeaderOffset));
    ZipSelfExtractor::Texts texts;
    QFile file(self);
    if (file.open(QIODevice::ReadOnly))
        ZipSelfExtractor::readBlock(file, archiveStart, texts);

    show(texts.title);
    show(texts.introduction);
    if (target.isEmpty()) {
        const QString proposed = texts.defaultFolder.isEmpty() ? QDir::currentPath() : texts.defaultFolder;
        out() << "Folder to extract to [" << proposed << "]: " << Qt::flush;
        target = QTextStream(stdin).readLine().trimmed();
        if (target.isEmpty())
            target = proposed;
    }

    SfxExtraction extraction(self, target);
    if (!extraction.open()) {
        QTextStream(stderr) << extraction.error() << Qt::endl;
        return 1;
    }
    int failed = 0;
    for (const ZipDirectory::Entry &entry : directory.entries()) {
        if (!extraction.extract(entry)) {
            QTextStream(stderr) << entry.name << ": " << extraction.error() << Qt::endl;
            ++failed;
        }
    }
    if (failed) {
        QTextStream(stderr) << failed << " of " << directory.entries().size() << " entries were not extracted." << Qt::endl;
        return 1;
    }
    show(texts.success);
    show(texts.readme);
    return 0;
}
