#include "platform/zip/zipunzipoperation.h"

#include "platform/profile/sharedfolderfile.h"
#include "platform/system/fileattributes.h"
#include "platform/zip/zipengine.h"
#include "platform/zip/zipentrynames.h"
#include "platform/zip/zipentryplaces.h"
#include "platform/zip/zipentryworkers.h"
#include "platform/zip/zipextractpath.h"
#include "platform/zip/zipfilter.h"
#include "platform/zip/zipfolderwalk.h"
#include "platform/zip/zipresult.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

timespec timeSpec(const QDateTime &time)
{
    const qint64 ms = time.toMSecsSinceEpoch();
    return timespec{time_t(ms / 1000), long(ms % 1000) * 1000000L};
}

// The process's file mode creation mask, from the kernel's account of the process
// (asking umask() would change it for a moment for every thread); -1 when unknown.
int creationMask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("Umask:")) {
            bool ok = false;
            const int mask = line.mid(6).trimmed().toInt(&ok, 8);
            return ok ? mask : -1;
        }
    }
    return -1;
}

// The permission bits a restored file or folder takes: the stored ones without
// set-user-ID and set-group-ID (as unzip gives them back only when asked to: a restore
// makes no program that runs with the rights of the one restoring it), and without the
// write bits for its group and others that the user's mask removes (022 when it is
// unknown), as the user's own new files are made. The sticky bit stays.
mode_t restoredMode(const ZipEntryInfo &entry, int mask)
{
    const mode_t removed = (mask >= 0 ? mode_t(mask) : mode_t(022)) & (S_IWGRP | S_IWOTH);
    return mode_t(entry.unixMode & 01777) & ~removed;
}

// The mode a new file is created with: the entry's permissions where it keeps them.
mode_t creationMode(const ZipEntryInfo &entry)
{
    return (entry.unixMode & 0777) ? mode_t(entry.unixMode & 01777) : mode_t(0666);
}

// The entry's permissions and times on the extracted file, open as `fd`, which was
// created with mode `created` under the mask `mask` (the permissions need no change of
// their own where that gave them already).
void applyMetadata(int fd, const ZipEntryInfo &entry, mode_t created, int mask)
{
    struct stat st;
    const mode_t wanted = restoredMode(entry, mask);
    if (wanted & 0777) {
        if (!(created == wanted && mask >= 0 && (wanted & ~mode_t(mask)) == wanted))
            ::fchmod(fd, wanted);
    } else if ((entry.attributes & FileAttributes::ReadOnly) && ::fstat(fd, &st) == 0) {
        ::fchmod(fd, st.st_mode & 0555);
    }
    if (!entry.modified.isValid())
        return;
    const timespec times[2] = {timeSpec(entry.accessed.isValid() ? entry.accessed : entry.modified), timeSpec(entry.modified)};
    ::futimens(fd, times);
}

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Entries up to this size are read whole before their file is made.
constexpr quint64 WholeEntry = 256 << 10;

// How many entries are begun between two looks at whether the extraction folder's path
// still leads to the folder made.
constexpr quint64 TargetCheckInterval = 32;

// Why a file or folder could not be written, from the system's error number.
int writeFailure(int error)
{
    switch (error) {
    case EROFS:
        return ZipResult::WarnReadOnlyPlace;
    case ENOSPC:
    case EDQUOT:
        return ZipResult::WarnNoSpace;
    case EACCES:
    case EPERM:
        return ZipResult::WarnNoPermission;
    case ENAMETOOLONG:
        return ZipResult::WarnNameTooLong;
    default:
        return ZipResult::WarnCannotWriteFile;
    }
}

// Right after the folder walk failed, while errno tells why.
int refusal(ZipFolderWalk::Outcome outcome)
{
    return outcome == ZipFolderWalk::ThroughLink ? int(ZipResult::WarnThroughLink) : writeFailure(errno);
}

} // namespace

