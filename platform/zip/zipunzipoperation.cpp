#include "platform/zip/zipunzipoperation.h"

#include "platform/system/fileattributes.h"
#include "platform/zip/zipengine.h"
#include "platform/zip/zipextractpath.h"
#include "platform/zip/zipfilter.h"
#include "platform/zip/zipresult.h"

#include <QDir>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

timespec timeSpec(const QDateTime &time)
{
    const qint64 ms = time.toMSecsSinceEpoch();
    return timespec{time_t(ms / 1000), long(ms % 1000) * 1000000L};
}

// The entry's permissions and times on the extracted file.
void applyMetadata(const QByteArray &native, const ZipEntryInfo &entry)
{
    struct stat st;
    if (entry.unixMode & 0777)
        ::chmod(native.constData(), entry.unixMode & 0777);
    else if ((entry.attributes & FileAttributes::ReadOnly) && ::stat(native.constData(), &st) == 0)
        ::chmod(native.constData(), st.st_mode & 0555);
    if (!entry.modified.isValid())
        return;
    const timespec times[2] = {timeSpec(entry.accessed.isValid() ? entry.accessed : entry.modified), timeSpec(entry.modified)};
    ::utimensat(AT_FDCWD, native.constData(), times, 0);
}

} // namespace

ZipUnzipOperation::ZipUnzipOperation(ZipEngine &engine, const ZipSettings &settings, const std::atomic_bool &abort,
                                     bool askBeforeEach)
    : ZipArchiveOperation(engine, settings, abort)
    , m_askBeforeEach(askBeforeEach)
{
}

int ZipUnzipOperation::run()
{
    if (m_settings.extractFolder.isEmpty())
        return finish(ZipResult::NoExtractFolder);
    ZipArchiveReader reader;
    const int opened = open(reader, false);
    if (opened != ZipResult::Success)
        return finish(opened);
    const QString folder = QDir::cleanPath(QDir(m_settings.extractFolder).absolutePath());
    if (!QDir().mkpath(folder))
        return finish(ZipResult::CannotCreateFolder);

    // Without stored paths there are no folders to make.
    const QVector<quint64> taken =
        takeChosen(reader, [this](const ZipEntryInfo &entry) { return m_settings.storePaths || !entry.isDirectory(); });
    m_pump.run([&] {
        for (const quint64 index : taken) {
            if (m_abort)
                break;
            process(reader, index, folder);
        }
    });
    return finish(m_abort ? ZipResult::Aborted : ZipResult::Success);
}

void ZipUnzipOperation::process(const ZipArchiveReader &reader, quint64 index, const QString &folder)
{
    const ZipEntryInfo entry = reader.entry(index);
    QString destination = ZipExtractPath::destination(folder, entry.name, m_settings.storePaths);
    // A name that is not UTF-8 is restored as its bytes.
    const QByteArray nativeDestination = entry.nativeName.isEmpty()
        ? QFile::encodeName(destination)
        : ZipExtractPath::nativeDestination(folder, entry.nativeName, m_settings.storePaths);
    if (destination.isEmpty() || nativeDestination.isEmpty()) {
        m_pump.post([this, entry] {
            warn(entry.name, ZipResult::WarnUnsafeName);
            countSkipped(entry);
        });
        return;
    }
    struct stat st;
    const bool exists = ::lstat(nativeDestination.constData(), &st) == 0;
    const QDateTime existingModified = ::stat(nativeDestination.constData(), &st) == 0
        ? QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec)
        : QDateTime();
    int reason = ZipFilter::reason(m_settings, entry.isDirectory(), entry.size, entry.modified, entry.attributes);
    if (reason == ZipResult::SkipNone)
        reason = skipRule(entry, existingModified, exists);
    const QString offered = destination;
    bool skipped = reason != ZipResult::SkipNone;
    if (m_perFileEvents && m_askBeforeEach)
        m_pump.call([&] { emit m_engine.UnzipPreprocessingFile(entry.name, destination, skipped, exists); });
    if (m_abort)
        return;
    if (skipped) {
        m_pump.post([this, entry, reason] { reason != ZipResult::SkipNone ? skip(entry, reason) : countSkipped(entry); });
        return;
    }
    // The handler may have chosen another destination.
    const QByteArray native = destination == offered ? nativeDestination : QFile::encodeName(destination);
    const int warning = ZipExtractPath::throughLink(QFile::encodeName(folder), native) ? int(ZipResult::WarnThroughLink)
                                                                                     : extract(reader, index, entry, native);
    if (m_abort && !warning)
        return;
    m_pump.post([this, entry, warning] { entryDone(entry, warning, entry.size); });
}

