#include "platform/zip/zipcreateoperation.h"

#include "platform/profile/sharedfolderfile.h"

#include "platform/system/destinationfilesystem.h"
#include "platform/system/freedmemory.h"
#include "platform/system/nativename.h"
#include "platform/zip/zipcarryover.h"
#include "platform/zip/zipcompressor.h"
#include "platform/zip/zipengine.h"
#include "platform/zip/zipmask.h"
#include "platform/zip/zipoutput.h"
#include "platform/zip/zipresult.h"
#include "platform/zip/zipselfextractor.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <numeric>

#include <sys/stat.h>

namespace {

// An entry name as an archive may hold it: relative, with no empty, "." or ".." parts.
QString normalisedName(const QString &name, bool directory)
{
    QStringList parts;
    for (const QString &part : name.split(u'/', Qt::SkipEmptyParts)) {
        if (part != QStringLiteral(".") && part != QStringLiteral(".."))
            parts.append(part);
    }
    QString result = parts.join(u'/');
    if (directory && !result.isEmpty())
        result += u'/';
    // A name that is already so stays the one text it was (no second copy of every name).
    return result == name ? name : result;
}

// Whoever may read the open file may run it.
void makeExecutable(int descriptor)
{
    struct stat written;
    if (::fstat(descriptor, &written) != 0)
        return;
    mode_t mode = written.st_mode & 07777;
    for (const auto &[read, run] : {std::pair{S_IRUSR, S_IXUSR}, std::pair{S_IRGRP, S_IXGRP}, std::pair{S_IROTH, S_IXOTH}}) {
        if (mode & read)
            mode |= run;
    }
    ::fchmod(descriptor, mode);
}

// At most how many bytes an archive of the files taken comes to, whatever their
// compression and encryption: each file's data stored, or deflated and never more than a
// thousandth larger; for each entry its two headers, descriptor, extra fields and cipher
// data (each name at most four times, the comment twice, and 1 KiB besides); what the
// archive an update starts from holds (`existing` bytes); the end records and comment.
qint64 archiveSizeAtMost(const ZipFoundFiles &taken, qint64 existing, qint64 comment)
{
    constexpr qint64 perEntry = 1024;
    qint64 total = existing + comment + perEntry;
    for (qsizetype index = 0; index < taken.size(); ++index) {
        const ZipFoundFiles::Entry &entry = taken.entry(index);
        const qint64 data = (entry.flags & ZipFoundFiles::Link) ? qint64(entry.lengths[ZipFoundFiles::LinkTarget])
                                                                  : entry.size;
        const qint64 names = qint64(entry.lengths[ZipFoundFiles::Name]) + entry.lengths[ZipFoundFiles::NativeName];
        total += data + (data >> 10) + perEntry + 4 * names + 2 * qint64(entry.lengths[ZipFoundFiles::Comment]);
    }
    return total;
}

// The data of one file of the list for the compressor, encrypted when `cipher` is given
// and on. Made while the compressor's threads wait: only what the task needs, the path
// not copied.
ZipCompressionTask compressionTask(const ZipFoundFiles &files, qsizetype index, const ZipEntryCipher *cipher)
{
    const ZipFoundFiles::Entry &file = files.entry(index);
    ZipCompressionTask task;
    task.nativePath = ZipFoundFiles::openablePath(file);
    task.size = file.size;
    task.link = file.flags & ZipFoundFiles::Link;
    if (task.link)
        task.linkTarget = files.text(file, ZipFoundFiles::LinkTarget).toByteArray();
    task.device = file.device;
    task.inode = file.inode;
    if (cipher && cipher->enabled() && !ZipParallelCompressor::isChunked(file.size)) {
        const quint32 dosTime = ZipFormat::dosDateTime(file.modified);
        task.encryptor = [cipher = *cipher, dosTime](quint32 crc) { return cipher.encryptor(crc, dosTime, false); };
    }
    return task;
}

// The path a name stands for: a folder's without its closing "/".
QByteArrayView pathOfName(QByteArrayView name)
{
    return name.endsWith('/') ? name.chopped(1) : name;
}

// The folder a path lies in; empty at the top.
QByteArrayView folderAbove(QByteArrayView path)
{
    const qsizetype cut = path.lastIndexOf('/');
    return cut > 0 ? path.first(cut) : QByteArrayView();
}

// Which entries of the archive an update starts from give way to the files taken, as a
// new backup of them would hold them: the entry of the same name, and the entry of a
// path now stored as another kind (a file or link where the archive holds a folder, a
// folder where it holds a file or link) with every entry below an old folder or link
// that is now a file or link. The entries of files that are gone stay.
QVector<bool> entriesGivingWay(const ZipDirectory &directory, const ZipFoundFiles &taken)
{
    QSet<QByteArrayView> names;
    QSet<QByteArrayView> folders; // folders taken and those above anything taken
    QSet<QByteArrayView> others; // files and links taken
    const auto addFolderAndAbove = [&folders](QByteArrayView path) {
        for (; !path.isEmpty() && !folders.contains(path); path = folderAbove(path))
            folders.insert(path);
    };
    for (qsizetype index = 0; index < taken.size(); ++index) {
        const QByteArrayView name = taken.name(index);
        names.insert(name);
        if (name.endsWith('/')) {
            addFolderAndAbove(pathOfName(name));
        } else {
            others.insert(name);
            addFolderAndAbove(folderAbove(name));
        }
    }
    QVector<bool> givingWay(directory.entries().size(), false);
    for (qsizetype index = 0; index < givingWay.size(); ++index) {
        const QByteArray name = directory.entries()[index].name.toUtf8();
        const QByteArrayView path = pathOfName(name);
        bool gives = names.contains(name) || (name.endsWith('/') ? others.contains(path) : folders.contains(path));
        for (QByteArrayView above = folderAbove(path); !gives && !above.isEmpty(); above = folderAbove(above))
            gives = others.contains(above);
        givingWay[index] = gives;
    }
    return givingWay;
}

// The files carried over from an earlier archive are read and checked in batches of at
// most so many entries and bytes.
constexpr qsizetype CarriedBatch = 4096;
constexpr quint64 CarriedBatchBytes = quint64(64) << 20;

// The most bytes a set of pieces keeps together in one piece: a local header with its
// longest name and extra field, and the first byte after it (a piece ends early before it).
constexpr qint64 LargestKeptTogether = 30 + 2 * 65535 + 1;

// The result of a set of pieces that could not be written to its end.
int stopResult(ZipSplitSink::Stop stop)
{
    switch (stop) {
    case ZipSplitSink::Cancelled:
        return ZipResult::Aborted;
    case ZipSplitSink::DiskRefused:
        return ZipResult::DiskRefused;
    default:
        return ZipResult::CannotWriteArchive;
    }
}

} // namespace