ZipUnzipOperation::ZipUnzipOperation(ZipEngine &engine, const ZipSettings &settings, const std::atomic_bool &abort,
                                     bool askBeforeEach, int threads)
    : ZipArchiveOperation(engine, settings, abort)
    , m_askBeforeEach(askBeforeEach)
    , m_threads(threads)
    , m_creationMask(creationMask())
{
}

int ZipUnzipOperation::run()
{
    if (m_settings.extractFolder.isEmpty())
        return finish(ZipResult::NoExtractFolder);
    ZipArchiveReader reader;
    // Each entry's local header is checked against its record as the entry is read, as a
    // test checks it: a file is never written under a name, or with data, that the
    // archive's own records contradict. (A set is not checked whole at the opening: one
    // damaged header would cost every entry.)
    const int opened = open(reader, ZipArchiveReader::HeaderCheckAsRead);
    if (opened != ZipResult::Success)
        return finish(opened);
    m_folder = QDir::cleanPath(QDir(m_settings.extractFolder).absolutePath());
    m_folderBytes = QFile::encodeName(m_folder);
    if (!m_folderBytes.endsWith('/'))
        m_folderBytes += '/';
    const QString &folder = m_folder;
    // How many folders it takes to make the extraction folder: itself and those above it.
    int targetMade = 0;
    for (QString missing = folder; !QFileInfo::exists(missing) && missing != QDir::rootPath();
         missing = QFileInfo(missing).path())
        ++targetMade;
    // The extraction folder as the door made it: every walk works in it by its descriptor,
    // whatever takes its path later.
    m_target = std::make_unique<SharedFolderFile::Folder>(folder, SharedFolderFile::Within::AnyFolder);
    if (!m_target->isOpen() || m_target->refused().refused()) {
        m_engine.setResultReason(m_target->refused().refused()
                                     ? SharedFolderFile::refusalText(QStringLiteral("The extraction folder"), folder,
                                                                     m_target->refused())
                                     : QStringLiteral("The extraction folder ") + folder + QStringLiteral(" cannot be created: ")
                                         + SharedFolderFile::folderProblem(folder, m_target->error()));
        return finish(ZipResult::CannotCreateFolder);
    }
    const QByteArray nativeFolder = QFile::encodeName(folder);
    ZipFolderWalk cleanUp(nativeFolder, m_target->duplicate());

    // Without stored paths there are no folders to make.
    const QVector<quint64> taken = takeChosenPlaces(reader, m_settings.storePaths ? std::function<bool(quint64)>() : [&](quint64 index) {
        return !reader.centralEntry(index).isDirectory();
    });
    // Names or masks that take no entry at all are no success.
    if (taken.isEmpty() && m_settings.choosesEntries())
        return finish(ZipResult::NothingToDo);
    // Entries that meet at one place are judged before any is written: which one a place takes
    // does not hang on which is written first. Those the filters leave out have no say.
    const bool filtered = ZipFilter::filters(m_settings);
    const ZipEntryPlaces places(reader, taken, m_settings.storePaths, [&](quint64 index) {
        if (!filtered)
            return true;
        const ZipEntryInfo entry = reader.centralEntry(index);
        return ZipFilter::reason(m_settings, entry.isDirectory(), entry.size, entry.modified, entry.attributes)
            == ZipResult::SkipNone;
    }, m_abort);
    m_places = &places;
    // A handler that answers for each entry in turn leaves nothing to do side by side.
    ZipEntryWorkers workers(m_pump, m_abort, m_perFileEvents && m_askBeforeEach ? 1 : m_threads);
    const quint64 bytes = m_counts.bytesTotal;
    std::vector<QByteArray> madeFolders;
    QSet<QByteArray> restoredFolders;
    m_pump.run([&] {
        m_folders.assign(size_t(taken.size()), NoFolder);
        m_order = std::make_unique<ZipExtractOrder>(QFile::encodeName(folder).size());
        std::mutex walksMutex;
        std::vector<std::shared_ptr<ZipFolderWalk>> walks;
        workers.run(reader, taken.size(), bytes, [&](const ZipArchiveReader &own) {
            auto walk = std::make_shared<ZipFolderWalk>(nativeFolder, m_target->duplicate());
            {
                const std::lock_guard lock(walksMutex);
                walks.push_back(walk);
            }
            return [this, &own, walk, &workers, &taken](qsizetype slot) {
                process(own, *walk, workers, plan(own, workers, taken, slot), slot);
            };
        });
        m_order.reset();
        QSet<QByteArrayView> made;
        for (const auto &walk : walks)
            for (const QByteArrayView path : walk->made())
                made.insert(path);
        for (const QByteArrayView path : made)
            madeFolders.push_back(path.toByteArray());
        restoredFolders = applyFolderMetadata(reader, taken, made);
    });
    m_places = nullptr;
    // A restore that wrote no file failed, by what kept most of its files back.
    const bool moved = workers.halted() || !m_target->atItsPath();
    const bool failed = !m_abort && !moved && m_filesRestored == 0 && anyError();
    // The folders made for files that then failed go again, only while empty: all of
    // them when no file was written, else those not restored as folder entries.
    removeEmptyFolders(cleanUp, madeFolders, failed ? QSet<QByteArray>() : restoredFolders, targetMade);
    if (moved) {
        const QString now = m_target->currentPath();
        m_engine.setResultReason(QStringLiteral("The extraction folder ") + folder
                                 + QStringLiteral(" was moved or replaced while the files were restored into it (its "
                                                  "path no longer leads to the folder the restore made): the restore "
                                                  "stopped.")
                                 + (m_filesRestored == 0 ? QStringLiteral(" No file was restored.")
                                        : now.isEmpty()  ? QString()
                                                         : QStringLiteral(" The files restored so far are in ") + now + u'.'));
        return finish(ZipResult::ExtractFolderMoved);
    }
    if (failed)
        return finish(ZipResult::noFileRestored(commonestError()));
    return finish(m_abort ? ZipResult::Aborted : ZipResult::Success);
}