int ZipUnzipOperation::skipRule(const ZipEntryInfo &entry, const QDateTime &existingModified, bool exists) const
{
    if (m_settings.skipWhenInArchive && exists)
        return ZipResult::SkipExists;
    if (m_settings.skipWhenNotInArchive && !exists)
        return ZipResult::SkipNotExists;
    if (m_settings.skipWhenOlderDate && exists
        && entry.modified.toSecsSinceEpoch() < existingModified.toSecsSinceEpoch())
        return ZipResult::SkipNewerOnDisk;
    return ZipResult::SkipNone;
}

int ZipUnzipOperation::extract(const ZipArchiveReader &reader, quint64 index, const ZipEntryInfo &entry,
                               const QByteArray &destination)
{
    if (entry.isDirectory())
        return ZipExtractPath::makeFolders(destination) ? 0 : int(ZipResult::WarnCannotWriteFile);
    if (!ZipExtractPath::makeFolders(destination.left(destination.lastIndexOf('/'))))
        return ZipResult::WarnCannotWriteFile;
    if (entry.isSymLink())
        return extractLink(reader, index, destination);

    // Written beside the destination, which it replaces only when complete and sound;
    // made anew, so that nothing already there (a link) is followed.
    QByteArray partial;
    const int fd = ZipExtractPath::createBeside(AT_FDCWD, destination, 0666, partial);
    QFile out;
    if (fd < 0 || !out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0) {
            ::close(fd);
            ::unlink(partial.constData());
        }
        return ZipResult::WarnCannotWriteFile;
    }
    quint64 done = 0;
    bool writeFailed = false;
    const int warning = reader.readEntry(index, [&](const char *data, qint64 size) {
        if (out.write(data, size) != size) {
            writeFailed = true;
            return false;
        }
        done += quint64(size);
        if (m_perFileEvents && done < entry.size)
            m_pump.post([this, entry, done] { ZipEvents::fileStatus(m_engine, entry.name, entry.size, entry.compressedSize, done, false); });
        return !m_abort;
    });
    writeFailed = !out.flush() || writeFailed;
    out.close();
    const bool complete = !warning && !writeFailed && !m_abort;
    if (complete && ::rename(partial.constData(), destination.constData()) == 0) {
        applyMetadata(destination, entry);
        return 0;
    }
    ::unlink(partial.constData());
    if (warning)
        return warning;
    return m_abort && !writeFailed ? 0 : int(ZipResult::WarnCannotWriteFile);
}

int ZipUnzipOperation::extractLink(const ZipArchiveReader &reader, quint64 index, const QByteArray &destination)
{
    QByteArray target;
    const int warning = reader.readEntry(index, [&](const char *data, qint64 size) {
        target.append(data, size);
        return !m_abort && target.size() < PATH_MAX;
    });
    if (warning || m_abort)
        return warning;
    if (target.size() >= PATH_MAX)
        return ZipResult::WarnDataError; // no link target is that long
    // Made under a name of our own beside the destination, which it replaces in one
    // rename: a link that cannot be made leaves what was there.
    QByteArray partial;
    const int fd = ZipExtractPath::createBeside(AT_FDCWD, destination, 0600, partial);
    if (fd < 0)
        return ZipResult::WarnCannotWriteFile;
    ::close(fd);
    ::unlink(partial.constData());
    if (::symlink(target.constData(), partial.constData()) != 0)
        return ZipResult::WarnCannotWriteFile;
    if (::rename(partial.constData(), destination.constData()) != 0) {
        ::unlink(partial.constData());
        return ZipResult::WarnCannotWriteFile;
    }
    return 0;
}