ZipCreateOperation::ZipCreateOperation(ZipEngine &engine, const ZipSettings &settings, const std::atomic_bool &abort,
                                       int threads)
    : m_engine(engine)
    , m_settings(settings)
    , m_abort(abort)
    , m_threads(threads)
    , m_perFileEvents(settings.runSwitch)
{
}

int ZipCreateOperation::zip()
{
    if (m_settings.archivePath.isEmpty())
        return finish(ZipResult::NoArchivePath);
    const QString archive = QFileInfo(m_settings.archivePath).absoluteFilePath();
    if (const int refused = ZipResult::refusalResult(SharedFolderFile::refusal(archive)); refused != ZipResult::Success) {
        // Named as it is: a hidden working name too.
        warn(archive, ZipResult::WarnNameInTheWay);
        return finish(refused);
    }
    if (!readExisting(archive))
        return finish(ZipResult::ArchiveUnreadable);
    ZipFoundFiles taken;
    if (!scan(taken, archive))
        return finish(ZipResult::Aborted);
    preprocess(taken);
    // The walk's listing was freed on the threads that read it, whose heaps the writing
    // does not draw from: it goes back to the system before the archive is written.
    FreedMemory::giveBack();
    if (m_abort)
        return finish(ZipResult::Aborted);
    countUnreadable();
    if (taken.isEmpty() && !m_hasExisting)
        return finish(ZipResult::NothingToDo);
    QString comment = m_settings.comment.isEmpty() ? QString::fromUtf8(m_existing.directory().comment()) : m_settings.comment;
    emit m_engine.ZipComment(comment);
    const int result = write(archive, taken, comment.toUtf8());
    m_update.update = m_hasExisting;
    m_engine.setLastUpdate(m_update);
    return finish(result);
}

int ZipCreateOperation::preview(bool computeCompressedSizes)
{
    const QString archive = m_settings.archivePath.isEmpty() ? QString() : QFileInfo(m_settings.archivePath).absoluteFilePath();
    readExisting(archive); // an unreadable archive only takes the skip rules out of the picture
    ZipFoundFiles found;
    if (!scan(found, archive))
        return finish(ZipResult::Aborted);
    ZipFoundFiles taken;
    for (qsizetype index = 0; index < found.size(); ++index) {
        const ZipSourceFile file = found.at(index);
        const int reason = file.reason != ZipResult::SkipNone ? file.reason : skipRule(file);
        if (m_perFileEvents)
            emit m_engine.PreviewingFile64(file.entryName, file.sourcePath(), lowHalf(file.size), highHalf(file.size), file.attributes,
                                           file.modified, file.accessed, file.created, reason != ZipResult::SkipNone, reason);
        if (m_abort)
            return finish(ZipResult::Aborted);
        countConsidered(file);
        if (reason != ZipResult::SkipNone) {
            countSkipped(file);
            continue;
        }
        if (!file.directory)
            ++m_counts.filesProcessed;
        m_counts.bytesProcessed += quint64(file.size);
        taken.append(file);
    }
    if (computeCompressedSizes) {
        quint64 output = 0;
        const QVector<int> noneCarried;
        m_pump.run([&] {
            ZipParallelCompressor compressor(compressionTasks(taken, false, noneCarried), m_settings.compressionStrength, m_threads,
                                             m_abort);
            ZipCompressedPiece piece;
            while (compressor.next(piece))
                output += quint64(piece.data.size());
        });
        if (m_abort)
            return finish(ZipResult::Aborted);
        m_counts.bytesOutput = output;
    }
    return finish(ZipResult::Success);
}