void ZipUnzipOperation::removeEmptyFolders(ZipFolderWalk &walk, std::vector<QByteArray> made,
                                           const QSet<QByteArray> &kept, int targetMade)
{
    std::stable_sort(made.begin(), made.end(), [](const QByteArray &a, const QByteArray &b) {
        return a.count('/') > b.count('/');
    });
    for (const QByteArray &path : made)
        if (!kept.contains(path))
            walk.removeEmpty(path);
    walk.removeEmptyRoot(targetMade);
}

ZipUnzipOperation::Planned ZipUnzipOperation::plan(const ZipArchiveReader &reader, ZipEntryWorkers &workers,
                                                   const QVector<quint64> &taken, qsizetype slot)
{
    const std::lock_guard lock(m_planMutex);
    for (; m_planned <= slot; ++m_planned) {
        const quint64 index = taken[m_planned];
        Planned p{{index, reader.centralEntry(index)}, {}, 0, -1};
        const bool folder = p.chosen.entry.isDirectory();
        if (folder)
            m_folders[size_t(m_planned)] = FolderEntry;
        p.native = nativeDestination(p.chosen.entry, &p.refusal);
        if (!p.refusal)
            p.after = m_order->reach(m_planned, p.native, folder, [&workers] { return workers.firstUnfinished(); });
        m_plans.emplace(m_planned, std::move(p));
    }
    const auto planned = m_plans.find(slot);
    Planned taking = std::move(planned->second);
    m_plans.erase(planned);
    return taking;
}

QByteArray ZipUnzipOperation::nativeDestination(const ZipEntryInfo &entry, int *refusal) const
{
    const QByteArray name = entry.nameBytes();
    QByteArray cleaned;
    const ZipExtractPath::Place place = ZipExtractPath::place(name, m_settings.storePaths, m_folderBytes.size(), cleaned);
    if (refusal)
        *refusal = place.refusal;
    if (place.path.isEmpty())
        return {};
    QByteArray native;
    native.reserve(m_folderBytes.size() + place.path.size());
    native.append(m_folderBytes).append(place.path);
    return native;
}

