#include "program/run/pendingarchive.h"

#include "platform/clock/clock.h"
#include "platform/profile/filedigest.h"
#include "platform/profile/inifile.h"
#include "platform/profile/sharedfolderfile.h"
#include "platform/system/filelock.h"
#include "platform/zip/zipresult.h"
#include "platform/zip/zipsplitsink.h"
#include "program/run/archivename.h"
#include "program/run/archiverecord.h"
#include "program/run/systemerror.h"
#include "program/schedule/datetext.h"
#include "program/store/programkeys.h"
#include "program/store/runlog.h"
#include "program/store/trustedfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <cstdio>
#include <memory>
#include <optional>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace PendingArchive {

namespace {

const QString JournalSection = QStringLiteral("Run");
// The journals of configuration files, whatever the case of their extension.
const QString JournalPattern = QStringLiteral("*.[Zz][Vv][Bb].run");
const QString BackupSection = QStringLiteral("Backup");
// The archive that a run which left files out put in place: a later run that leaves
// files out again replaces it instead of keeping it as one more copy.
const QString IncompleteKey = QStringLiteral("Incomplete");

// Which file a name leads to: another file put under the name has another identity.
struct FileIdentity
{
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileIdentity &) const = default;
};

// The destination folder that a commit, a discard or a recovery of an archive in a fixed
// folder works in, opened once for all of it: whatever is put later in place of the folder,
// or of one on its path, the set's files are renamed, removed and looked at in the folder
// opened (see inFolder()). A set spanned on removable disks holds none: one disk is
// exchanged for another at the same mount point, which a held folder would keep busy.
class HeldFolder
{
public:
    explicit HeldFolder(const QString &archive)
        : m_outer(s_innermost)
    {
        if (const QString folder = QFileInfo(QDir::cleanPath(QFileInfo(archive).absoluteFilePath())).path(); !held(folder))
            m_folder = std::make_unique<SharedFolderFile::Folder>(folder);
        s_innermost = this;
    }
    ~HeldFolder() { s_innermost = m_outer; }
    HeldFolder(const HeldFolder &) = delete;
    HeldFolder &operator=(const HeldFolder &) = delete;

    // The folder held at `folder` (a cleaned, absolute path); null when none is.
    static const SharedFolderFile::Folder *held(const QString &folder)
    {
        for (const HeldFolder *scope = s_innermost; scope; scope = scope->m_outer) {
            if (scope->m_folder && scope->m_folder->path() == folder)
                return scope->m_folder.get();
        }
        return nullptr;
    }

private:
    // Null when an outer scope holds the same folder.
    std::unique_ptr<SharedFolderFile::Folder> m_folder;
    HeldFolder *m_outer;
    static inline HeldFolder *s_innermost = nullptr;
};

// The one way the pending archive acts on a file of its sets: `act` is given the file's
// folder (the one held, else one opened for this step alone) and its name there.
template<typename Act>
auto inFolder(const QString &path, Act act)
{
    const QFileInfo file(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (const SharedFolderFile::Folder *held = HeldFolder::held(file.path()))
        return act(*held, file.fileName());
    const SharedFolderFile::Folder folder(file.path());
    return act(folder, file.fileName());
}

// Which file has the name `path`, in its folder (see inFolder()).
SharedFolderFile::Identity fileAt(const QString &path)
{
    return inFolder(path, [](const SharedFolderFile::Folder &folder, const QString &name) {
        return folder.identity(name);
    });
}

FileIdentity identityOf(const QString &path)
{
    const SharedFolderFile::Identity file = fileAt(path);
    return FileIdentity{file.exists, file.device, file.inode};
}

// Whether a file (a link among them) has the name.
bool exists(const QString &path)
{
    return identityOf(path).exists;
}

// The names in the folder of the file at `path`, read in the folder (see inFolder()):
// of anything but a folder, a link not followed, in no set order.
QStringList namesBeside(const QString &path)
{
    return inFolder(path, [](const SharedFolderFile::Folder &folder, const QString &) {
        return folder.names(QStringLiteral("*"));
    });
}

// The path of the file named `name` beside the file at `path`, written as `path` is.
QString besidePath(const QString &path, const QString &name)
{
    return path.left(path.size() - QFileInfo(path).fileName().size()) + name;
}

// The files of the set at `path` that `find` finds in its folder, read there (see
// inFolder()), each by its path.
template<typename Files>
Files filesOfSet(const QString &path, Files (*find)(const SharedFolderFile::Folder &, const QString &))
{
    return inFolder(path, [&](const SharedFolderFile::Folder &folder, const QString &name) {
        Files files = find(folder, name);
        for (QString &file : files)
            file = besidePath(path, file);
        return files;
    });
}

// The pieces of the set at `path` found under their names alone, as ArchiveName finds them.
QMap<int, QString> existingPieces(const QString &path)
{
    return filesOfSet(path, ArchiveName::existingPieces);
}

// The pieces the set at `path` counts, as ArchiveName finds them.
QMap<int, QString> setPieces(const QString &path)
{
    return filesOfSet(path, ArchiveName::setPieces);
}

// Gives the file at `from` the name `to` in the same folder; false with errno set (EXDEV
// for another folder).
bool renameInFolder(const QString &from, const QString &to, SharedFolderFile::Replacing replacing)
{
    const QFileInfo target(QDir::cleanPath(QFileInfo(to).absoluteFilePath()));
    return inFolder(from, [&](const SharedFolderFile::Folder &folder, const QString &name) {
        if (target.path() != folder.path()) {
            errno = EXDEV;
            return false;
        }
        return folder.renameFile(name, target.fileName(), replacing);
    });
}

// Removes the run's own file at `path` (a link itself, never what it leads to).
bool removeInFolder(const QString &path)
{
    return inFolder(path, [](const SharedFolderFile::Folder &folder, const QString &name) {
        return folder.removeFile(name);
    });
}

// The identity the record keeps of the file of a set at `path` (its size and the hash of
// its bytes), read in its folder.
QString identifyInFolder(const QString &path)
{
    return inFolder(path, [](const SharedFolderFile::Folder &folder, const QString &name) {
        return ArchiveRecord::identify(folder, name);
    });
}

// The identities the record keeps of the pieces of the split set whose last piece is at
// `path`, each read in its folder.
QStringList identifyPiecesInFolder(const QString &path)
{
    return inFolder(path, [](const SharedFolderFile::Folder &folder, const QString &name) {
        return ArchiveRecord::identifyPieces(folder, name);
    });
}

// Removes the set at `path`, a run's own, with the temporary files the engine writes its
// pieces into, the archive first, in its folder. Whether none of them is left.
bool removeSetInFolder(const QString &path)
{
    return inFolder(path, [](const SharedFolderFile::Folder &folder, const QString &name) {
        return ArchiveName::removeSet(folder, name);
    });
}

// The files of the set at `path` as the journal keeps them: the device and number of the
// archive, then of each piece its end records count, in the order of their numbers
// ("2049:1234,2049:1240"); empty when the archive is not there. A file another put at one
// of the names meanwhile has other numbers.
QString identityText(const FileIdentity &file)
{
    return file.exists ? QString::number(file.device) + u':' + QString::number(file.inode) : QString();
}

QString setIdentity(const QString &path)
{
    const FileIdentity archive = identityOf(path);
    if (!archive.exists)
        return {};
    QStringList files{identityText(archive)};
    for (const QString &piece : setPieces(path))
        files << identityText(identityOf(piece));
    return files.join(u',');
}

// The pieces of the set a run wrote under the pending name `pending`, by number, each
// where it lies now: under its pending name or, once a commit gave it the archive's name,
// under that; each told by the identity the run recorded of it (`recorded`, as
// setIdentity() gave it). A piece found under neither is left out, and no other file under
// those names is taken for one: another may have put one at a name the set does not use.
QMap<int, QString> writtenPieces(const QString &pending, const QString &archive, const QString &recorded)
{
    const QStringList identities = recorded.split(u',', Qt::SkipEmptyParts).mid(1);
    // Where the piece of number n and this identity lies; empty when at neither name.
    const auto found = [&](int n, const QString &identity) {
        for (const QString &name : {ZipSplitSink::splitPieceName(pending, n), ZipSplitSink::splitPieceName(archive, n)}) {
            if (identityText(identityOf(name)) == identity)
                return name;
        }
        return QString();
    };
    QMap<int, QString> pieces;
    if (identities.isEmpty())
        return pieces;
    // A set spanned on a fixed disk numbers its pieces from 2.
    const int first = found(1, identities.first()).isEmpty() && !found(2, identities.first()).isEmpty() ? 2 : 1;
    for (qsizetype i = 0; i < identities.size(); ++i) {
        if (const QString name = found(first + int(i), identities[i]); !name.isEmpty())
            pieces.insert(first + int(i), name);
    }
    return pieces;
}

// The identity of a set whose commit was under way, given as setIdentity() gave it before
// (`recorded`): its pieces each where writtenPieces() finds it.
QString committingSetIdentity(const QString &pending, const QString &archive, const QString &recorded)
{
    const FileIdentity set = identityOf(pending);
    if (!set.exists)
        return {};
    QStringList files{identityText(set)};
    for (const QString &piece : writtenPieces(pending, archive, recorded))
        files << identityText(identityOf(piece));
    return files.join(u',');
}

// Whether the hidden file at `path`, which a run's journal names, is the one the run left
// there: the identity the journal recorded of it matches (`identity` is that of the file
// as setIdentity() or identifyInFolder() give it). A journal of an earlier version
// recorded none (`recorded` is false): its names are then believed only in a folder
// nobody else can write, where nobody else can have put a file at them.
bool leftByRun(const QString &path, bool recorded, const QString &recordedIdentity,
               const std::function<QString(const QString &)> &identity)
{
    if (!recorded)
        return !SharedFolderFile::othersCanWrite(QFileInfo(path).absolutePath()) &&
               !SharedFolderFile::refusal(path).refused();
    return !recordedIdentity.isEmpty() && identity(path) == recordedIdentity;
}

// Why a hidden file a journal names was not acted on.
QString notLeftByRunText(const QString &path)
{
    return QStringLiteral("The hidden file ") + path +
           QStringLiteral(" is not the one the run left there (nothing shows it is): it was left as it is.");
}

// The files under the names of the pieces of the pending archive `pending` that are none
// of the set the run wrote (`own`, by number): another put them there. Each is named, and
// left as it is.
QStringList strangersText(const QString &pending, const QMap<int, QString> &own)
{
    QStringList lines;
    const QMap<int, QString> found = existingPieces(pending);
    for (auto piece = found.cbegin(); piece != found.cend(); ++piece) {
        if (own.value(piece.key()) != piece.value())
            lines << notLeftByRunText(piece.value());
    }
    return lines;
}

// A part written in place, told by its size and bytes: a file system's numbers repeat on
// a fresh disk in the same drive, and the names are the same on every disk.
struct WrittenPart
{
    qint64 size = 0;
    QByteArray digest;
};

// The parts as the journal keeps them: each part's size, ":" and the hexadecimal SHA-256
// of its bytes, in the order of their numbers, joined by ",".
QString partsText(const QMap<int, WrittenPart> &parts)
{
    QStringList texts;
    for (const WrittenPart &part : parts)
        texts << QString::number(part.size) + u':' + QString::fromLatin1(part.digest.toHex());
    return texts.join(u',');
}

QMap<int, WrittenPart> partsFrom(const QString &text)
{
    QMap<int, WrittenPart> parts;
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
        bool sized = false;
        const qint64 size = part.section(u':', 0, 0).toLongLong(&sized);
        const QByteArray digest = QByteArray::fromHex(part.section(u':', 1, 1).toLatin1());
        if (sized && digest.size() == 32)
            parts.insert(int(parts.size()) + 1, {size, digest});
    }
    return parts;
}

// The parts' identities as the record keeps them, by number.
QMap<int, QString> partIdentities(const QMap<int, WrittenPart> &parts)
{
    QMap<int, QString> identities;
    for (auto part = parts.cbegin(); part != parts.cend(); ++part)
        identities.insert(part.key(), ArchiveRecord::identity(part->size, part->digest));
    return identities;
}

// The number of the part of this identity in the sets the record holds; 0 when it holds
// none of that identity.
int recordedPartNumber(const QList<ArchiveRecord::SpannedSet> &sets, const QString &identity)
{
    for (const ArchiveRecord::SpannedSet &set : sets) {
        if (const int number = set.parts.key(identity, 0); number > 0)
            return number;
    }
    return 0;
}

// The identity of a set written in place: its last part's; empty when it has none.
QString lastPartIdentity(const QMap<int, QString> &parts)
{
    return parts.isEmpty() ? QString() : parts.last();
}