bool ZipCreateOperation::readExisting(const QString &archive)
{
    if (archive.isEmpty() || !QFileInfo::exists(archive))
        return true;
    QList<FileDigest::Seal> pieceSeals;
    for (const QString &seal : std::as_const(m_settings.existingPieceSeals))
        pieceSeals << FileDigest::Seal::fromText(seal);
    m_hasExisting = m_existing.open(archive, FileDigest::Seal::fromText(m_settings.existingSeal), pieceSeals);
    return m_hasExisting;
}

bool ZipCreateOperation::scan(ZipFoundFiles &found, const QString &archive)
{
    ZipEntrySource source(m_settings, m_abort, m_threads);
    if (!archive.isEmpty())
        source.leaveOut(archive);
    for (const QString &piece : m_existing.pieceFiles())
        source.leaveOut(piece);
    for (const QString &path : m_settings.leftOutFiles)
        source.leaveOut(path);
    m_pump.run([&] { found = source.scan(); });
    for (const ZipEntrySource::Problem &problem : source.problems()) {
        warn(NativeName::readable(problem.path), problem.warning);
        if (problem.warning == ZipResult::WarnCannotRead || problem.warning == ZipResult::WarnFolderUnreadable)
            m_unreadable << problem;
    }
    for (const QString &path : source.notFiles()) {
        ZipSourceFile file;
        file.nativePath = NativeName::encode(path);
        file.entryName = NativeName::readable(ZipEntrySource::entryNameFor(path, false, m_settings.storePaths));
        skipping(file, ZipResult::SkipNotAFile);
        countConsidered(file);
        countSkipped(file);
    }
    return !m_abort;
}

void ZipCreateOperation::countUnreadable()
{
    // A folder that cannot be listed counts once: what it holds is not known.
    for (const ZipEntrySource::Problem &problem : std::as_const(m_unreadable)) {
        ZipSourceFile file;
        file.nativePath = NativeName::encode(problem.path);
        file.directory = problem.warning == ZipResult::WarnFolderUnreadable;
        file.entryName = NativeName::readable(ZipEntrySource::entryNameFor(problem.path, file.directory, m_settings.storePaths));
        skipping(file, ZipResult::SkipUnreadable);
        ++m_counts.filesTotal;
        ++m_counts.filesSkipped;
    }
}

void ZipCreateOperation::preprocess(ZipFoundFiles &files)
{
    // The files taken move to the front, in their order; the others are dropped.
    qsizetype taken = 0;
    // The names taken, as the list keeps them (no text of their own).
    QSet<QByteArrayView> names;
    names.reserve(files.size());
    for (qsizetype index = 0; index < files.size(); ++index) {
        ZipSourceFile file = files.at(index);
        const QString foundName = file.entryName;
        const QString foundComment = file.comment;
        bool excluded = file.reason != ZipResult::SkipNone;
        if (m_perFileEvents)
            emit m_engine.ZipPreprocessingFile64(file.entryName, file.comment, file.sourcePath(), lowHalf(file.size),
                                                 highHalf(file.size), file.attributes, file.modified, file.accessed,
                                                 file.created, excluded, file.reason);
        if (m_abort)
            break;
        countConsidered(file);
        if (file.reason != ZipResult::SkipNone) {
            skipping(file, file.reason);
            countSkipped(file);
            continue;
        }
        if (excluded) {
            countSkipped(file);
            continue;
        }
        file.entryName = normalisedName(file.entryName, file.directory);
        if (file.entryName.isEmpty()) {
            warn(file.sourcePath(), ZipResult::WarnInvalidName);
            countSkipped(file);
        } else if (const int rule = skipRule(file)) {
            skipping(file, rule);
            countSkipped(file);
        } else if (names.contains(file.entryName.toUtf8())) {
            warn(file.sourcePath(), ZipResult::WarnDuplicateName);
            countSkipped(file);
        } else {
            if (file.entryName != foundName || file.comment != foundComment)
                files.replace(index, file);
            names.insert(files.name(index));
            files.moveTo(index, taken);
            ++taken;
        }
    }
    files.truncate(taken);
}