void ZipUnzipOperation::process(const ZipArchiveReader &reader, ZipFolderWalk &walk, ZipEntryWorkers &workers,
                                const Planned &planned, qsizetype slot)
{
    const ZipEntryInfo &entry = planned.chosen.entry;
    // The extraction folder itself is there already.
    if (planned.native.isEmpty() && entry.isDirectory() && ZipExtractPath::namesTheFolder(entry.name)) {
        workers.post(slot, [this, entry] { entryDone(entry, 0, 0); });
        return;
    }
    if (planned.refusal) {
        // A nameless entry is damaged, as the reading says (without reading any data).
        const int warning = entry.name.isEmpty() ? reader.readEntry(planned.chosen.index, [](const char *, qint64) { return false; })
                                                 : planned.refusal;
        workers.post(slot, [this, entry, warning] {
            warn(entry.name, warning);
            countSkipped(entry);
        });
        return;
    }
    if (const int refused = m_places->refusal(slot)) {
        workers.post(slot, [this, entry, refused] { entryDone(entry, refused, 0); });
        return;
    }
    workers.waitForSlotsUpTo(planned.after);
    // Nothing more is written once the extraction folder's path leads elsewhere (looked at
    // every few entries: walking the path costs more than writing a small file).
    if (m_entriesBegun++ % TargetCheckInterval == 0 && !m_target->atItsPath()) {
        workers.halt();
        return;
    }
    // A link this restore made is not a file of the user's to overwrite: nothing is
    // written through it (at its place or in a folder below it), and nobody is asked.
    if (throughMadeLink(planned.native)) {
        workers.post(slot, [this, entry] { entryDone(entry, ZipResult::WarnThroughLink, entry.size); });
        return;
    }
    const bool asks = m_perFileEvents && m_askBeforeEach;
    bool exists = false;
    QDateTime existingModified;
    if (asks || m_settings.skipWhenInArchive || m_settings.skipWhenNotInArchive || m_settings.skipWhenOlderDate)
        exists = existing(walk, planned.native, existingModified);
    int reason = ZipFilter::reason(m_settings, entry.isDirectory(), entry.size, entry.modified, entry.attributes);
    if (reason == ZipResult::SkipNone)
        reason = skipRule(entry, existingModified, exists);
    // The handler sees the destination as text, and may choose another.
    const QString plannedDestination =
        asks ? ZipExtractPath::destination(m_folder, entry.name, m_settings.storePaths) : QString();
    QString destination = plannedDestination;
    bool skipped = reason != ZipResult::SkipNone;
    if (asks && !exists && m_settings.preprocessExistingOnly) {
        workers.post(slot, [this, name = entry.name, destination, skipped]() mutable {
            emit m_engine.UnzipPreprocessingFile(name, destination, skipped, false);
        });
    } else if (asks) {
        workers.call(slot, [&] { emit m_engine.UnzipPreprocessingFile(entry.name, destination, skipped, exists); });
    }
    if (m_abort)
        return;
    if (skipped) {
        workers.post(slot, [this, entry, reason] { reason != ZipResult::SkipNone ? skip(entry, reason) : countSkipped(entry); });
        return;
    }
    // The handler may have chosen another destination.
    const QByteArray native = destination == plannedDestination ? planned.native : QFile::encodeName(destination);
    const int warning = extract(reader, walk, workers, slot, planned.chosen, native);
    if (m_abort && !warning)
        return;
    if (!ZipResult::isError(warning) && entry.isDirectory() && native == planned.native)
        m_folders[size_t(slot)] = FolderMade;
    workers.post(slot, [this, entry, warning] {
        const bool written = !ZipResult::isError(warning) || warning == ZipResult::WarnCrcDisputed;
        m_filesRestored += !entry.isDirectory() && written ? 1 : 0;
        entryDone(entry, warning, entry.size);
    });
}