// The number of the part whose size and bytes the file at `path` has, a regular file; 0
// when it is none of them. Opened without waiting or following a link.
int writtenPartAt(const QString &path, const QMap<int, WrittenPart> &parts)
{
    return inFolder(path, [&parts](const SharedFolderFile::Folder &folder, const QString &name) {
        const SharedFolderFile::Identity file = folder.identity(name);
        if (!file.regular)
            return 0;
        QByteArray digest;
        for (auto part = parts.cbegin(); part != parts.cend(); ++part) {
            if (part->size != file.size)
                continue;
            if (digest.isEmpty()) {
                QFile read;
                digest = folder.openForReading(read, name) ? FileDigest::of(read).sha256 : QByteArray();
                if (digest.isEmpty())
                    return 0;
            }
            if (digest == part->digest)
                return part.key();
        }
        return 0;
    });
}

// A file a run deletes as the configuration's own: where it lies, and the identity noted
// for it when it was written (in the record, or the run's journal).
struct RecordedFile
{
    QString path;
    QString identity;
};

// What became of files deleted as the configuration's own.
struct Removal
{
    // The names of the files deleted.
    QStringList removed;
    // The files that no longer hold the bytes noted for them, left as they are.
    QStringList kept;
    // A file that still held them could not be deleted.
    bool failed = false;
};

// The one way a run deletes files it knows as the configuration's own: each, in the order
// given, only while it still holds the bytes noted for it, read again right before it goes
// (the user or another program may have changed it since the run began). A file already
// gone is passed over.
Removal removeRecorded(const QList<RecordedFile> &files)
{
    Removal removal;
    for (const RecordedFile &file : files) {
        inFolder(file.path, [&](const SharedFolderFile::Folder &folder, const QString &name) {
            const SharedFolderFile::Identity found = folder.identity(name);
            if (!found.exists)
                return;
            QFile read;
            const FileDigest::Digest digest =
                found.regular && folder.openForReading(read, name) ? FileDigest::of(read) : FileDigest::Digest();
            read.close();
            // The file read is still the one at the name.
            const SharedFolderFile::Identity now = folder.identity(name);
            if (file.identity.isEmpty() || !digest.valid() || ArchiveRecord::identity(digest.size, digest.sha256) != file.identity
                || now.device != found.device || now.inode != found.inode) {
                removal.kept << file.path;
                return;
            }
            if (folder.removeFile(name))
                removal.removed << name;
            else
                removal.failed = true;
        });
    }
    return removal;
}

// The identities of those of `files` that `removal` deleted.
QStringList removedIdentities(const QList<RecordedFile> &files, const Removal &removal)
{
    QStringList identities;
    for (const RecordedFile &file : files) {
        if (removal.removed.contains(QFileInfo(file.path).fileName()))
            identities << file.identity;
    }
    return identities;
}

// The files of the configuration's set of the identity `identity` at `path`, with the
// identities noted for them (see ArchiveRecord::setIdentities), its own file first.
QList<RecordedFile> recordedSet(const QString &configuration, const QString &path, const QString &identity,
                                const QMap<QString, QStringList> &known = {})
{
    QList<RecordedFile> files;
    const QMap<int, QString> noted = ArchiveRecord::setIdentities(configuration, identity, known);
    for (auto file = noted.cbegin(); file != noted.cend(); ++file)
        files.append({file.key() == 0 ? path : ZipSplitSink::splitPieceName(path, file.key()), file.value()});
    return files;
}

// What was found under the archive's names on the disk in the drive.
struct Clearing
{
    // No part of the run is left under them.
    bool removed = true;
    // The files there that are none of the run's parts, left as they are.
    QStringList others;
    // The numbers of the run's parts found there (and removed, when removed is true).
    QList<int> found;
};

// Removes what of the run's parts has the archive's names on the disk in the drive
// (the archive, and the parts of a set spanned on a disk never exchanged); any other file
// under them stays.
Clearing removeWrittenParts(const QString &archive, const QMap<int, WrittenPart> &parts)
{
    QStringList names{archive};
    names << existingPieces(archive).values();
    Clearing clearing;
    for (const QString &name : names) {
        if (const int part = writtenPartAt(name, parts); part > 0) {
            const WrittenPart &written = parts[part];
            const Removal removal = removeRecorded({{name, ArchiveRecord::identity(written.size, written.digest)}});
            clearing.removed = removal.kept.isEmpty() && !removal.failed && clearing.removed;
            clearing.found << part;
        } else if (exists(name))
            clearing.others << name;
    }
    return clearing;
}

// What a run that put its archive in place leaves its end to record in the
// configuration's file, in the one save that records its result.
struct Settled
{
    ArchiveRecord::Change record;
    // Written in place over disks: the parts of the set the run wrote, or left behind, and
    // what became of the sets past "Keep last".
    QList<ArchiveRecord::PartsChange> parts;
    // Whether the archive in place lacks files it should hold, when that is known.
    bool incompleteKnown = false;
    bool incomplete = false;
    // An update of an archive that lacks files leaves the mark as it is.
    bool refresh = false;

    bool apply(IniFile &configuration) const
    {
        for (const ArchiveRecord::PartsChange &change : parts) {
            if (!ArchiveRecord::applyParts(configuration, change))
                return false;
        }
        if (!ArchiveRecord::apply(configuration, record))
            return false;
        if (!incompleteKnown)
            return true;
        if (!incomplete) {
            configuration.removeKey(BackupSection, IncompleteKey);
            return true;
        }
        return refresh || configuration.setValue(BackupSection, IncompleteKey, record.archive);
    }
};

struct Run
{
    enum Stage { Idle, Writing, Committed };
    Plan plan;
    QString writePath;
    // The archive written under writePath as the run left it there (see setIdentity()):
    // only that is put in place or removed.
    QString written;
    // Where the old archive goes aside while the new one takes its names: a hidden name
    // drawn at the commit, taken only while free.
    QString previous;
    Stage stage = Idle;
    // The archive the run found under its name when it began: the one its commit sets
    // aside or keeps. Any other put there meanwhile is not this run's to move.
    FileIdentity found;
    // Written in place: the old archive was moved to its copy before the zip.
    bool asideMoved = false;
    // The journal, held locked for the whole run so that no other instance of the
    // program takes the run for one that never ended.
    IniFile journal;
    std::unique_ptr<FileLock> journalLock;
    // Why the run goes on without a journal; empty while it keeps one.
    QString unjournaled;
    // Written in place: the parts complete on their disks, by number.
    QMap<int, WrittenPart> parts;
    // Written in place: the identity of the old archive moved to its copy.
    QString asideIdentity;
    // Written in place: the identities of the previous set's parts removed to make room.
    QStringList removedForRoom;
    // The file at the archive's name when the run began, which it may neither open nor
    // replace (another user's, in a folder others can write).
    SharedFolderFile::Refusal refusedAtStart;
    // Committed: what the run's end records besides its result.
    Settled settled;
};

Run &current()
{
    static Run run;
    return run;
}

// Written in place: the old archive the run set aside was removed to make room.
bool asideRemovedForRoom(const Run &run)
{
    return !run.asideIdentity.isEmpty() && run.removedForRoom.contains(run.asideIdentity);
}

// Written in place: the old set the run moved to its copy, with the identities known for
// its files: its first part's as the run noted it when it moved it, and each later part's
// (of a set spanned on a disk never exchanged) as the record holds the previous set's.
QList<RecordedFile> asideSet(const Run &run)
{
    QList<RecordedFile> files{{run.plan.copy, run.asideIdentity}};
    const QList<ArchiveRecord::SpannedSet> recorded = ArchiveRecord::sets(run.plan.configuration, run.plan.archive);
    if (recorded.isEmpty())
        return files;
    // The set whose first part the run moved; else the newest the record holds.
    auto previous = std::find_if(recorded.cbegin(), recorded.cend(), [&](const ArchiveRecord::SpannedSet &set) {
        return set.parts.value(1) == run.asideIdentity;
    });
    const QMap<int, QString> parts = (previous != recorded.cend() ? *previous : recorded.last()).parts;
    for (auto part = parts.cbegin(); part != parts.cend(); ++part) {
        if (part.key() > 1)
            files.append({ZipSplitSink::fixedPartName(run.plan.copy, part.key()), part.value()});
    }
    return files;
}

// The parts a run given up left on disks other than the one in the drive: its end records
// them as the configuration's own, as they are.
ArchiveRecord::PartsChange &leftParts()
{
    static ArchiveRecord::PartsChange left;
    return left;
}

QString journalPath(const QString &configuration)
{
    return configuration + JournalSuffix;
}

QString runningElsewhere(const QString &configuration)
{
    return QStringLiteral("The backup ") + configuration + QStringLiteral(" is running in another instance of the program");
}

QString journalFailure(const QString &configuration, int error)
{
    return QStringLiteral("The run's journal ") + journalPath(configuration) +
           QStringLiteral(" cannot be written (") + systemError(error) +
           QStringLiteral("): without it a run cut short could not be put right");
}

// Why the journal of a configuration could not be locked: another instance holds it, the
// configuration's folder cannot be written, or the journal cannot be made there.
QString lockFailure(const FileLock &lock, const QString &configuration)
{
    const int error = lock.error();
    if (error == EWOULDBLOCK)
        return runningElsewhere(configuration);
    if (error == EACCES || error == EPERM || error == EROFS)
        return QStringLiteral("The folder of the configuration ") + configuration +
               QStringLiteral(" cannot be written (") + systemError(error) + u')';
    return journalFailure(configuration, error);
}