int ZipCreateOperation::skipRule(const ZipSourceFile &file) const
{
    const bool anyRule = m_settings.skipWhenInArchive || m_settings.skipWhenNotInArchive || m_settings.skipWhenOlderDate;
    const int index = anyRule && m_hasExisting ? m_existing.directory().indexOf(file.entryName) : -1;
    if (m_settings.skipWhenInArchive && index >= 0)
        return ZipResult::SkipInArchive;
    if (m_settings.skipWhenNotInArchive && index < 0)
        return ZipResult::SkipNotInArchive;
    if (m_settings.skipWhenOlderDate && index >= 0
        && file.modified.toSecsSinceEpoch() < m_existing.directory().entries()[index].modified().toSecsSinceEpoch())
        return ZipResult::SkipOlderDate;
    return ZipResult::SkipNone;
}

ZipTaskSource ZipCreateOperation::compressionTasks(const ZipFoundFiles &files, bool encrypt, const QVector<int> &carried) const
{
    const ZipEntryCipher cipher(m_settings.password, m_settings.encryptionMethod);
    return [&files, &carried, encrypt, cipher, next = qsizetype(0)](ZipCompressionTask &task) mutable {
        while (next < files.size() && (files.isDirectory(next) || carried.value(next, -1) >= 0))
            ++next;
        if (next >= files.size())
            return false;
        task = compressionTask(files, next++, encrypt ? &cipher : nullptr);
        return true;
    };
}

QVector<int> ZipCreateOperation::carriedEntries(const ZipFoundFiles &taken) const
{
    QVector<int> carried;
    if (!m_hasExisting)
        return carried;
    const ZipCarryOver carryOver(m_settings);
    const ZipDirectory &directory = m_existing.directory();
    carried.fill(-1, taken.size());
    for (qsizetype index = 0; index < taken.size(); ++index) {
        const ZipSourceFile file = taken.at(index);
        const int entry = directory.indexOf(file.entryName);
        if (entry >= 0 && carryOver.unchanged(directory.entries()[entry], file))
            carried[index] = entry;
    }
    return carried;
}

bool ZipCreateOperation::holdsAlready(const QString &archive, const ZipFoundFiles &taken, const QVector<int> &carried,
                                      const QByteArray &prefix, const QByteArray &comment)
{
    // Only an archive known to be as it was written, which would be written in the same
    // way again (one file, or pieces of this size), with no error said of the run.
    if (!m_hasExisting || !m_existing.sealed() || m_errors || !cutAsWritten(archive)
        || comment != m_existing.directory().comment())
        return false;
    const ZipDirectory &directory = m_existing.directory();
    // Each entry of the archive holds one file or folder taken as it is now, or is kept for
    // one no longer taken; none would be dropped (a second entry of a name taken).
    QVector<bool> holding(directory.entries().size(), false);
    for (qsizetype index = 0; index < taken.size(); ++index) {
        const int entry = carried.value(index, -1);
        if (entry < 0 || holding[entry])
            return false;
        holding[entry] = true;
    }
    QSet<QByteArrayView> names;
    for (qsizetype index = 0; index < taken.size(); ++index)
        names.insert(taken.name(index));
    for (qsizetype entry = 0; entry < holding.size(); ++entry) {
        if (!holding[entry] && names.contains(directory.entries()[entry].name.toUtf8()))
            return false;
    }
    // The same front: the self-extractor this run would put there, or none; a set's mark
    // (a set of pieces proven by their seals opens with the one it was written with).
    QByteArray front = prefix;
    if (pieceLayout(archive)) {
        front.clear();
        ZipFormat::Writer(front).u32(ZipFormat::SingleSegmentSignature);
        if (!m_existing.pieceSizes().isEmpty())
            return directory.frontSize() == quint64(front.size());
    }
    if (directory.frontSize() != quint64(front.size()))
        return false;
    QIODevice &device = m_existing.device();
    return front.isEmpty() || (device.seek(0) && device.read(front.size()) == front);
}

bool ZipCreateOperation::cutAsWritten(const QString &archive)
{
    const std::optional<ZipSplitSink::Layout> layout = pieceLayout(archive);
    const QList<qint64> pieces = m_existing.pieceSizes();
    if (!layout)
        return pieces.isEmpty();
    if (*layout != ZipSplitSink::Split)
        return false;
    // No piece larger than the piece size, and each but the last ended early only where
    // a header and the first byte after it would not have fitted.
    const qint64 size = m_settings.splitPieceSize;
    if (pieces.isEmpty())
        return m_existing.device().size() <= size;
    for (qsizetype index = 0; index < pieces.size(); ++index) {
        if (pieces[index] > size || (index + 1 < pieces.size() && pieces[index] < size - LargestKeptTogether))
            return false;
    }
    return true;
}