QSet<QByteArray> ZipUnzipOperation::applyFolderMetadata(const ZipArchiveReader &reader, const QVector<quint64> &taken,
                                                        const QSet<QByteArrayView> &made) const
{
    struct Finished
    {
        QByteArray native;
        ZipEntryInfo entry;
    };
    std::vector<Finished> folders;
    QSet<QByteArray> finished;
    const auto finish = [&](const QByteArray &native, const ZipEntryInfo &entry) {
        const QByteArray path = native.endsWith('/') ? native.chopped(1) : native;
        if (!finished.contains(path)) {
            finished.insert(path);
            folders.push_back({path, entry});
        }
    };
    QSet<QByteArray> restored;
    for (qsizetype slot = 0; slot < taken.size(); ++slot) {
        if (m_folders[size_t(slot)] == FolderMade) {
            const ZipEntryInfo entry = reader.centralEntry(taken[slot]);
            const QByteArray native = nativeDestination(entry);
            restored.insert(native.endsWith('/') ? native.chopped(1) : native);
            finish(native, entry);
        }
    }
    // A folder made only to hold the entries taken keeps the mode the archive stored for
    // it all the same: a file restored from a private folder stays private.
    const auto madeOnTheWay = [&made](const QByteArray &native) {
        return !native.isEmpty() && made.contains(native.endsWith('/') ? native.chopped(1) : native);
    };
    const auto finishMadeOnTheWay = [&](const QByteArray &native, const ZipEntryInfo &entry) {
        if (madeOnTheWay(native))
            finish(native, entry);
    };
    // The slots a stop left unplanned are looked at too.
    for (qsizetype slot = 0; slot < taken.size(); ++slot) {
        if (slot < m_planned && m_folders[size_t(slot)] == NoFolder)
            continue;
        if (const ZipEntryInfo entry = reader.centralEntry(taken[slot]); entry.isDirectory())
            finishMadeOnTheWay(nativeDestination(entry), entry);
    }
    // The folder entries the entry patterns leave out (without stored paths no folder is
    // made; without entry patterns every entry is taken).
    if (m_settings.storePaths && m_settings.choosesEntries()) {
        qsizetype next = 0;
        for (quint64 i = 0, count = reader.entryCount(); i < count; ++i) {
            if (next < taken.size() && taken[next] == i) {
                ++next;
                continue;
            }
            if (!reader.entryName(i).endsWith(u'/'))
                continue;
            if (const ZipEntryInfo entry = reader.centralEntry(i); entry.isDirectory())
                finishMadeOnTheWay(nativeDestination(entry), entry);
        }
    }
    // Deepest first, once everything inside them is written: a folder that may not be
    // written to (0555) is filled before it takes its mode, and one that may not be
    // entered (0600) still lets the folders below it be reached.
    std::stable_sort(folders.begin(), folders.end(), [](const Finished &a, const Finished &b) {
        return a.native.count('/') > b.native.count('/');
    });
    // Through the folders' own descriptors: no link put in a path meanwhile is followed.
    ZipFolderWalk walk(QFile::encodeName(m_folder), m_target->duplicate());
    ZipFolderWalk::Outcome outcome = ZipFolderWalk::Failed;
    for (const Finished &done : folders) {
        const ZipEntryInfo &entry = done.entry;
        const int fd = walk.open(done.native, outcome);
        if (fd < 0)
            continue;
        if (entry.modified.isValid()) {
            const timespec times[2] = {timeSpec(entry.accessed.isValid() ? entry.accessed : entry.modified),
                                       timeSpec(entry.modified)};
            ::futimens(fd, times);
        }
        // The mode the folder was stored with, where the archive keeps one; a folder that
        // was there before keeps its own.
        if (const mode_t mode = restoredMode(entry, m_creationMask); (mode & 0777) && made.contains(QByteArrayView(done.native)))
            ::fchmod(fd, mode);
    }
    return restored;
}