// A journal the configuration's folder does not take (it cannot be written, its disk is
// full): the run goes on without one, as the folder cannot take the run's result either.
bool journalRefusedByFolder(int error)
{
    return error == EACCES || error == EPERM || error == EROFS || error == ENOSPC || error == EDQUOT;
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// A link, a named pipe or another user's file at the archive's name in a folder others
// can write, or a link on its way, may have been put there by another user: the run
// neither opens it nor puts its archive in its place.
QString archiveRefusal(const QString &archive, const SharedFolderFile::Refusal &refused)
{
    if (refused.onTheWay)
        return SharedFolderFile::refusalText(QStringLiteral("The archive"), archive, refused);
    return QStringLiteral("Could not write the archive ") + archive + QStringLiteral(" (") +
           ZipResult::text(ZipResult::KindResult, ZipResult::refusalResult(refused)).chopped(1) + u')';
}

// Renames in the archive's folder, replacing what has the new name; false with errno set
// when it fails. Only for the archive of a journal of an earlier version (installSet).
bool replaceWith(const QString &from, const QString &to)
{
    return renameInFolder(from, to, SharedFolderFile::Replacing::Replace);
}

// Renames in the archive's folder only while no file has the new name; false with errno
// set (EEXIST when one has). Every piece and part of a set is moved so: none is ever put
// over a file (another set's piece, the user's file) that the move did not free itself.
bool renameIfFree(const QString &from, const QString &to)
{
    return renameInFolder(from, to, SharedFolderFile::Replacing::OnlyIfFree);
}

// Which file of a set is moved first. A reader takes the archive itself for the whole
// set: moved away first, no set is left under the old name that lacks pieces; moved in
// last, none appears under the new name before all its pieces are there.
enum class Order { PiecesFirst, ArchiveFirst };

// Moves an archive and its pieces (a split set's, or the later parts of a set spanned on
// a disk that is never exchanged) to another archive name that is free; on a failure what
// was moved goes back (`restored` tells whether all of it did). 0 when moved; EEXIST when
// a file has a name the set would take; else the system's error. Each name is taken only
// while free: another program, or another user where others can write the folder, may take
// one meanwhile.
int moveSet(const QString &from, const QString &to, Order order, bool *restored = nullptr)
{
    QList<QPair<QString, QString>> steps;
    const QMap<int, QString> pieces = setPieces(from);
    for (auto piece = pieces.cbegin(); piece != pieces.cend(); ++piece)
        steps.append({piece.value(), ArchiveName::pieceNameIn(to, from, piece.value(), piece.key())});
    if (exists(from)) {
        if (order == Order::ArchiveFirst)
            steps.prepend({from, to});
        else
            steps.append({from, to});
    }
    if (restored)
        *restored = true;
    for (const auto &step : std::as_const(steps)) {
        if (exists(step.second))
            return EEXIST;
    }
    for (qsizetype done = 0; done < steps.size(); ++done) {
        if (renameIfFree(steps[done].first, steps[done].second))
            continue;
        const int error = errno;
        // Back in the opposite order: the archive, moved first, goes back last.
        for (qsizetype back = done - 1; back >= 0; --back) {
            if (!renameIfFree(steps[back].second, steps[back].first) && restored)
                *restored = false;
        }
        return error;
    }
    return 0;
}

bool isFolder(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

// Why a run's archive does not take its place, and where it is kept instead (`copy`;
// empty when nowhere).
QString foreignArchiveText(const QString &archive, const QString &copy = {})
{
    return QStringLiteral("Another program put an archive under the name ") + archive +
           QStringLiteral(" while this backup ran: that archive is kept as it is, and this backup's archive is ") +
           (copy.isEmpty() ? QStringLiteral("not put in its place") : QStringLiteral("kept as ") + copy);
}

// The run found at the archive's name a file it may neither open nor replace: where its
// own archive is kept instead.
QString takenNameText(const QString &archive, const SharedFolderFile::Refusal &refused, const QString &copy)
{
    return QStringLiteral("The archive's name ") + archive + QStringLiteral(" was taken when this backup began (") +
           ZipResult::text(ZipResult::KindResult, ZipResult::refusalResult(refused)).chopped(1) +
           QStringLiteral("): that file is left as it is, and this backup's archive is kept as ") + copy;
}

// What became of an archive found under the name that the configuration did not write.
QString foreignKeptText(const QString &archive, const QString &copy)
{
    return QStringLiteral("The archive found under the name ") + archive +
           QStringLiteral(" is not one this backup wrote: it is kept as ") + copy +
           QStringLiteral(", none of this backup's copies");
}

// Why the old archive could not be moved to its numbered copy.
QString keepFailure(const QString &copy, int error)
{
    return QStringLiteral("Could not keep the old archive as ") + copy + QStringLiteral(": ") +
           (error == EEXIST ? QStringLiteral("a file already has that name or the name of one of its pieces.")
                            : systemError(error));
}

// Puts the set `from` in place of the set `to`, whose own pieces have gone aside: each
// of its `pieces` (by number, each where it lies now) over its namesake, the archive
// itself last. Only those pieces move: a file under a piece's pending name that is none of
// them (another put it there) stays, and so does a file under a piece's name that was no
// part of the old set (the user's Data.z42). Every step may be repeated, so that a later
// attempt can finish it. 0 when done, else the system's error. Nothing is replaced: a name
// another program took meanwhile fails the step (EEXIST, or EISDIR for a folder), and
// `inTheWay` names what has it; only a journal of an earlier version, which left a single
// old archive where it was, has it replaced (`replaceArchive`).
int installSet(const QString &from, const QString &to, const QMap<int, QString> &pieces, QString &inTheWay,
               bool replaceArchive = false)
{
    const auto moved = [&inTheWay](const QString &file, const QString &name) {
        if (renameIfFree(file, name))
            return 0;
        if (errno != EEXIST)
            return errno;
        inTheWay = name;
        return isFolder(name) ? EISDIR : EEXIST;
    };
    for (auto piece = pieces.cbegin(); piece != pieces.cend(); ++piece) {
        const QString name = ZipSplitSink::splitPieceName(to, piece.key());
        if (piece.value() == name)
            continue;
        if (const int error = moved(piece.value(), name))
            return error;
    }
    if (!exists(from))
        return exists(to) ? 0 : ENOENT;
    if (replaceArchive)
        return replaceWith(from, to) ? 0 : errno;
    return moved(from, to);
}

// Why installSet() failed to put a set in place of `archive`, naming the file in its way
// when that was another than the archive itself.
QString installFailure(int error, const QString &inTheWay, const QString &archive)
{
    if (inTheWay.isEmpty() || inTheWay == archive)
        return systemError(error);
    return inTheWay + QStringLiteral(" has a name the new archive takes (") + systemError(error) + u')';
}

// Takes back to their pending names (those `pending` gives) the pieces an interrupted
// installSet gave the archive's names: of `pieces` (the new set's, each where it lies
// now), those no longer under their pending names. Whether all went back.
bool uninstallPieces(const QString &pending, const QMap<int, QString> &pieces)
{
    bool back = true;
    for (auto piece = pieces.cbegin(); piece != pieces.cend(); ++piece) {
        const QString name = ZipSplitSink::splitPieceName(pending, piece.key());
        if (piece.value() != name)
            back = renameIfFree(piece.value(), name) && back;
    }
    return back;
}

// Removes the set a run wrote under the pending name `pending` (its files as `recorded`,
// as setIdentity() gave it), the archive first: only the files that are still the run's,
// whatever else has their names. Whether none of them is left.
bool removeWrittenSet(const QString &pending, const QString &recorded)
{
    QStringList files;
    if (identityText(identityOf(pending)) == recorded.section(u',', 0, 0))
        files << pending;
    files << writtenPieces(pending, pending, recorded).values();
    bool removed = true;
    for (const QString &written : std::as_const(files)) {
        if (!removeInFolder(written))
            removed = false;
    }
    return removed;
}

// Records values in the run's journal, through its lock; false (errno set) when they
// could not be written.
bool record(std::initializer_list<std::pair<const char *, QString>> values)
{
    Run &run = current();
    if (!run.unjournaled.isEmpty())
        return true;
    for (const auto &[key, value] : values)
        run.journal.setValue(JournalSection, QLatin1String(key), value);
    return run.journalLock && run.journalLock->replaceContents(run.journal.toBytes());
}

QString copyPath(const QString &archive, int number)
{
    const QFileInfo info(archive);
    return info.absolutePath() + u'/' + ArchiveName::copyName(info.fileName(), number);
}

// An own copy to delete as its number, the count of its pieces and its identity
// ("3:2:20480:9f86…").
QString pruneEntry(const Plan &plan, int number)
{
    const int pieces = inFolder(copyPath(plan.archive, number), [](const SharedFolderFile::Folder &folder, const QString &name) {
        return ArchiveName::pieceCount(folder, name);
    });
    return QString::number(number) + u':' + QString::number(pieces) + u':' + plan.ownCopies.value(number);
}

// The configuration's own copies beyond "Keep last", oldest first (see pruneEntry()): the
// oldest as many as its own files exceed it.
QStringList copiesToPrune(const Plan &plan)
{
    QStringList prune;
    if (plan.keepLast <= 0 || plan.keepLast >= plan.totalFiles)
        return prune;
    const QList<int> own = plan.ownCopies.keys();
    for (qsizetype i = 0; i < std::min(own.size(), qsizetype(plan.totalFiles - plan.keepLast)); ++i)
        prune << pruneEntry(plan, own[i]);
    return prune;
}

// Written in place, "Keep last" counts the sets the record holds by identity on every
// disk. The configuration's own copies of one file under the archive's names that are no
// part of those sets (written before it spanned, or before its sets were known by
// identity) are older than any of them: they take what the newest sets leave of "Keep
// last", the old archive set aside by this run the newest of them, and the oldest beyond
// it go. Only those still on the disk in the drive now, with their bytes, are listed: a
// copy on a disk taken out meanwhile is neither deleted nor forgotten.
QStringList copiesBesideSetsToPrune(const Plan &plan)
{
    QStringList prune;
    if (plan.keepLast <= 0)
        return prune;
    QSet<QString> setParts;
    QStringList past;
    QStringList counted;
    for (const ArchiveRecord::SpannedSet &set : ArchiveRecord::sets(plan.configuration, plan.archive)) {
        if (set.identity.isEmpty())
            continue;
        setParts.unite(QSet<QString>(set.parts.cbegin(), set.parts.cend()));
        if (past.contains(set.identity) || counted.contains(set.identity))
            continue;
        (set.pastKeep ? past : counted) << set.identity;
    }
    QList<int> copies;
    for (auto copy = plan.ownCopies.cbegin(); copy != plan.ownCopies.cend(); ++copy) {
        if (!setParts.contains(copy.value()))
            copies << copy.key();
    }
    const bool oldCopy = !plan.oldIdentity.isEmpty() && !setParts.contains(plan.oldIdentity);
    const qsizetype room = std::max(qsizetype(0), plan.keepLast - counted.size());
    const qsizetype beyond = std::min(copies.size(), copies.size() + (oldCopy ? 1 : 0) - room);
    for (qsizetype i = 0; i < beyond; ++i) {
        if (identifyInFolder(copyPath(plan.archive, copies[i])) == plan.ownCopies.value(copies[i]))
            prune << pruneEntry(plan, copies[i]);
    }
    return prune;
}

int copyNumberOf(const QString &archive, const QString &copy)
{
    return ArchiveName::copyNumber(QFileInfo(archive).fileName(), QFileInfo(copy).fileName());
}

// Keeps a set that cannot have the archive's name (another program's archive has it now)
// under the next free numbered copy, past every name there that looks like a copy, each
// name taken only while free. The copy; empty when none could be taken.
QString keepUnderFreeCopy(const QString &set, const QString &archive)
{
    const QString name = QFileInfo(archive).fileName();
    int highest = 0;
    for (const QString &beside : namesBeside(archive))
        highest = qMax(highest, ArchiveName::copyNumber(name, beside));
    for (int n = highest + 1; n <= ArchiveName::HighestCopy; ++n) {
        const QString copy = copyPath(archive, n);
        const int error = moveSet(set, copy, Order::PiecesFirst);
        if (error == 0)
            return copy;
        if (error != EEXIST)
            return {};
    }
    return {};
}

// The names the user knew the files of a set by, under the archive's name, that now lie
// at `from`: the archive and its pieces.
QStringList namesBefore(const QString &archive, const QString &from)
{
    QStringList names;
    if (exists(from))
        names << QFileInfo(archive).fileName();
    const QList<int> pieces = existingPieces(from).keys();
    for (const int n : pieces)
        names << QFileInfo(ZipSplitSink::splitPieceName(archive, n)).fileName();
    return names;
}

QString oldArchiveDeletedText(const QString &archive, const QStringList &files)
{
    return QStringLiteral("Deleted the old archive ") + archive + QStringLiteral(" (") +
           files.join(QStringLiteral(", ")) + QStringLiteral("), which the new archive replaces.");
}

// Files of the old archive that were not deleted with it: they no longer held the bytes
// this backup wrote.
QString keptChangedText(const QStringList &kept, const QString &archive)
{
    return QStringLiteral("Kept ") + kept.join(QStringLiteral(", ")) + QStringLiteral(" of the old archive ") + archive +
           QStringLiteral(": this backup did not write those bytes (changed or put there since).");
}

// Puts a set moved aside back under the archive's name; where another program's archive
// has taken that meanwhile, under the next free numbered copy, which `keptAs` then names.
// Whether it has either name.
bool putBack(const QString &aside, const QString &archive, QString &keptAs)
{
    const int error = moveSet(aside, archive, Order::PiecesFirst);
    if (error != EEXIST)
        return error == 0;
    keptAs = keepUnderFreeCopy(aside, archive);
    return !keptAs.isEmpty();
}

// Puts right on the disk in the drive what a run writing in place left there: of what
// has the archive's names, only the run's own parts go, and the old archive the run moved
// to its copy gets its name back where it lies, only while that name is free and only
// when the copy still holds it (`asideIdentity`: another disk in the drive may hold
// another backup's file of that name). `lines` say what was left as it is, and why: every
// part of the run not on this disk (it stays on the disk it was written to, which its
// record then holds as the configuration's own, in `left`), and the old archive left under
// the copy's name. Whether nothing is left to do on this disk.
bool undoInPlace(const QString &archive, const QString &copy, const QString &asideIdentity,
                 const QMap<int, WrittenPart> &parts, QStringList &lines, QMap<int, QString> &left, bool asideRemoved)
{
    left.clear();
    const Clearing clearing = removeWrittenParts(archive, parts);
    for (const QString &other : clearing.others)
        lines << QStringLiteral("The file ") + other +
                     QStringLiteral(" is not one the run wrote (its size and bytes are those of no part it recorded): "
                                    "it is left as it is.");
    for (auto part = parts.cbegin(); part != parts.cend(); ++part) {
        // A part not found where another's file has its name is gone; one whose name this
        // disk does not hold (or holds another part of the run) lies on another disk.
        const QString name = ZipSplitSink::fixedPartName(archive, part.key());
        if (clearing.found.contains(part.key()) || clearing.others.contains(name))
            continue;
        left.insert(part.key(), ArchiveRecord::identity(part->size, part->digest));
        lines << QStringLiteral("Part %1 of the run (%2 bytes) is not on the disk in the drive: it is left on the "
                                "disk it was written to, under the name %3.")
                     .arg(part.key())
                     .arg(part->size)
                     .arg(ZipSplitSink::fixedPartName(archive, part.key()));
    }
    // The old archive went to make room: whatever has its copy's name now is another's.
    if (asideRemoved)
        return clearing.removed;
    if (!clearing.removed) {
        if (exists(copy))
            lines << keptText(copy);
        return false;
    }
    if (!exists(copy)) {
        if (!asideIdentity.isEmpty())
            lines << QStringLiteral("The previous archive, which the run kept as ") + copy +
                         QStringLiteral(", is not on the disk in the drive: it keeps that name on its own disk.");
        return true;
    }
    // A journal of an earlier version did not note what it set aside.
    if (asideIdentity.isEmpty()) {
        lines << keptText(copy);
        return true;
    }
    if (identifyInFolder(copy) != asideIdentity) {
        lines << QStringLiteral("The file ") + copy +
                     QStringLiteral(" is not the previous archive the run kept under that name (its size and bytes "
                                    "differ): it is left as it is, and the previous archive keeps that name on its "
                                    "own disk.");
        return true;
    }
    const int error = moveSet(copy, archive, Order::PiecesFirst);
    const bool taken = error == EEXIST && !clearing.others.isEmpty();
    if (taken)
        lines << keptText(copy) + QStringLiteral(": its name is another file's.");
    else if (error != 0)
        lines << keptText(copy);
    return error == 0 || taken;
}

// A run writing in place that removed files of the previous set to make room, and did not
// finish its own: which set is whole.
QString roomMadeText()
{
    return QStringLiteral("Neither this backup's previous set nor the new one is whole: to make room on its disks "
                          "the run removed files of the previous set, and it did not finish the new one. Run the "
                          "backup again.");
}

// An old archive a run of this configuration set aside and never settled (it kept no
// journal, or could not move it on) gets its name back, or where another archive has that
// now, the next free numbered copy. It is never deleted: whether that run put its own
// archive in place is not known. Only that archive is put back, told by its bytes: the
// identity the run's journal kept of it (`asideIdentity`), or one the configuration's
// record holds for the folder; whatever else has the hidden name is left as it is. The
// name is the one the journal kept (`previous`); without it (the run kept no journal, or
// an earlier version's journal did not name it) each file found under such a name is
// looked at, and one that is not proven to be that archive is named only the first time
// the program finds it there: every configuration on the folder finds it at each run, and
// none of them knows whose it is. The lines that say what was done.
QStringList rescueSetAside(const QString &configuration, const QString &archive, const QString &previous = {},
                           const QString &asideIdentity = {})
{
    QStringList found;
    if (!previous.isEmpty())
        found << previous;
    else
        found << filesOfSet(archive, ArchiveName::previousNamesFound);
    // The files found by their names alone that were named already, each by its name and identity.
    static QSet<QString> named;
    QStringList lines;
    const auto unproven = [&](const QString &name, const QString &line) {
        const QString file = name + u'\n' + identityText(identityOf(name));
        if (previous.isEmpty() && named.contains(file))
            return;
        named.insert(file);
        lines << line;
    };
    for (const QString &name : std::as_const(found)) {
        if (!exists(name))
            continue;
        // A link or another user's file there, where others can write, is none of the run's.
        if (const SharedFolderFile::Refusal refused = SharedFolderFile::refusal(name); refused.refused()) {
            unproven(name, SharedFolderFile::refusalText(QStringLiteral("The hidden file"), name, refused));
            continue;
        }
        const QString identity = identifyInFolder(name);
        const bool setAside = !identity.isEmpty() &&
            (identity == asideIdentity || ArchiveRecord::holdings(configuration, name, {}, {}).archive == identity);
        if (!setAside) {
            unproven(name, QStringLiteral("The hidden file ") + name +
                               QStringLiteral(" is no archive this backup set aside; it was left as it is."));
            continue;
        }
        QString keptAs;
        if (!putBack(name, archive, keptAs))
            lines << QStringLiteral("The previous archive waits as ") + name;
        else if (!keptAs.isEmpty())
            lines << keptText(keptAs);
        else
            lines << QStringLiteral("The archive ") + archive +
                         QStringLiteral(", set aside by a run that did not finish, has its name again.");
    }
    return lines;
}

// The files of a set noted as the configuration's own (`noted`) that no longer hold the
// bytes noted for them, and the pieces the set counts (`pieces`, by number) noted for none:
// the set is not as this backup wrote it. Empty when it is.
QStringList changedSince(const QList<RecordedFile> &noted, const QMap<int, QString> &pieces)
{
    QStringList changed;
    QSet<QString> names;
    for (const RecordedFile &file : noted) {
        names.insert(file.path);
        if (exists(file.path) && identifyInFolder(file.path) != file.identity)
            changed << file.path;
    }
    for (const QString &piece : pieces) {
        if (!names.contains(piece))
            changed << piece;
    }
    return changed;
}

// What follows once the new archive has the archive's name; every step may be repeated.
struct Settling
{
    QString configuration;
    QString archive;
    QString copy;
    // The hidden name the old archive was set aside under.
    QString previous;
    // What has that name is the old archive the run set aside (a journal of a run cut
    // short is believed only when it proves it).
    bool asideProven = true;
    // The old archive was set aside under its hidden name, and is kept as the copy.
    bool setAside = false;
    bool keep = false;
    // The copies beyond "Keep last", to delete ("number:pieces").
    QStringList prune;
    // What the run keeps of the record; null for a journal of an earlier version, which
    // kept the record's change in the configuration's file itself.
    std::optional<ArchiveRecord::Change> record;
    // Written in place: the old archive went to the copy before the zip, and stays there.
    bool keptInPlace = false;
    // The new archive holds every file (no file was left out), when that is known.
    bool sound = true;
    bool soundKnown = true;
    bool refresh = false;
    // The old archive is none of the configuration's: kept, but not among its copies.
    bool foreign = false;
    // The old archive's identity when it is the configuration's own.
    QString oldIdentity;
    // Written in place: the sets past "Keep last" to delete, by identity, and the parts of
    // the new set, which never go with them.
    QStringList pruneSets;
    QStringList newParts;
    // Written in place: the sets to delete are those the new set replaced (Overwrite).
    bool replacedSets = false;
    // Written in place: the identities of the old parts the run itself already removed
    // (set aside, or for room), which are waited for nowhere.
    QStringList removedParts;
};

// The files under the archive's names in its folder: the archive, its numbered copies,
// and the pieces and parts of each.
QStringList archiveFamily(const QString &archive)
{
    const QFileInfo info(archive);
    QStringList sets{archive};
    QStringList names = namesBeside(archive);
    names.sort();
    for (const QString &name : std::as_const(names)) {
        if (ArchiveName::copyNumber(info.fileName(), name) >= 0)
            sets << info.dir().filePath(name);
    }
    QStringList files;
    for (const QString &set : std::as_const(sets)) {
        if (exists(set))
            files << set;
        files << existingPieces(set).values() << filesOfSet(set, ArchiveName::existingParts).values();
    }
    files.removeDuplicates();
    return files;
}

// What of an old copy past "Keep last", or of an old archive the new one replaced, is not
// under the archive's names on the disk in the drive (its parts' numbers with their
// sizes): its disk is out, or the part was renamed or changed there. Nothing tells which,
// the record knowing parts by their bytes alone.
QString pastKeepWaitingText(const QString &archive, const QStringList &waiting, bool replaced)
{
    const QString parts = waiting.size() == 1
        ? QStringLiteral("its part ") + waiting.first() +
              QStringLiteral(" is not under the archive's names on the disk in the drive: it will be deleted when it is "
                             "found there")
        : QStringLiteral("its parts ") + waiting.join(QStringLiteral(", ")) +
              QStringLiteral(" are not under the archive's names on the disk in the drive: each will be deleted when it "
                             "is found there");
    const QString set = replaced ? QStringLiteral("The old archive ") + archive + QStringLiteral(" was replaced, but ")
                                 : QStringLiteral("An old copy of ") + archive + QStringLiteral(" is past Keep last, but ");
    return set + parts + u'.';
}

// The sets of a spanned archive past "Keep last", or replaced by the new set, go part by
// part: each part on the disk in the drive, found under any of the archive's names by its
// size and bytes, is deleted; a part not found there (on another disk, renamed or changed)
// waits, its set marked past "Keep last" in the record, which `told` says once. A part with
// the bytes of one of the new set's never goes, nor is one the run already removed waited for. What the record forgets joins `changes` (its parts) and `forgotten` (the identities of the
// files deleted, and of each set with no part left).
void pruneSpannedSets(const Settling &s, QStringList &lines, QStringList &told, QStringList &forgotten,
                      QList<ArchiveRecord::PartsChange> &changes)
{
    if (s.pruneSets.isEmpty())
        return;
    const QList<ArchiveRecord::SpannedSet> recorded = ArchiveRecord::sets(s.configuration, s.archive);
    const QStringList files = archiveFamily(s.archive);
    QMap<QString, QString> identities; // path: identity, read once and only for a part's size
    const auto identityAt = [&identities](const QString &file, const QString &wanted) {
        const QFileInfo info(file);
        if (!info.isFile() || info.isSymLink() || info.size() != wanted.section(u':', 0, 0).toLongLong())
            return QString();
        if (!identities.contains(file))
            identities.insert(file, identifyInFolder(file));
        return identities.value(file);
    };
    for (const QString &identity : s.pruneSets) {
        const auto set = std::find_if(recorded.cbegin(), recorded.cend(),
                                      [&identity](const auto &known) { return known.identity == identity; });
        if (set == recorded.cend())
            continue;
        ArchiveRecord::PartsChange change{s.archive, {}, {}, identity, true};
        QStringList waiting;
        qsizetype removedByRun = 0;
        for (auto part = set->parts.cbegin(); part != set->parts.cend(); ++part) {
            if (s.removedParts.contains(part.value()))
                ++removedByRun;
            if (s.newParts.contains(part.value()) || s.removedParts.contains(part.value()))
                continue;
            const auto file = std::find_if(files.cbegin(), files.cend(), [&](const QString &candidate) {
                return identityAt(candidate, part.value()) == part.value();
            });
            if (file == files.cend()) {
                waiting << QStringLiteral("%1 (%2 bytes)").arg(part.key()).arg(part.value().section(u':', 0, 0));
                continue;
            }
            const Removal removal = removeRecorded({{*file, part.value()}});
            if (removal.removed.isEmpty()) {
                if (removal.failed)
                    lines << QStringLiteral("Could not delete part %1 of an old copy of %2, %3").arg(part.key()).arg(s.archive, *file);
                continue;
            }
            identities.remove(*file);
            change.forgotten << part.value();
            forgotten << part.value();
            told << (s.replacedSets ? QStringLiteral("Deleted part %1 of the old archive %2, %3, which the new archive "
                                                     "replaces.")
                                    : QStringLiteral("Deleted part %1 of an old copy of %2, %3, to keep only the newest "
                                                     "copies."))
                        .arg(part.key())
                        .arg(s.archive, *file);
        }
        if (change.forgotten.size() + removedByRun == set->parts.size())
            forgotten << identity;
        if (!waiting.isEmpty() && !set->pastKeep)
            told << pastKeepWaitingText(s.archive, waiting, s.replacedSets);
        changes << change;
    }
}

// The old archive set aside becomes the copy or goes, and the copies beyond "Keep last"
// go; `settled` tells what the run's end records: the archive in place among the
// configuration's own, and whether it is incomplete. The lines to log (failures); `told`
// names each copy deleted, and where an archive another put under the name is kept.
QStringList settle(const Settling &s, QStringList &told, Settled &settled)
{
    QStringList lines;
    const QString &previous = s.previous;
    QString kept = s.copy;
    bool keptNow = false;
    // What of the record goes with the files deleted.
    QStringList forgotten;
    // A set being removed loses its archive file first: what is left of it goes too.
    if (s.setAside && !s.asideProven && exists(previous)) {
        lines << notLeftByRunText(previous);
    } else if (s.setAside && !s.keep && s.oldIdentity.isEmpty()) {
        // The archive an update started from, which the updated one holds.
        const QStringList files = namesBefore(s.archive, previous);
        if (removeSetInFolder(previous) && !files.isEmpty())
            told << oldArchiveDeletedText(s.archive, files);
    } else if (s.setAside && !s.keep) {
        const QMap<QString, QStringList> known = s.record ? s.record->pieces : QMap<QString, QStringList>();
        const QStringList changed = changedSince(recordedSet(s.configuration, previous, s.oldIdentity, known),
                                                 setPieces(previous));
        if (!changed.isEmpty()) {
            // Changed since the run began: no longer this backup's, and kept whole.
            forgotten << s.oldIdentity;
            // Named as the user knew them, under the archive's name.
            QStringList names;
            if (changed.contains(previous))
                names << QFileInfo(s.archive).fileName();
            const QMap<int, QString> pieces = existingPieces(previous);
            for (auto piece = pieces.cbegin(); piece != pieces.cend(); ++piece) {
                if (changed.contains(piece.value()))
                    names << QFileInfo(ZipSplitSink::splitPieceName(s.archive, piece.key())).fileName();
            }
            const QString free = keepUnderFreeCopy(previous, s.archive);
            told << QStringLiteral("The old archive ") + s.archive + QStringLiteral(" was not deleted: ") +
                        names.join(QStringLiteral(", ")) +
                        QStringLiteral(" no longer held the bytes this backup wrote (changed since the run began). "
                                       "It is kept ") +
                        (free.isEmpty() ? QStringLiteral("as ") + previous : QStringLiteral("as ") + free) +
                        QStringLiteral(", none of this backup's copies.");
        } else {
            const QStringList files = namesBefore(s.archive, previous);
            const Removal removal = removeRecorded(recordedSet(s.configuration, previous, s.oldIdentity, known));
            if (removal.kept.isEmpty() && !removal.failed) {
                forgotten << s.oldIdentity;
                if (!files.isEmpty())
                    told << oldArchiveDeletedText(s.archive, files);
            } else if (!removal.kept.isEmpty()) {
                forgotten << s.oldIdentity;
                told << keptChangedText(removal.kept, s.archive);
            }
        }
    } else if (s.setAside && exists(previous)) {
        int error = moveSet(previous, s.copy, Order::PiecesFirst);
        if (error == EEXIST) {
            // Another program took the copy's name meanwhile: the next free number.
            const QString free = keepUnderFreeCopy(previous, s.archive);
            error = free.isEmpty() ? EEXIST : 0;
            if (!free.isEmpty()) {
                kept = free;
                lines << keptText(free);
            }
        }
        keptNow = error == 0;
        if (error != 0)
            lines << keepFailure(s.copy, error) << QStringLiteral("The previous archive waits as ") + previous;
    }
    const int keptNumber = copyNumberOf(s.archive, kept);
    if (keptNumber >= 0 && s.foreign &&
        (keptNow || (s.setAside && s.keep && exists(s.copy) && !exists(previous)) || s.keptInPlace))
        told << foreignKeptText(s.archive, kept);
    // A copy deleted that the record also holds as a part written over disks (an entry of no
    // known set) is forgotten there too.
    QStringList prunedParts;
    for (const QString &entry : s.prune) {
        const int number = entry.section(u':', 0, 0).toInt();
        const int pieces = entry.section(u':', 1, 1).toInt();
        const QString identity = entry.section(u':', 2);
        const QString copy = copyPath(s.archive, number);
        // Only the files whose bytes the record holds for that copy go, its own file first:
        // what is left of a copy an earlier attempt began to delete too, never a piece
        // changed or put there since.
        const QList<RecordedFile> noted =
            recordedSet(s.configuration, copy, identity, s.record ? s.record->pieces : QMap<QString, QStringList>());
        const Removal removal = removeRecorded(noted);
        if (removal.failed) {
            lines << QStringLiteral("Could not delete the old copy ") + copy;
            continue;
        }
        forgotten << identity;
        if (!removal.removed.isEmpty()) {
            prunedParts << identity;
            told << QStringLiteral("Deleted the old copy ") + copy + QStringLiteral(" (") +
                         removal.removed.join(QStringLiteral(", ")) + QStringLiteral(") to keep only the newest copies.");
        }
        QStringList kept;
        for (int n = 0; n <= std::max(pieces, int(noted.size()) - 1); ++n) {
            const QString file = n == 0 ? copy : ZipSplitSink::splitPieceName(copy, n);
            if (exists(file))
                kept << QFileInfo(file).fileName();
        }
        if (!kept.isEmpty())
            told << QStringLiteral("Kept ") + kept.join(QStringLiteral(", ")) + QStringLiteral(" of the old copy ") +
                        copy + QStringLiteral(": this backup did not write those bytes (changed or put there since).");
    }
    if (!prunedParts.isEmpty())
        settled.parts << ArchiveRecord::PartsChange{s.archive, {}, prunedParts};
    pruneSpannedSets(s, lines, told, forgotten, settled.parts);
    if (s.record) {
        settled.record = *s.record;
        for (const QString &identity : std::as_const(forgotten)) {
            settled.record.written.removeAll(identity);
            settled.record.forgotten << identity;
        }
        settled.record.forgotten.removeAll(QString());
        // The archive in place after what went: an old archive of the same bytes that went
        // does not take the new one's entry with it.
        const QString written = identifyInFolder(s.archive);
        settled.record.written << written;
        settled.record.pieces.insert(written, identifyPiecesInFolder(s.archive));
    }
    settled.record.archive = s.archive;
    settled.incompleteKnown = s.soundKnown;
    settled.incomplete = !s.sound;
    settled.refresh = s.refresh;
    return lines;
}

// Ends the run's record: the journal goes, with its lock. A journal that cannot go (the
// configuration's folder has become read-only) says itself that its run ended.
void finish()
{
    Run &run = current();
    // Only the journal the run locked goes, never a file put at its name since.
    if (run.unjournaled.isEmpty() && !(run.journalLock && run.journalLock->removeFile()))
        record({{"Over", flag(true)}});
    run = Run();
}

// Whether the journal is the user's own where nobody else can have put it (a file that
// is not is named once).
bool trustedJournal(const QString &journal)
{
    return TrustedFiles::trusted(journal, QStringLiteral("The run's journal"));
}

// Whether the journal, and the configuration it is kept for, are the user's own where
// nobody else can have put them: else neither is acted on (each is named once).
bool trustedJournal(const QString &journal, const QString &configuration)
{
    return trustedJournal(journal) && TrustedFiles::trusted(configuration, QStringLiteral("The configuration"));
}

QString untrustedJournal(const QString &journal)
{
    return QStringLiteral("The run's journal ") + journal + QStringLiteral(" is not to be trusted and was left as it is");
}

// The journal locked by `lock`, read through the lock: the file locked, whatever has its
// name by now.
IniFile lockedJournal(const FileLock &lock)
{
    return IniFile::fromBytes(lock.contents());
}

// Whether a journal is that of a run that ended, which is left to put right.
bool journalOfEndedRun(const IniFile &journal)
{
    return journal.value(JournalSection, QStringLiteral("Over")) == u"1";
}

// Whether the old archive is kept as a numbered copy when the new one is committed.
bool keepsOld(const Plan &plan, bool filesLeftOut)
{
    if (plan.refresh)
        return false;
    if (plan.foreignOld)
        return true;
    // An archive that lacks files replaces the one an earlier such run left, rather than
    // keeping it as one more copy: the complete archive before them is kept once.
    const bool oldIncomplete =
        filesLeftOut && Profile::readString(plan.configuration, BackupSection, IncompleteKey) == plan.archive;
    return (plan.keepOld || filesLeftOut) && !oldIncomplete;
}

// The identity of the old archive a commit sets aside, which alone is put back should the
// run end before it settles it: the record's when the archive is the configuration's own.
QString asideIdentity(const Plan &plan)
{
    return plan.oldIdentity.isEmpty() ? identifyInFolder(plan.archive) : plan.oldIdentity;
}

// How a run that never ended is to be recorded.
struct RunEnd
{
    bool committed = false;
    bool sound = false;
    QString ended;
    // What its end records besides its result.
    Settled settled;
};

// The change of the record a journal keeps for its run.
ArchiveRecord::Change journalRecordChange(const IniFile &journal, const QString &archive)
{
    const auto identities = [&journal](const char *key) {
        return journal.value(JournalSection, QLatin1String(key)).split(u',', Qt::SkipEmptyParts);
    };
    return {archive, identities("Owned"), identities("Gone"), {}};
}

// Finishes a commit a run began: what is left of the old set goes aside (the archive
// first), then the new set (`pieces`, each where it lies now) takes the archive's names.
// 0 when done, else the system's error, with what was in the way (`inTheWay`). An old
// archive already aside stays there: what has the archive's name then is no part of the
// old set, and is never moved nor replaced.
int finishCommit(const QString &archive, const QString &temporary, const QMap<int, QString> &pieces,
                 const QString &previous, bool setAside, int oldPieces, QString &inTheWay)
{
    if (setAside) {
        if (!exists(previous) && exists(archive) && !renameIfFree(archive, previous))
            return errno;
        // Pieces under the archive's names, but the new set's own, are the old set's until
        // all of it is aside.
        for (int n = 1; n <= oldPieces; ++n) {
            const QString piece = ZipSplitSink::splitPieceName(archive, n);
            const QString aside = ZipSplitSink::splitPieceName(previous, n);
            if (pieces.value(n) != piece && exists(piece) && !exists(aside) && !renameIfFree(piece, aside))
                return errno;
        }
    }
    return installSet(temporary, archive, pieces, inTheWay, !setAside);
}

// Whether a journal names only files of its configuration's archive: the archive under
// the configuration's file name (its extension may differ), its hidden names beside it,
// and a numbered copy of it beside it.
bool namesOwned(const QString &configuration, const QString &archive, const QStringList &hidden, const QString &copy)
{
    const QFileInfo info(archive);
    const QString fileName = Profile::readString(configuration, QStringLiteral("Destination"), QStringLiteral("FileName"));
    if (ArchiveName::baseName(info.fileName()) != ArchiveName::baseName(QFileInfo(fileName).fileName()))
        return false;
    const QString front = info.absolutePath() + QStringLiteral("/.") + ArchiveName::baseName(info.fileName()) + u'.';
    for (const QString &name : hidden) {
        if (!name.isEmpty() && !QDir::cleanPath(name).startsWith(front) && name != ArchiveName::earlierPreviousName(archive))
            return false;
    }
    return copy.isEmpty() || (QFileInfo(copy).absolutePath() == info.absolutePath() && copyNumberOf(archive, copy) > 0);
}

// Puts right one run that never ended, from its journal. False when that cannot be done
// now (its archive's folder cannot be reached, or a commit under way cannot be finished):
// the journal stays for a later attempt. `end` tells whether the run's new archive is in
// place. `values` are the journal's, read through its lock.
bool recover(const QString &configuration, const IniFile &values, QStringList &lines, RunEnd &end)
{
    const QString journal = journalPath(configuration);
    const auto read = [&values](const char *key) { return values.value(JournalSection, QLatin1String(key)); };
    const QString archive = read("Archive");
    const QString temporary = read("Temporary");
    const QString copy = read("Copy");
    const bool committing = read("Committing") == u"1";
    const bool committed = read("Committed") == u"1";
    const bool aside = read("Aside") == u"1";
    // The archive the run wrote under its hidden name, which alone is put in place or
    // removed (journals of earlier versions did not record it).
    const auto writtenByRun = [&](const QString &path) {
        return leftByRun(path, values.contains(JournalSection, QStringLiteral("TemporaryIdentity")),
                         read("TemporaryIdentity"), setIdentity);
    };
    if (archive.isEmpty())
        return true;
    if (!namesOwned(configuration, archive, {read("Temporary"), read("Previous")}, copy)) {
        lines << QStringLiteral("The run's journal ") + journal +
                     QStringLiteral(" names files that are none of its configuration's archive; it was not acted on.");
        return false;
    }
    // The run gave way to another's archive under the name: its own waits under a copy.
    if (const QString keptAs = read("KeptAs"); !keptAs.isEmpty()) {
        lines << QStringLiteral("The archive of the run is kept as ") + keptAs +
                     QStringLiteral(": another program's archive has the name ") + archive;
        end.committed = true;
        end.sound = true;
        end.ended = read("Ended");
        end.settled.record = journalRecordChange(values, archive);
        end.settled.record.written << read("KeptIdentity");
        if (identifyInFolder(keptAs) == read("KeptIdentity"))
            end.settled.record.pieces.insert(read("KeptIdentity"), identifyPiecesInFolder(keptAs));
        return true;
    }
    if (!QFileInfo(QFileInfo(archive).absolutePath()).isDir()) {
        lines << QStringLiteral("The folder of the archive ") + archive +
                     QStringLiteral(" cannot be reached; what the run left there is put right when it can.");
        return false;
    }
    // Held while the journal is acted on, which asks for no disk: none is exchanged meanwhile.
    const HeldFolder destination(archive);
    if (committing || committed) {
        Settling settling;
        settling.configuration = configuration;
        settling.archive = archive;
        settling.copy = copy;
        // Earlier versions set every run's old archive aside under one name.
        settling.previous = values.contains(JournalSection, QStringLiteral("Previous"))
                                ? read("Previous")
                                : ArchiveName::earlierPreviousName(archive);
        settling.keep = read("KeepOld") == u"1";
        // A journal without these values was written by a version that moved a kept
        // archive to its copy first and kept no record of the old pieces.
        const bool asideKnown = values.contains(JournalSection, QStringLiteral("SetAside"));
        settling.setAside = asideKnown ? read("SetAside") == u"1"
                                       : settling.keep && exists(archive) && !exists(copy) && exists(temporary);
        const int oldPieces = asideKnown ? read("OldPieces").toInt()
                                         : int(existingPieces(archive).size());
        settling.prune = read("Prune").split(u',', Qt::SkipEmptyParts);
        if (values.contains(JournalSection, QStringLiteral("Owned")))
            settling.record = journalRecordChange(values, archive);
        settling.oldIdentity = read("OldIdentity");
        settling.keptInPlace = aside && settling.keep;
        settling.sound = read("Sound") == u"1";
        settling.soundKnown = values.contains(JournalSection, QStringLiteral("Sound"));
        settling.refresh = read("Refresh") == u"1";
        settling.foreign = read("Foreign") == u"1";
        const QMap<int, QString> written = partIdentities(partsFrom(read("WrittenPieces")));
        settling.pruneSets = read("PruneSets").split(u',', Qt::SkipEmptyParts);
        settling.newParts = written.values();
        // Pieces the commit had moved are under the archive's names.
        const bool identified = values.contains(JournalSection, QStringLiteral("TemporaryIdentity"));
        const auto committingWrittenByRun = [&] {
            return leftByRun(temporary, identified, read("TemporaryIdentity"), [&](const QString &pending) {
                return committingSetIdentity(pending, archive, read("TemporaryIdentity"));
            });
        };
        if (!committed && !temporary.isEmpty() && exists(temporary) && !committingWrittenByRun()) {
            // What has the run's hidden name is not its archive: there is none to put in
            // place, and the old archive it set aside gets its name back.
            lines << notLeftByRunText(temporary)
                  << rescueSetAside(configuration, archive, settling.previous, read("AsideIdentity"));
            return true;
        }
        if (!committed && !temporary.isEmpty() && exists(temporary)) {
            // The new archive was complete (and tested when asked): its commit is finished,
            // with the pieces the run wrote, wherever the commit left each (a journal of an
            // earlier version, believed by its names, counts them from the archive).
            const QMap<int, QString> pieces = identified ? writtenPieces(temporary, archive, read("TemporaryIdentity"))
                                                         : setPieces(temporary);
            QString inTheWay;
            if (const int error = finishCommit(archive, temporary, pieces, settling.previous, settling.setAside,
                                               oldPieces, inTheWay)) {
                lines << QStringLiteral("The finished archive ") + temporary +
                             QStringLiteral(" could not be put in place of ") + archive + QStringLiteral(": ") +
                             installFailure(error, inTheWay, archive);
                return false;
            }
            lines << QStringLiteral("The archive ") + archive + QStringLiteral(" was put in place from the finished run.");
        } else {
            lines << QStringLiteral("The archive ") + archive +
                         QStringLiteral(" is the new one: the run had put it in place before the program ended.");
        }
        settling.asideProven = !settling.setAside || !exists(settling.previous) ||
            leftByRun(settling.previous, values.contains(JournalSection, QStringLiteral("AsideIdentity")),
                      read("AsideIdentity"), identifyInFolder);
        lines << settle(settling, lines, end.settled);
        end.settled.parts.prepend({archive, written, read("RemovedForRoom").split(u',', Qt::SkipEmptyParts),
                                   lastPartIdentity(written)});
        end.committed = true;
        end.sound = settling.sound;
        end.ended = read("Ended");
        return true;
    }
    if (!temporary.isEmpty() && exists(temporary)) {
        const QString recorded = read("TemporaryIdentity");
        if (!writtenByRun(temporary)) {
            lines << notLeftByRunText(temporary);
        } else if (!recorded.isEmpty()) {
            lines << strangersText(temporary, writtenPieces(temporary, temporary, recorded));
            removeWrittenSet(temporary, recorded);
        } else {
            removeSetInFolder(temporary);
        }
    }
    // Written in place: what has the archive's names may be another's since the run ended,
    // and the disk in the drive another than the ones the run wrote to.
    const QStringList removedForRoom = read("RemovedForRoom").split(u',', Qt::SkipEmptyParts);
    if (aside) {
        QMap<int, QString> left;
        const QString asideIdentity = read("CopyIdentity");
        const bool asideRemoved = !asideIdentity.isEmpty() && removedForRoom.contains(asideIdentity);
        const bool back =
            undoInPlace(archive, copy, asideIdentity, partsFrom(read("WrittenPieces")), lines, left, asideRemoved);
        end.settled.parts = {{archive, left, removedForRoom}};
        if (removedForRoom.isEmpty() && (!back || !left.isEmpty() || !exists(archive) || exists(copy)))
            return true;
    }
    if (!removedForRoom.isEmpty()) {
        if (!aside)
            end.settled.parts = {{archive, {}, removedForRoom}};
        lines << roomMadeText();
        return true;
    }
    if (exists(archive))
        lines << QStringLiteral("The archive ") + archive + QStringLiteral(" is as it was before the run.");
    return true;
}

// Records the end of a run put right: a run whose new archive is in place and complete
// ended as a success at the time it put it there, one whose archive is in place but
// incomplete failed; one that never put its archive in place is no failure of the
// configuration: it is recorded as unfinished (its status stays), to be caught up.
void recordEnd(const QString &configuration, const RunEnd &end)
{
    if (!QFileInfo::exists(configuration))
        return;
    if (!end.committed) {
        // The pieces it left on disks not in the drive stay its own.
        Profile::rewrite(configuration, Profile::Missing::Leave, [&end](IniFile &file) {
            return file.setValue(BackupSection, ProgramKeys::Unfinished,
                                 Clock::now().toUTC().toString(Qt::ISODate)) &&
                   std::all_of(end.settled.parts.cbegin(), end.settled.parts.cend(),
                               [&file](const auto &parts) { return ArchiveRecord::applyParts(file, parts); });
        });
        return;
    }
    // One save: no end of the program leaves a result without the record, or the other way.
    Profile::rewrite(configuration, Profile::Missing::Leave, [&end](IniFile &file) {
        const bool succeeded = end.sound;
        return file.setValue(BackupSection, QStringLiteral("Status"),
                             succeeded ? QStringLiteral("OK") : QStringLiteral("Error")) &&
               (!succeeded || end.ended.isEmpty() ||
                file.setValue(QStringLiteral("When"), QStringLiteral("LastSuccessful"), end.ended)) &&
               end.settled.apply(file);
    });
}

// The size of an archive with its pieces.
qint64 archiveSetSize(const QString &archive)
{
    qint64 size = QFileInfo(archive).size();
    for (const QString &piece : existingPieces(archive))
        size += QFileInfo(piece).size();
    return size;
}

QString roomFigure(qint64 bytes)
{
    return QLocale().toString(double(bytes) / (1024 * 1024), 'f', 1) + QStringLiteral(" MB");
}

// Removes what the run itself just made at `name` in `folder` (a second name or a copy of
// an update's starting point), known by `made`, the identity it had then: never a file
// another put at the name since.
bool removeMade(const SharedFolderFile::Folder &folder, const QString &name, const SharedFolderFile::Identity &made)
{
    const SharedFolderFile::Identity now = folder.identity(name);
    return now.exists && now.device == made.device && now.inode == made.inode && folder.removeFile(name);
}

// Gives the run's working file at `to` the old archive at `from` to start an update from:
// a second name for it, or where the disk has none, a copy. Only the regular file the run
// found there and read to know it as its own (`found`) is taken, never a link at the
// name, nor another file put in its place since. Empty when done, else why not.
QString startFrom(const QString &from, const QString &to, const SharedFolderFile::Identity &found)
{
    const QFileInfo target(QDir::cleanPath(QFileInfo(to).absoluteFilePath()));
    const QString why = inFolder(from, [&](const SharedFolderFile::Folder &folder, const QString &name) -> QString {
        const auto isFound = [&found](const SharedFolderFile::Identity &file) {
            return found.exists && file.exists && file.regular && file.device == found.device &&
                   file.inode == found.inode && file.size == found.size;
        };
        const QString replaced = QStringLiteral("it is no longer the file this backup found");
        if (target.path() != folder.path())
            return systemError(EXDEV);
        const QString working = target.fileName();
        const SharedFolderFile::Identity now = folder.identity(name);
        if (now.exists && !now.regular)
            return QStringLiteral("it is not a regular file");
        if (!isFound(now))
            return replaced;
        if (folder.linkFile(name, working)) {
            const SharedFolderFile::Identity made = folder.identity(working);
            if (isFound(made))
                return {};
            removeMade(folder, working, made);
            return replaced;
        }
        QFile original;
        if (!folder.openForReading(original, name))
            return systemError(errno);
        if (!isFound(SharedFolderFile::identity(original)))
            return replaced;
        QFile copy;
        if (!folder.createFile(copy, working))
            return systemError(errno);
        const SharedFolderFile::Identity made = SharedFolderFile::identity(copy);
        // The copy is the archive to be: it keeps who may read the original, where the disk
        // keeps modes at all (one without hard links often has none to set).
        copy.setPermissions(original.permissions());
        bool written = true;
        for (QByteArray block; written && !(block = original.read(1 << 20)).isEmpty();)
            written = copy.write(block) == block.size();
        const bool copied = written && original.error() == QFileDevice::NoError && copy.flush();
        const QString error = copied ? QString() : copy.error() != QFileDevice::NoError ? copy.errorString()
                                                                                        : original.errorString();
        copy.close();
        if (!copied)
            removeMade(folder, working, made);
        return error;
    });
    if (why.isEmpty())
        return {};
    return QStringLiteral("The archive ") + from + QStringLiteral(" could not be copied to be updated beside itself (") +
           why + u')';
}

// startFrom() for the old archive and, when it is a split set, each of its pieces under the
// working set's names, so that the update reads the whole set under them: each only the
// file found as that piece (`foundPieces`, by number from 1). Empty when done, else why
// not: what was given a working name is then taken back.
QString startFromSet(const QString &from, const QString &to, const SharedFolderFile::Identity &found,
                     const QList<SharedFolderFile::Identity> &foundPieces)
{
    if (const QString why = startFrom(from, to, found); !why.isEmpty())
        return why;
    // What was given a working name, and which file it was then.
    QList<std::pair<QString, SharedFolderFile::Identity>> given{{to, fileAt(to)}};
    const QMap<int, QString> pieces = setPieces(from);
    for (auto piece = pieces.cbegin(); piece != pieces.cend(); ++piece) {
        const QString name = ZipSplitSink::splitPieceName(to, piece.key());
        if (const QString why = startFrom(piece.value(), name, foundPieces.value(piece.key() - 1)); !why.isEmpty()) {
            for (const auto &[path, made] : std::as_const(given)) {
                inFolder(path, [&made](const SharedFolderFile::Folder &folder, const QString &working) {
                    return removeMade(folder, working, made);
                });
            }
            return why;
        }
        given.append({name, fileAt(name)});
    }
    return {};
}

} // namespace

QString keptText(const QString &copy)
{
    return QStringLiteral("The previous archive is kept as ") + copy;
}

bool finishEarlierRun(const QString &configuration, const QString &archive, QStringList &lines)
{
    const QString journal = journalPath(configuration);
    // A folder under the journal's name is none: the run's own journal cannot be written.
    if (!exists(journal) || isFolder(journal)) {
        lines << rescueSetAside(configuration, archive);
        return true;
    }
    if (!trustedJournal(journal, configuration)) {
        lines << untrustedJournal(journal);
        return false;
    }
    FileLock lock;
    if (!lock.tryLock(journal, false)) {
        lines << lockFailure(lock, configuration);
        return false;
    }
    const IniFile values = lockedJournal(lock);
    const QString asideIdentity = values.value(JournalSection, QStringLiteral("AsideIdentity"));
    const QString previous = values.value(JournalSection, QStringLiteral("Previous"));
    if (journalOfEndedRun(values)) {
        lock.removeFile();
        lines << rescueSetAside(configuration, archive, previous, asideIdentity);
        return true;
    }
    QStringList found;
    RunEnd end;
    if (recover(configuration, values, found, end)) {
        lines << found;
        if (end.committed)
            recordEnd(configuration, end);
        lock.removeFile();
        lines << rescueSetAside(configuration, archive, previous, asideIdentity);
        return true;
    }
    // A run whose folder cannot be reached is forgotten, as the journal is replaced: what
    // it left there is hidden temporary files, or a visible numbered copy. A new archive
    // half in place of the old one is not.
    if (values.value(JournalSection, QStringLiteral("Committing")) != u"1")
        return true;
    lines << found << QStringLiteral("The archive of the backup's previous run is not yet in place");
    return false;
}

QString begin(const Plan &plan, QString &failure)
{
    // Another user's file (a pipe, a link) at the archive's name is never opened nor
    // replaced. Written beside it, the run's archive is kept under a free numbered copy at
    // its commit; written in place, or with a link on the way, there is nowhere to write.
    const SharedFolderFile::Refusal refused = SharedFolderFile::refusal(plan.archive);
    if (refused.refused() && (refused.onTheWay || plan.inPlace)) {
        failure = archiveRefusal(plan.archive, refused);
        return {};
    }
    Run &run = current();
    run = Run();
    run.plan = plan;
    run.refusedAtStart = refused;
    run.journalLock = std::make_unique<FileLock>();
    const QString journal = journalPath(plan.configuration);
    const bool locked = run.journalLock->tryLock(journal, true);
    // What another user put at the journal's name since the earlier run was looked at (a
    // file of his, a pipe) is neither written nor removed.
    const bool opened = locked || run.journalLock->error() == EINVAL;
    if (opened && !trustedJournal(journal)) {
        failure = untrustedJournal(journal);
        run = Run();
        return {};
    }
    if (!locked) {
        if (!journalRefusedByFolder(run.journalLock->error())) {
            failure = lockFailure(*run.journalLock, plan.configuration);
            run = Run();
            return {};
        }
        run.unjournaled = lockFailure(*run.journalLock, plan.configuration);
        run.journalLock.reset();
    }
    run.writePath = plan.inPlace ? plan.archive : ArchiveName::pendingName(plan.archive, ArchiveName::newRunMark());
    // An update knows the old archive as the file its plan read; any other file at the
    // name is none of its own.
    const bool update = plan.refresh && !plan.inPlace;
    run.found = update ? FileIdentity{plan.oldFile.exists, plan.oldFile.device, plan.oldFile.inode}
                       : identityOf(plan.archive);
    const bool moveAside = plan.inPlace && !plan.refresh && exists(plan.archive);
    // What is moved aside is known by its bytes: the disk in the drive may be another when
    // it is put back.
    run.asideIdentity = moveAside ? identifyInFolder(plan.archive) : QString();
    // Recorded before anything is changed: a run cut short without its journal could not
    // be put right. A journal of an earlier run that could not be put right is replaced:
    // its temporary files are cleared below, and a copy it set aside keeps its visible
    // numbered name.
    if (!record({{"Archive", plan.archive},
                 {"Temporary", plan.inPlace ? QString() : run.writePath},
                 {"Copy", plan.copy},
                 {"Refresh", flag(plan.refresh)},
                 {"Aside", flag(moveAside)},
                 {"CopyIdentity", run.asideIdentity},
                 {"Committing", flag(false)}})) {
        const int error = errno;
        if (!journalRefusedByFolder(error)) {
            failure = journalFailure(plan.configuration, error);
            finish();
            return {};
        }
        run.journalLock->removeFile();
        run.journalLock.reset();
        run.unjournaled = journalFailure(plan.configuration, error);
    }
    if (moveAside) {
        if (moveSet(plan.archive, plan.copy, Order::PiecesFirst) != 0) {
            failure = QStringLiteral("Could not keep the old archive as ") + plan.copy;
            finish();
            return {};
        }
        run.asideMoved = true;
    } else if (!plan.inPlace) {
        // An update starts from the old archive, which keeps its name until the updated
        // one has taken its place. Another user's file at its name is none to start from.
        // Its pieces are given their working names in the one folder the archive is in.
        const HeldFolder destination(plan.archive);
        const QString why = !update || !run.found.exists ? QString()
            : refused.refused()                           ? archiveRefusal(plan.archive, refused)
                                                          : startFromSet(plan.archive, run.writePath, plan.oldFile, plan.oldPieces);
        if (!why.isEmpty()) {
            failure = why;
            finish();
            return {};
        }
    }
    run.stage = Run::Writing;
    // An update's starting point is the run's own from the start.
    if (plan.refresh)
        written();
    return run.writePath;
}

QString unjournaled()
{
    return current().unjournaled;
}

bool pending()
{
    return current().stage == Run::Writing;
}

void written()
{
    Run &run = current();
    if (run.stage != Run::Writing || run.plan.inPlace)
        return;
    run.written = setIdentity(run.writePath);
    record({{"TemporaryIdentity", run.written}});
}

QString keptAs()
{
    const Run &run = current();
    if (run.stage != Run::Writing || !keepsOld(run.plan, true) || asideRemovedForRoom(run))
        return {};
    return run.asideMoved || (!run.plan.inPlace && exists(run.plan.archive)) ? run.plan.copy : QString();
}

namespace {

// A hidden name for the old set to go aside under, drawn now: one whose names (the
// archive's, and those of its `pieces` pieces) are all free.
QString freePreviousName(const QString &archive, int pieces)
{
    constexpr int Draws = 16;
    QString previous;
    for (int draw = 0; draw < Draws; ++draw) {
        previous = ArchiveName::previousName(archive, ArchiveName::newRunMark());
        bool free = !exists(previous);
        for (int n = 1; free && n <= pieces; ++n)
            free = !exists(ZipSplitSink::splitPieceName(previous, n));
        if (free)
            break;
    }
    return previous;
}

// Another program's (or another user's) archive took the name while the run wrote its
// own: the run's archive is kept under the next free numbered copy, which the run's end
// records as the configuration's own, and the run is committed so. Not done when no
// copy's name could be taken: the run's archive then goes.
void giveWay(Outcome &outcome)
{
    Run &run = current();
    const QString archive = run.plan.archive;
    const QString copy = keepUnderFreeCopy(run.writePath, archive);
    outcome.done = !copy.isEmpty();
    if (!outcome.done) {
        outcome.lines << foreignArchiveText(archive);
        discard();
        return;
    }
    outcome.told << (run.refusedAtStart.refused() ? takenNameText(archive, run.refusedAtStart, copy)
                                                  : foreignArchiveText(archive, copy));
    const QString identity = identifyInFolder(copy);
    run.settled = Settled();
    run.settled.record = run.plan.recordChange;
    run.settled.record.written << identity;
    run.settled.record.pieces.insert(identity, identifyPiecesInFolder(copy));
    run.stage = Run::Committed;
    record({{"KeptAs", copy},
            {"KeptIdentity", identity},
            {"Owned", run.plan.recordChange.written.join(u',')},
            {"Gone", run.plan.recordChange.forgotten.join(u',')},
            {"Ended", DateText::runTime(Clock::now())},
            {"Committing", flag(false)}});
}

} // namespace

Outcome commit(bool filesLeftOut)
{
    Outcome outcome;
    Run &run = current();
    if (run.stage != Run::Writing) {
        outcome.done = true;
        return outcome;
    }
    const Plan &plan = run.plan;
    std::optional<HeldFolder> destination;
    if (!plan.inPlace)
        destination.emplace(plan.archive);
    const SharedFolderFile::Refusal refused = plan.inPlace ? SharedFolderFile::Refusal() : SharedFolderFile::refusal(plan.archive);
    if (refused.refused() && refused.onTheWay) {
        outcome.lines << archiveRefusal(plan.archive, refused);
        discard();
        return outcome;
    }
    // The finished archive under its working name may have been moved away and something
    // else put there, where others can write the folder: that is never put in place.
    if (const SharedFolderFile::Refusal taken = plan.inPlace ? SharedFolderFile::Refusal() : SharedFolderFile::refusal(run.writePath);
        taken.refused()) {
        outcome.lines << SharedFolderFile::refusalText(QStringLiteral("The archive's working file"), run.writePath, taken);
        discard();
        return outcome;
    }
    if (!plan.inPlace) {
        if (run.written.isEmpty())
            written();
        // Only the archive the engine wrote is put in place: where others can write the
        // folder, it may have been moved away and another file of the user's put there.
        if (setIdentity(run.writePath) != run.written) {
            outcome.lines << notLeftByRunText(run.writePath);
            discard();
            return outcome;
        }
        // What another put under the names of pieces the set does not have stays there.
        outcome.told << strangersText(run.writePath, writtenPieces(run.writePath, plan.archive, run.written));
    }
    // Another user's file took the name meanwhile (in a folder others can write): it is
    // neither opened nor moved, and this run's archive is kept beside it.
    if (refused.refused()) {
        giveWay(outcome);
        return outcome;
    }
    const bool keep = keepsOld(plan, filesLeftOut);
    const QString kept = keptAs();
    Settling settling;
    settling.configuration = plan.configuration;
    settling.archive = plan.archive;
    settling.copy = plan.copy;
    settling.keep = keep;
    settling.sound = !filesLeftOut;
    settling.refresh = plan.refresh;
    settling.record = plan.recordChange;
    settling.oldIdentity = plan.oldIdentity;
    settling.keptInPlace = plan.inPlace && run.asideMoved && keep;
    settling.foreign = plan.foreignOld;
    // A spanned archive counts its sets on every disk, a copy of it on the disk in the
    // drive among them; any other archive its copies in its folder.
    // A spanned archive replaced (Overwrite) leaves no set of its own on any disk but the new one.
    settling.replacedSets = !plan.keepOld && !plan.refresh && !filesLeftOut && plan.inPlace;
    if (plan.keepOld && !filesLeftOut && plan.inPlace) {
        settling.pruneSets = ArchiveRecord::setsPastKeep(plan.configuration, plan.archive, plan.keepLast);
        settling.prune = copiesBesideSetsToPrune(plan);
    } else if (settling.replacedSets)
        settling.pruneSets = ArchiveRecord::setsReplaced(plan.configuration, plan.archive);
    else if (plan.keepOld && !filesLeftOut)
        settling.prune = copiesToPrune(plan);
    settling.newParts = partIdentities(run.parts).values();
    const QString &previous = run.previous;
    // The pieces the run wrote, told by their identities: only those take the archive's names.
    const QMap<int, QString> newPieces =
        plan.inPlace ? QMap<int, QString>() : writtenPieces(run.writePath, plan.archive, run.written);
    // Only the pieces the old archive counts are its own.
    const QMap<int, QString> oldSet = plan.inPlace ? QMap<int, QString>() : setPieces(plan.archive);
    const int oldPieces = oldSet.isEmpty() ? 0 : oldSet.lastKey();
    // An archive another program put under the archive's name while this run wrote its
    // own is kept as it is, and this run's archive does not take its place.
    if (!plan.inPlace && !plan.refresh && exists(plan.archive) && identityOf(plan.archive) != run.found) {
        giveWay(outcome);
        return outcome;
    }
    // The old set moves aside under a hidden name before the new one takes its names, so
    // that no mixture of the two is ever found under them, and the new one never
    // replaces a file.
    settling.setAside = !plan.inPlace && exists(plan.archive) && !isFolder(plan.archive);
    if (settling.setAside) {
        if (keep) {
            // The copy's names must be free before anything moves.
            QStringList names{plan.copy};
            for (int n = 1; n <= oldPieces; ++n)
                names << ZipSplitSink::splitPieceName(plan.copy, n);
            if (std::any_of(names.cbegin(), names.cend(), exists)) {
                outcome.lines << keepFailure(plan.copy, EEXIST);
                discard();
                return outcome;
            }
        }
    }
    // The name the old set goes aside under is drawn now, and taken only while free.
    run.previous = settling.setAside ? freePreviousName(plan.archive, oldPieces) : QString();
    settling.previous = run.previous;
    if (!record({{"KeepOld", flag(keep)},
                 {"SetAside", flag(settling.setAside)},
                 {"Previous", run.previous},
                 {"TemporaryIdentity", run.written},
                 {"Pieces", QString::number(newPieces.size())},
                 {"OldPieces", QString::number(oldPieces)},
                 {"Prune", settling.prune.join(u',')},
                 {"PruneSets", settling.pruneSets.join(u',')},
                 {"Owned", plan.recordChange.written.join(u',')},
                 {"Gone", plan.recordChange.forgotten.join(u',')},
                 {"OldIdentity", plan.oldIdentity},
                 {"AsideIdentity", settling.setAside ? asideIdentity(plan) : QString()},
                 {"Foreign", flag(settling.foreign)},
                 {"Sound", flag(settling.sound)},
                 {"Ended", DateText::runTime(Clock::now())},
                 {"Committing", flag(true)}})) {
        outcome.lines << journalFailure(plan.configuration, errno);
        discard();
        return outcome;
    }
    if (!plan.inPlace) {
        bool restored = true;
        int error = settling.setAside ? moveSet(plan.archive, previous, Order::ArchiveFirst, &restored) : 0;
        if (error == 0 && settling.setAside && identityOf(previous) != run.found) {
            // Put there just before it was moved: it goes back, and this run gives way.
            QString keptAs;
            if (!putBack(previous, plan.archive, keptAs))
                outcome.lines << QStringLiteral("It waits as ") + previous;
            if (!keptAs.isEmpty())
                outcome.told << QStringLiteral("That archive is kept as ") + keptAs;
            // What waits aside is no archive of this configuration's: its next run puts it
            // back or keeps it as a copy.
            record({{"Committing", flag(false)}});
            giveWay(outcome);
            return outcome;
        }
        // Another program's archive took the name after the old one went aside, or where
        // there was none.
        bool taken = false;
        QString keptAs;
        QString inTheWay;
        if (error == 0) {
            error = installSet(run.writePath, plan.archive, newPieces, inTheWay);
            if (error != 0) {
                taken = error == EEXIST && exists(plan.archive) && identityOf(plan.archive) != run.found;
                // Back as it was: the new pieces to their hidden names, the old set to its
                // own, or where another archive has that, to the next free copy.
                restored = uninstallPieces(run.writePath, writtenPieces(run.writePath, plan.archive, run.written));
                restored = restored && (!settling.setAside || putBack(previous, plan.archive, keptAs));
            }
        }
        if (error != 0 && taken && restored) {
            // The old archive, its name taken, waits under a free copy: still this
            // configuration's own when it was.
            if (!keptAs.isEmpty())
                outcome.told << keptText(keptAs);
            record({{"Committing", flag(false)}});
            giveWay(outcome);
            return outcome;
        }
        if (error != 0) {
            outcome.lines << (taken ? foreignArchiveText(plan.archive)
                                    : QStringLiteral("The new archive could not be put in place of ") + plan.archive +
                                          QStringLiteral(": ") + installFailure(error, inTheWay, plan.archive));
            if (restored) {
                if (!keptAs.isEmpty())
                    outcome.lines << keptText(keptAs);
                else if (!taken)
                    outcome.lines << QStringLiteral("The archive ") + plan.archive +
                                         QStringLiteral(" is as it was before the run.");
                record({{"Committing", flag(false)}});
                discard();
                return outcome;
            }
            // Neither way could be finished: the journal stays, and the commit is finished
            // when the program starts next or this backup runs again. No archive has the
            // archive's name meanwhile.
            outcome.lines << QStringLiteral("Neither the new archive nor the old one could take the name ") +
                                 plan.archive +
                                 QStringLiteral(": both wait beside it under hidden names, and the new one is put in "
                                                "place when the program starts next or this backup runs again.");
            run = Run();
            return outcome;
        }
    }
    run.stage = Run::Committed;
    record({{"Committed", flag(true)}});
    QStringList forgottenParts = run.removedForRoom;
    if (plan.inPlace && run.asideMoved && !keep) {
        const QStringList files = namesBefore(plan.archive, plan.copy);
        const QList<RecordedFile> aside = asideSet(run);
        const Removal removal = removeRecorded(aside);
        if (!removal.kept.isEmpty()) {
            outcome.told << keptChangedText(removal.kept, plan.archive);
        } else if (!removal.failed && !files.isEmpty()) {
            outcome.told << oldArchiveDeletedText(plan.archive, files);
        }
        forgottenParts << removedIdentities(aside, removal);
    }
    settling.removedParts = forgottenParts;
    outcome.lines << settle(settling, outcome.told, run.settled);
    if (plan.inPlace) {
        const QMap<int, QString> written = partIdentities(run.parts);
        run.settled.parts.prepend({plan.archive, written, forgottenParts, lastPartIdentity(written)});
    }
    if (filesLeftOut && !kept.isEmpty())
        outcome.lines << keptText(kept);
    if (filesLeftOut && !run.removedForRoom.isEmpty())
        outcome.lines << QStringLiteral("The previous set of this backup is no longer whole: its files were removed to "
                                        "make room on the disks for the new set, which lacks files. The new set is the "
                                        "backup now.");
    outcome.done = true;
    return outcome;
}

bool recordSettled(IniFile &configuration)
{
    const Run &run = current();
    ArchiveRecord::PartsChange left;
    std::swap(left, leftParts());
    return ArchiveRecord::applyParts(configuration, left) &&
           (run.stage != Run::Committed || run.settled.apply(configuration));
}

void end()
{
    if (current().stage == Run::Committed)
        finish();
}

void partWritten(int number, qint64 size, const QByteArray &digest)
{
    Run &run = current();
    if (run.stage != Run::Writing || !run.plan.inPlace)
        return;
    run.parts.insert(number, {size, digest});
    // Kept in the journal too: the next start removes after a run cut short only what
    // the run wrote.
    record({{"WrittenPieces", partsText(run.parts)}});
}

bool makeRoom(QStringList &lines)
{
    Run &run = current();
    if (run.stage != Run::Writing || !run.plan.inPlace || keepsOld(run.plan, false))
        return false;
    const QString &archive = run.plan.archive;
    bool made = false;
    // The old archive the run set aside on this disk, when it is the configuration's own.
    const QString &copy = run.plan.copy;
    if (run.asideMoved && !run.plan.oldIdentity.isEmpty() && !run.asideIdentity.isEmpty() && exists(copy) &&
        identifyInFolder(copy) == run.asideIdentity) {
        const QList<RecordedFile> aside = asideSet(run);
        if (const Removal removal = removeRecorded(aside); !removal.removed.isEmpty()) {
            made = true;
            run.removedForRoom << removedIdentities(aside, removal);
            lines << QStringLiteral("The previous archive of this backup, kept on this disk as ") + copy +
                         QStringLiteral(", was removed to make room for the new set, which replaces it.");
        }
    }
    // The previous set's pieces under the part's names on this disk; none of this run's.
    const QList<ArchiveRecord::SpannedSet> recorded = ArchiveRecord::sets(run.plan.configuration, archive);
    const QList<QString> ownParts = partIdentities(run.parts).values();
    QStringList names{archive};
    names << existingPieces(archive).values();
    for (const QString &name : std::as_const(names)) {
        const QFileInfo info(name);
        if (!info.isFile() || info.isSymLink())
            continue;
        const QString identity = identifyInFolder(name);
        const int number = recordedPartNumber(recorded, identity);
        if (number == 0 || ownParts.contains(identity) || removeRecorded({{name, identity}}).removed.isEmpty())
            continue;
        made = true;
        run.removedForRoom << identity;
        lines << QStringLiteral("Part %1 of this backup's previous set, %2 on this disk, was removed to make room for "
                                "the new set, which replaces it.")
                     .arg(number)
                     .arg(name);
    }
    if (made)
        record({{"RemovedForRoom", run.removedForRoom.join(u',')}});
    return made;
}

DiskRoom diskRoom()
{
    DiskRoom room;
    const Run &run = current();
    if (run.stage != Run::Writing || !run.plan.inPlace)
        return room;
    room.keepsPrevious = keepsOld(run.plan, false);
    if (const QString kept = keptAs(); !kept.isEmpty() && exists(kept))
        room.setAside = kept;
    const QList<ArchiveRecord::SpannedSet> recorded = ArchiveRecord::sets(run.plan.configuration, run.plan.archive);
    QSet<qint64> sizes;
    for (const ArchiveRecord::SpannedSet &set : recorded) {
        for (const QString &identity : set.parts)
            sizes.insert(identity.section(u':', 0, 0).toLongLong());
    }
    inFolder(run.plan.archive, [&](const SharedFolderFile::Folder &folder, const QString &) {
        QStringList names = folder.names(QStringLiteral("*"), SharedFolderFile::Folder::Listing::WithFolders);
        names.sort(Qt::CaseInsensitive);
        for (const QString &name : std::as_const(names)) {
            const QString path = besidePath(run.plan.archive, name);
            if (path == room.setAside || name == QStringLiteral("lost+found"))
                continue;
            const SharedFolderFile::Identity file = folder.identity(name);
            const int number = file.regular && sizes.contains(file.size)
                ? recordedPartNumber(recorded, ArchiveRecord::identify(folder, name)) : 0;
            if (number > 0)
                room.previousParts.insert(number, path);
            else
                room.others << name;
        }
    });
    return room;
}

QStringList discard()
{
    Run &run = current();
    QStringList lines;
    if (run.stage != Run::Writing)
        return lines;
    bool cleared = true;
    leftParts() = {run.plan.archive, {}, run.removedForRoom};
    std::optional<HeldFolder> destination;
    if (!run.plan.inPlace)
        destination.emplace(run.plan.archive);
    if (!run.plan.inPlace) {
        // Only the set the run wrote goes, told by its files' identities: another file put at its
        // hidden names since the engine finished it stays. (Before, the name is the engine's alone:
        // drawn for this run, it is given to the finished archive as the engine ends.)
        if (!run.written.isEmpty() && exists(run.writePath) && setIdentity(run.writePath) != run.written)
            lines << notLeftByRunText(run.writePath);
        else if (!run.written.isEmpty())
            cleared = removeWrittenSet(run.writePath, run.written);
        else
            cleared = removeSetInFolder(run.writePath);
    } else if (run.asideMoved) {
        // The disk in the drive may be another than the one the old archive was set aside
        // on: what has the archive's name there goes only when this run wrote it, and the
        // old archive gets its name back only where it lies, and only while that is free.
        QMap<int, QString> left;
        cleared = undoInPlace(run.plan.archive, run.plan.copy, run.asideIdentity, run.parts, lines, left,
                              asideRemovedForRoom(run));
        leftParts() = {run.plan.archive, left, run.removedForRoom};
    }
    if (!run.removedForRoom.isEmpty())
        lines << roomMadeText();
    if (cleared) {
        finish();
    } else {
        // The folder has gone (a disk taken out): the next start puts it right.
        run = Run();
    }
    return lines;
}

QString shownName(const QString &path)
{
    const Run &run = current();
    if (run.stage == Run::Idle || run.plan.inPlace)
        return path;
    const QString pendingFront = ArchiveName::baseName(run.writePath);
    if (!path.startsWith(pendingFront))
        return path;
    const QString rest = path.mid(pendingFront.size());
    // A piece keeps its number; the archive and its temporary files are the archive.
    const bool piece = rest.size() > 2 && rest.startsWith(QStringLiteral(".z")) &&
                       std::all_of(rest.cbegin() + 2, rest.cend(), [](QChar c) { return c.isDigit(); });
    return piece ? ArchiveName::baseName(run.plan.archive) + rest : run.plan.archive;
}

QString roomText()
{
    const Run &run = current();
    if (run.stage != Run::Writing || run.plan.inPlace || !exists(run.plan.archive))
        return {};
    const QByteArray folder = QFile::encodeName(QFileInfo(run.plan.archive).absolutePath());
    struct statvfs disk;
    if (::statvfs(folder.constData(), &disk) != 0 || (disk.f_flag & ST_RDONLY) || ::access(folder.constData(), W_OK) != 0)
        return {};
    const qint64 free = qint64(disk.f_bavail) * qint64(disk.f_frsize);
    const qint64 old = archiveSetSize(run.plan.archive);
    if (free >= old)
        return {};
    return QStringLiteral("The new archive is written beside the old one (%1, %2), which it replaces only once it is "
                          "complete: the destination needs room for both, about %2 free for the new one, and has %3.")
        .arg(run.plan.archive, roomFigure(old), roomFigure(free));
}

QStringList recoverUnfinished(const QStringList &configurationFolders)
{
    QStringList recovered;
    QStringList lines;
    for (const QString &folder : configurationFolders) {
        const QDir dir(folder);
        QStringList journals = SharedFolderFile::Folder(QDir::cleanPath(dir.absolutePath())).names(JournalPattern);
        journals.sort(Qt::CaseInsensitive);
        for (const QString &name : std::as_const(journals)) {
            const QString journal = dir.filePath(name);
            const QString configuration = journal.chopped(JournalSuffix.size());
            if (!trustedJournal(journal, configuration))
                continue;
            // A journal locked belongs to a run under way, in this or another instance.
            FileLock lock;
            if (!lock.tryLock(journal, false))
                continue;
            IniFile values = lockedJournal(lock);
            if (journalOfEndedRun(values)) {
                lock.removeFile();
                continue;
            }
            QStringList found;
            RunEnd end;
            const bool done = recover(configuration, values, found, end);
            found.prepend(QStringLiteral("The backup ") + configuration +
                          (end.committed ? QStringLiteral(" was cut short after its new archive took its place.")
                                         : QStringLiteral(" did not finish: the program ended during its run.")));
            const bool reported = values.value(JournalSection, QStringLiteral("Reported")) == u"1";
            if (!reported)
                lines << found;
            recordEnd(configuration, end);
            if (done)
                lock.removeFile();
            else if (values.setValue(JournalSection, QStringLiteral("Reported"), flag(true)))
                lock.replaceContents(values.toBytes());
            recovered << configuration;
        }
    }
    if (!lines.isEmpty())
        RunLog::appendToApplicationLog(lines);
    return recovered;
}

} // namespace PendingArchive