bool ZipCreateOperation::copySealed(ZipArchiveWriter &writer, const ZipFoundFiles &taken, const QVector<int> &carried,
                                    const QVector<bool> &givingWay, QVector<bool> &copied, bool &broken)
{
    const QVector<ZipDirectory::Entry> &entries = m_existing.directory().entries();
    // The file taken that each entry holds as it is now.
    QVector<qsizetype> holds(entries.size(), -1);
    for (qsizetype index = 0; index < carried.size(); ++index) {
        if (carried[index] >= 0)
            holds[carried[index]] = index;
    }
    // The entries in the order they lie in the archive, the order its sealed device reads.
    QVector<int> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&entries](int a, int b) {
        return entries[a].record.localHeaderOffset < entries[b].record.localHeaderOffset;
    });
    copied.fill(false, taken.size());
    QIODevice &device = m_existing.sealedDevice();
    for (const int index : std::as_const(order)) {
        if (m_abort)
            return false;
        const qsizetype file = holds[index];
        if (file < 0 && givingWay[index])
            continue;
        const ZipSourceFile source = file >= 0 ? taken.at(file) : ZipSourceFile();
        bool unsound = false;
        if (!writer.copySealed(device, entries[index], unsound, file >= 0 ? &source : nullptr))
            return false;
        if (unsound) {
            broken = true;
            return false;
        }
        // Folders are none of the counts.
        const bool folder = entries[index].name.endsWith(u'/');
        if (file >= 0) {
            copied[file] = true;
            m_update.carried += folder ? 0 : 1;
        } else {
            m_update.kept += folder ? 0 : 1;
        }
    }
    return true;
}

void ZipCreateOperation::leaveAsItIs(const ZipFoundFiles &taken, const QVector<int> &carried)
{
    const ZipDirectory &directory = m_existing.directory();
    QVector<bool> held(directory.entries().size(), false);
    m_pump.run([&] {
        for (qsizetype index = 0; index < taken.size() && !m_abort; ++index) {
            const ZipSourceFile file = taken.at(index);
            const int entry = carried[index];
            held[entry] = true;
            if (!file.directory)
                ++m_update.carried;
            const ZipFormat::EntryRecord &record = directory.entries()[entry].record;
            fileProgress(file, record.size, record.compressedSize, true);
        }
        m_pump.post(statusEvent({}));
    });
    // What the zip put out is the archive as it lies, left as it was.
    m_counts.bytesOutput = quint64(m_existing.device().size());
    // The entries of files no longer taken; folders are none of the counts.
    for (qsizetype entry = 0; entry < held.size(); ++entry)
        m_update.kept += !held[entry] && !directory.entries()[entry].name.endsWith(u'/') ? 1 : 0;
}

std::optional<ZipSplitSink::Layout> ZipCreateOperation::pieceLayout(const QString &archive) const
{
    return ZipSplitSink::layoutFor(m_settings.splitPieceSize, m_settings.spanningMode, archive);
}

bool ZipCreateOperation::fitsDestination(const QString &archive) const
{
    // A set spanned over disks ends each part where its disk's file system wants it ended.
    const std::optional<ZipSplitSink::Layout> layout = pieceLayout(archive);
    if (layout && *layout != ZipSplitSink::Split)
        return true;
    const qint64 largest = DestinationFileSystem::of(QFileInfo(archive).absolutePath()).largestFile();
    const qint64 largestFile = layout ? std::min(m_settings.splitPieceSize, m_sizeAtMost) : m_sizeAtMost;
    return largest < 0 || largestFile <= largest;
}

bool ZipCreateOperation::selfExtractorPrefix(QByteArray &prefix)
{
    QFile module(m_settings.selfExtractorModule);
    if (!module.open(QIODevice::ReadOnly))
        return false;
    prefix = module.readAll();
    if (module.error() != QFileDevice::NoError || prefix.isEmpty())
        return false;
    ZipSelfExtractor::Texts texts;
    texts.title = m_settings.selfExtractorStrings.value(1);
    texts.success = m_settings.selfExtractorMessages.value(0);
    texts.introduction = m_settings.selfExtractorMessages.value(3);
    texts.defaultFolder = m_settings.selfExtractorDefaultFolder;
    if (!m_settings.selfExtractorReadme.isEmpty()) {
        // A file the user chose: a named pipe or device there must not hold the backup.
        QFile readme;
        if (SharedFolderFile::openForReading(readme, m_settings.selfExtractorReadme))
            texts.readme = QString::fromUtf8(readme.readAll());
        else
            warn(m_settings.selfExtractorReadme, ZipResult::WarnCannotRead);
    }
    prefix += ZipSelfExtractor::block(texts);
    return true;
}