bool ZipUnzipOperation::existing(ZipFolderWalk &walk, const QByteArray &native, QDateTime &modified)
{
    const qsizetype cut = native.lastIndexOf('/');
    ZipFolderWalk::Outcome outcome = ZipFolderWalk::Failed;
    const int folder = walk.reachExisting(cut > 0 ? native.left(cut) : QByteArray("/"), outcome);
    const QByteArray name = native.mid(cut + 1);
    struct stat st;
    if (folder < 0 || name.isEmpty() || ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    // A link the user has there is dated by what it leads to.
    if (S_ISLNK(st.st_mode) && ::fstatat(folder, name.constData(), &st, 0) != 0)
        return true;
    modified = QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec);
    return true;
}

bool ZipUnzipOperation::throughMadeLink(const QByteArray &native)
{
    const std::lock_guard lock(m_linksMutex);
    return m_links.reach(QByteArrayView(native).sliced(m_folderBytes.size()));
}

void ZipUnzipOperation::removeLeftPartials(const QByteArray &path, int folder)
{
    {
        const std::lock_guard lock(m_sweptMutex);
        if (m_swept.contains(path))
            return;
        m_swept.insert(path);
    }
    ZipExtractPath::removeLeftPartials(folder);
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

int ZipUnzipOperation::extract(const ZipArchiveReader &reader, ZipFolderWalk &walk, ZipEntryWorkers &workers,
                               qsizetype slot, const Chosen &chosen, const QByteArray &destination)
{
    const ZipEntryInfo &entry = chosen.entry;
    if (ZipEntryNames::tooLong(std::string_view(destination.constData(), size_t(destination.size()))))
        return ZipResult::WarnNameTooLong; // a path the system cannot name
    ZipFolderWalk::Outcome outcome = ZipFolderWalk::Failed;
    if (entry.isDirectory()) {
        // Read as a test reads it (its local header checked, any data it holds): a folder
        // entry the test calls damaged makes no folder.
        const int read = reader.readEntry(chosen.index, [](const char *, qint64) { return true; });
        if (ZipResult::isError(read))
            return read;
        return walk.open(destination, outcome) < 0 ? refusal(outcome) : read;
    }
    const qsizetype cut = destination.lastIndexOf('/');
    const QByteArray parent = cut > 0 ? destination.left(cut) : QByteArray("/");
    const int folder = walk.open(parent, outcome);
    if (folder < 0)
        return refusal(outcome);
    // Files a restore into this folder left half written when it was killed go.
    removeLeftPartials(parent, folder);
    const QByteArray name = destination.mid(cut + 1);
    if (entry.isSymLink()) {
        const int warning = extractLink(reader, chosen.index, folder, name);
        if (!ZipResult::isError(warning) && destination.startsWith(m_folderBytes)) {
            const std::lock_guard lock(m_linksMutex);
            m_links.add(QByteArrayView(destination).sliced(m_folderBytes.size()));
        }
        return warning;
    }
    Chosen timed = chosen; // the file takes the access time too
    reader.readLocalTimes(timed.index, timed.entry);
    return extractFile(reader, workers, slot, timed, folder, name, walk.inside(destination));
}

int ZipUnzipOperation::extractFile(const ZipArchiveReader &reader, ZipEntryWorkers &workers, qsizetype slot,
                                   const Chosen &chosen, int folder, const QByteArray &name, bool inside)
{
    const ZipEntryInfo &entry = chosen.entry;
    // A small entry is read whole and checked first; where nothing has its name yet it
    // is then made under that name at once, without a detour through another name.
    QByteArray whole;
    bool fits = entry.size <= WholeEntry;
    // The reading's warning: the file is written only when it is no error, or where the
    // data may be sound (disputed), only in a place no file holds yet.
    int read = 0;
    const auto disputed = [&read] { return read == ZipResult::WarnCrcDisputed; };
    if (fits) {
        read = reader.readEntry(chosen.index, [&](const char *data, qint64 size) {
            fits = quint64(whole.size() + size) <= WholeEntry;
            if (fits)
                whole.append(data, size);
            return fits && !m_abort;
        });
        if ((ZipResult::isError(read) && !disputed()) || m_abort)
            return read;
    }
    if (fits) {
        const mode_t mode = creationMode(entry);
        const int fd = ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            const bool written = writeAll(fd, whole.constData(), whole.size());
            int error = errno;
            if (written)
                applyMetadata(fd, entry, mode, m_creationMask);
            const bool closed = ::close(fd) == 0;
            if (closed && written)
                return read;
            error = written ? errno : error;
            ::unlinkat(folder, name.constData(), 0);
            return writeFailure(error);
        }
        if (errno != EEXIST)
            return writeFailure(errno);
        if (disputed())
            return ZipResult::WarnCrcError; // the file there is kept
    }
    // A file in the folder never takes the place of a link there.
    struct stat st;
    if (inside && ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        return ZipResult::WarnThroughLink;
    // Written beside the destination, which it replaces only when complete and sound;
    // made anew, so that nothing already there (a link) is followed.
    QByteArray partial;
    const int fd = ZipExtractPath::createBeside(folder, name, 0666, partial);
    if (fd < 0)
        return writeFailure(errno);
    bool writeFailed = false;
    int writeError = 0;
    if (fits) {
        writeFailed = !writeAll(fd, whole.constData(), whole.size());
        writeError = errno;
    } else {
        quint64 done = 0;
        read = reader.readEntry(chosen.index, [&](const char *data, qint64 size) {
            if (!writeAll(fd, data, size)) {
                writeFailed = true;
                writeError = errno;
                return false;
            }
            done += quint64(size);
            if (m_perFileEvents && done < entry.size)
                workers.post(slot, [this, entry, done] { entryProgress(entry, done); });
            return !m_abort;
        });
    }
    const bool sound = (!ZipResult::isError(read) || disputed()) && !writeFailed && !m_abort;
    if (sound)
        applyMetadata(fd, entry, 0666, m_creationMask);
    if (::close(fd) != 0 && !writeFailed) {
        writeFailed = true;
        writeError = errno;
    }
    // Data in dispute never take the place of a file there.
    bool keptThere = false;
    if (sound && !writeFailed) {
        if (::renameat2(folder, partial.constData(), folder, name.constData(), disputed() ? RENAME_NOREPLACE : 0) == 0)
            return read;
        keptThere = disputed() && errno == EEXIST;
        writeFailed = !keptThere;
        writeError = errno;
    }
    ::unlinkat(folder, partial.constData(), 0);
    if (keptThere)
        return ZipResult::WarnCrcError;
    if (ZipResult::isError(read))
        return read;
    return m_abort && !writeFailed ? 0 : writeFailure(writeError);
}

int ZipUnzipOperation::extractLink(const ZipArchiveReader &reader, quint64 index, int folder, const QByteArray &name)
{
    QByteArray target;
    // The reader refuses a target no link can hold (empty, too long, with a NUL).
    const int warning = reader.readEntry(index, [&](const char *data, qint64 size) {
        target.append(data, size);
        return !m_abort;
    });
    if (ZipResult::isError(warning) || m_abort)
        return warning;
    // Made under a name of our own beside the destination, which it replaces in one
    // rename (a link already there included: nothing is written through it); a link
    // that cannot be made leaves what was there.
    QByteArray partial;
    const int fd = ZipExtractPath::createBeside(folder, name, 0600, partial);
    if (fd < 0)
        return ZipResult::WarnCannotWriteFile;
    ::close(fd);
    ::unlinkat(folder, partial.constData(), 0);
    if (::symlinkat(target.constData(), folder, partial.constData()) != 0)
        return ZipResult::WarnCannotWriteFile;
    if (::renameat(folder, partial.constData(), folder, name.constData()) != 0) {
        ::unlinkat(folder, partial.constData(), 0);
        return ZipResult::WarnCannotWriteFile;
    }
    return warning;
}