std::unique_ptr<ZipOutputSink> ZipCreateOperation::openSink(const QString &archive, bool executable, int &result,
                                                            int &writeError)
{
    if (const auto layout = pieceLayout(archive)) {
        ZipDiskChanger &changer = *this;
        auto pieces = std::make_unique<ZipSplitSink>(archive, m_settings.splitPieceSize, *layout, changer);
        if (pieces->open())
            return pieces;
        result = stopResult(pieces->stopped());
        writeError = pieces->writeError();
        return nullptr;
    }
    auto file = std::make_unique<ZipFileSink>(archive, m_settings.tempFolder(), [this] {
        // The finished archive is being copied into place.
        m_pump.post([this] {
            ZipCounts done = m_counts;
            done.bytesProcessed = done.bytesTotal - done.bytesSkipped;
            if (m_perFileEvents)
                ZipEvents::globalStatus(m_engine, done);
        });
    });
    // A self-extractor is made executable before it takes its name.
    if (executable)
        file->setBeforeCommit([](int descriptor, const FileDigest::Digest &) { makeExecutable(descriptor); });
    if (file->open())
        return file;
    result = ZipResult::CannotWriteArchive;
    writeError = file->writeError();
    return nullptr;
}

int ZipCreateOperation::write(const QString &archive, const ZipFoundFiles &taken, const QByteArray &comment)
{
    const QVector<bool> givingWay = m_hasExisting ? entriesGivingWay(m_existing.directory(), taken) : QVector<bool>();
    QByteArray prefix;
    if (!m_settings.selfExtractorModule.isEmpty()) {
        // Readers take a set of pieces as one stream from the first piece on: nothing
        // may come before it.
        if (pieceLayout(archive))
            warn(archive, ZipResult::WarnNoSelfExtractor);
        else if (!selfExtractorPrefix(prefix))
            return ZipResult::SelfExtractorUnreadable;
    }
    const QVector<int> carried = carriedEntries(taken);
    if (holdsAlready(archive, taken, carried, prefix, comment)) {
        leaveAsItIs(taken, carried);
        return m_abort ? ZipResult::Aborted : ZipResult::Success;
    }
    m_sizeAtMost = qint64(prefix.size()) +
                   archiveSizeAtMost(taken, m_hasExisting ? m_existing.device().size() : 0, comment.size());
    if (!fitsDestination(archive)) {
        warn(archive, ZipResult::WarnArchiveTooLarge);
        return ZipResult::CannotWriteArchive;
    }
    // The sealed archive's entries are copied without being read back: what was copied is
    // known to be what it was written with once the archive, read on to its end, agrees
    // with its seal.
    const bool sealed = m_hasExisting && m_existing.sealed();
    if (sealed)
        m_existing.startCheckingWhole();
    const ZipCounts countsBefore = m_counts;
    bool sealBroken = false;
    int result = ZipResult::Success;
    QString replacedWorkingFile;
    QString inTheWay;
    int writeError = 0;
    QList<ZipWrittenFile> written;
    m_pump.run([&] {
        const std::unique_ptr<ZipOutputSink> sink = openSink(archive, !prefix.isEmpty(), result, writeError);
        if (!sink)
            return;
        // Whatever failed, its error number is kept.
        const auto keepWriteError = qScopeGuard([&] { writeError = sink->writeError(); });
        ZipArchiveWriter writer(*sink, m_settings, *this);
        // The compressor reads each file from the list a little ahead of the writer.
        ZipParallelCompressor compressor(compressionTasks(taken, true, carried), m_settings.compressionStrength, m_threads,
                                         m_abort);
        bool ok = sink->write(prefix);
        QIODevice *old = m_hasExisting ? &m_existing.device() : nullptr;
        // An entry of it that must be copied whose local record cannot be read.
        bool unreadable = false;
        // An entry copied where it lies, checked on the way.
        const auto keepEntry = [&](int index) {
            ZipDirectory::Entry entry;
            unreadable = !m_existing.localEntry(index, entry);
            if (unreadable || !writer.copyEntry(*old, entry))
                return false;
            // Folders are none of the counts.
            m_update.kept += entry.name.endsWith(u'/') ? 0 : 1;
            return true;
        };
        // The files taken whose entries were copied from a sealed archive.
        QVector<bool> copied;
        if (ok && sealed) {
            ok = copySealed(writer, taken, carried, givingWay, copied, sealBroken);
        } else if (ok && old) {
            const QVector<ZipDirectory::Entry> &entries = m_existing.directory().entries();
            for (qsizetype index = 0; ok && !m_abort && index < entries.size(); ++index) {
                if (!givingWay[index])
                    ok = keepEntry(int(index));
            }
        }
        const auto writeFile = [&](const ZipSourceFile &file, ZipParallelCompressor &from) {
            bool dropped = false;
            if (!writer.writeFile(file, from, dropped))
                return false;
            if (!dropped) {
                ++m_update.compressed;
                return true;
            }
            // A file that cannot be read now keeps the copy the archive had of it.
            const int earlier = m_hasExisting ? m_existing.directory().indexOf(file.entryName) : -1;
            return earlier < 0 || keepEntry(earlier);
        };
        // The files go in windows: the entries carried over of each are read and checked
        // together (on several threads), then every file of it is written in turn. Those
        // of a sealed archive are copied as they come.
        for (qsizetype index = 0; ok && !m_abort && index < taken.size();) {
            QVector<ZipCarryOver::Record> records;
            quint64 recordBytes = 0;
            qsizetype end = index;
            for (; end < taken.size() && records.size() < CarriedBatch && recordBytes < CarriedBatchBytes; ++end) {
                if (const int entry = carried.value(end, -1); entry >= 0 && !sealed && !taken.isDirectory(end)) {
                    records.append({&m_existing.directory().entries()[entry], {}, false});
                    recordBytes += records.last().entry->recordLength;
                }
            }
            ok = records.isEmpty() || ZipCarryOver::readAndCheck(*old, records, m_threads);
            for (qsizetype carriedOver = 0; ok && !m_abort && index < end; ++index) {
                if (copied.value(index))
                    continue;
                const ZipSourceFile file = taken.at(index);
                const int earlier = carried.value(index, -1);
                if (file.directory) {
                    ok = writer.writeDirectory(file);
                } else if (earlier < 0) {
                    ok = writeFile(file, compressor);
                } else {
                    bool unsound = false;
                    ok = writer.carryOver(*old, records[carriedOver++], file, unsound);
                    if (ok && unsound) {
                        // What the archive holds of it is damaged: the file is compressed again.
                        ZipParallelCompressor again({compressionTask(taken, index, &writer.cipher())},
                                                    m_settings.compressionStrength, 1, m_abort);
                        ok = writeFile(file, again);
                    } else if (ok) {
                        ++m_update.carried;
                    }
                }
            }
        }
        if (ok && !m_abort)
            ok = writer.finish(comment);
        // Before anything takes the archive's place: every byte copied was one the seal
        // proves.
        sealBroken = !m_abort && sealed && (sealBroken || (ok && !m_existing.checkedWhole()));
        if (sealBroken) {
            sink->discard();
            return;
        }
        // The whole written, whenever the last status was shown. A zip that stops short
        // leaves its last status standing: counted without the file it was in, the
        // figures would go back below what was shown.
        if (ok && !m_abort)
            m_pump.post(statusEvent({}));
        const auto *pieces = dynamic_cast<const ZipSplitSink *>(sink.get());
        if (m_abort || !ok) {
            sink->discard();
            result = m_abort     ? ZipResult::Aborted
                     : unreadable ? ZipResult::ArchiveUnreadable
                                  : stopResult(pieces ? pieces->stopped() : ZipSplitSink::NotStopped);
            return;
        }
        // The updated archive takes the names of the split set it was made from.
        if (m_hasExisting && !m_existing.removeSet(sink->inPieces())) {
            sink->discard();
            result = ZipResult::CannotWriteArchive;
            return;
        }
        if (!sink->commit()) {
            result = ZipResult::CannotWriteArchive;
            replacedWorkingFile = sink->replacedWorkingFile();
            inTheWay = sink->inTheWay();
            return;
        }
        written = sink->writtenFiles();
        m_update.written = true;
    });
    if (sealBroken) {
        // The archive no longer held the bytes of its seal (a time put back over a change):
        // written again from it as from any archive, every entry carried over checked.
        warn(archive, ZipResult::WarnSealBroken);
        m_counts.filesProcessed = countsBefore.filesProcessed;
        m_counts.bytesProcessed = countsBefore.bytesProcessed;
        m_counts.bytesOutput = countsBefore.bytesOutput;
        m_update = {};
        if (!m_existing.open(archive))
            return ZipResult::ArchiveUnreadable;
        return write(archive, taken, comment);
    }
    // What the zip put out is the archive as it lies on its disk (or disks): every file of
    // it, headers and directory included, not its entries' compressed data alone.
    if (!written.isEmpty())
        m_counts.bytesOutput = 0;
    for (const ZipWrittenFile &file : std::as_const(written)) {
        m_counts.bytesOutput += quint64(file.digest.size);
        emit m_engine.FileWritten(file.path, file.digest.size, file.digest.sha256,
                                  file.seal.valid() ? file.seal.text() : QString());
    }
    if (!inTheWay.isEmpty())
        warn(inTheWay, ZipResult::WarnNameInTheWay);
    else if (!replacedWorkingFile.isEmpty())
        warn(replacedWorkingFile, ZipResult::WarnWorkingFileReplaced);
    else if (result == ZipResult::CannotWriteArchive)
        warn(archive, ZipResult::cannotWriteArchive(writeError));
    return result;
}

void ZipCreateOperation::skipping(const ZipSourceFile &file, int reason)
{
    if (m_perFileEvents)
        ZipEvents::skipping(m_engine, file.entryName, file.sourcePath(), quint64(file.size), file.attributes, reason);
}

void ZipCreateOperation::countConsidered(const ZipSourceFile &file)
{
    // Folders are entries of the archive, not files: the file counts leave them out.
    if (!file.directory)
        ++m_counts.filesTotal;
    m_counts.bytesTotal += quint64(file.size);
}

void ZipCreateOperation::countSkipped(const ZipSourceFile &file)
{
    if (!file.directory)
        ++m_counts.filesSkipped;
    m_counts.bytesSkipped += quint64(file.size);
}

void ZipCreateOperation::warn(const QString &path, int warning)
{
    m_warnings = true;
    // A source named by its own path that is gone is a file left out, not a pattern that
    // happened to match nothing.
    const bool namedSourceGone = (warning == ZipResult::WarnSourceNotFound || warning == ZipResult::WarnSourceMissing)
        && !ZipMaskList::hasWildcards(QFileInfo(path).fileName());
    m_errors = m_errors || ZipResult::isError(warning) || namedSourceGone;
    if (m_perFileEvents)
        emit m_engine.Warning(path, warning);
}

int ZipCreateOperation::finish(int failure)
{
    int result = failure;
    if (result == ZipResult::Success)
        result = m_errors ? ZipResult::CompletedWithErrors : m_warnings ? ZipResult::CompletedWithWarnings : ZipResult::Success;
    ZipEvents::completed(m_engine, m_counts, result);
    return result;
}

int ZipCreateOperation::diskNotEmpty()
{
    int action = DiskAppend;
    m_pump.call([&] { emit m_engine.DiskNotEmpty(action); });
    return action;
}

bool ZipCreateOperation::insertDisk(qint32 number)
{
    bool inserted = false;
    m_pump.call([&] {
        m_engine.setDiskRefusal(m_diskRefusal);
        emit m_engine.InsertDisk(number, inserted);
        m_engine.setDiskRefusal({});
    });
    m_diskRefusal.clear();
    return inserted;
}

bool ZipCreateOperation::makeRoom(qint32 number, quint64 written)
{
    bool made = false;
    const qint64 left = m_sizeAtMost < 0 ? -1 : std::max<qint64>(0, m_sizeAtMost - qint64(written));
    m_pump.call([&] { emit m_engine.MakeRoom(number, left, made); });
    return made;
}

void ZipCreateOperation::diskRefused(const QString &reason)
{
    m_diskRefusal = reason;
}

void ZipCreateOperation::partWritten(qint32 number, qint64 size, const QByteArray &digest)
{
    m_pump.call([&] { emit m_engine.PartWritten(number, size, digest); });
}

void ZipCreateOperation::fileProgress(const ZipSourceFile &file, quint64 processed, quint64 written, bool completed)
{
    if (!completed) {
        postStatus(FilePart{file.entryName, quint64(file.size), processed, written});
        return;
    }
    // Each file is told once written, in order; only what the event tells: many of these
    // may wait for the user-interface thread.
    m_pump.post([this, name = file.entryName, size = file.size, folder = file.directory, processed, written] {
        if (!folder)
            ++m_counts.filesProcessed;
        m_counts.bytesProcessed += processed;
        m_counts.bytesOutput += written;
        if (m_perFileEvents)
            ZipEvents::fileStatus(m_engine, name, quint64(size), written, processed, true);
    });
    postStatus({});
}

void ZipCreateOperation::postStatus(const std::optional<FilePart> &part)
{
    const auto now = std::chrono::steady_clock::now();
    if (m_statusWaiting || now < m_nextStatus)
        return;
    m_nextStatus = now + StatusInterval;
    m_statusWaiting = true;
    m_pump.post(statusEvent(part));
}

std::function<void()> ZipCreateOperation::statusEvent(const std::optional<FilePart> &part)
{
    return [this, part] {
        m_statusWaiting = false;
        if (!m_perFileEvents)
            return;
        ZipCounts shown = m_counts;
        if (part) {
            shown.bytesProcessed += part->processed;
            shown.bytesOutput += part->written;
            ZipEvents::fileStatus(m_engine, part->name, part->size, part->written, part->processed, false);
        }
        ZipEvents::globalStatus(m_engine, shown);
    };
}

void ZipCreateOperation::fileWarning(const ZipSourceFile &file, int warning, bool dropped)
{
    m_pump.post([this, file, warning, dropped] {
        warn(file.sourcePath(), warning);
        if (!dropped)
            return;
        skipping(file, warning == ZipResult::WarnReplaced ? ZipResult::SkipReplaced : ZipResult::SkipUnreadable);
        countSkipped(file);
    });
}
