// Which files under an archive's names are the configuration's own, as its record says
// (a split set only whole, files with the same bytes matched one to one), what of the
// record is gone or cannot be read, and every change of the record's archives: the one a
// run's end makes, and the program's own change of an archive it owns.

#include "program/run/archiverecord.h"
#include "program/run/archiverecordinternal.h"

#include "platform/profile/filedigest.h"
#include "platform/profile/inifile.h"
#include "platform/profile/sharedfolderfile.h"
#include "program/run/archivename.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <functional>

namespace ArchiveRecord {

using namespace Internal;

namespace {

// Whether the configuration's last successful run is on record.
bool archiveRecordRanBefore(const IniFile &file)
{
    const QString last = file.value(QStringLiteral("When"), QStringLiteral("LastSuccessful")).trimmed();
    return !last.isEmpty() && last != QStringLiteral("Never Run");
}

// Which files under the archive's names (the archive as copy -1, and `copies`) the
// record's `entries` hold, a split set only whole with its pieces; and what of the
// archive's path is gone.
// `entries` are those judged on the disk in the drive, `here`: what of the archive's path is
// gone is told of that disk's own alone.
Holdings matchedHoldings(const IniFile &file, bool current, const Entries &entries, const QString &archive,
                         const QMap<int, QString> &copies, const Disk &here)
{
    // Only what was written into this folder can be found in it. Each entry is one file:
    // an identity listed twice is two files with those bytes.
    const QString folder = QFileInfo(archive).absolutePath();
    QMap<QString, qsizetype> listed;
    QMap<QString, qsizetype> listedHere;
    QSet<qint64> sizes;
    for (const auto &[path, written, disk] : entries) {
        if (QFileInfo(path).absolutePath() != folder)
            continue;
        for (const QString &identity : written) {
            ++listed[identity];
            if (path == archive && disk.sameAs(here))
                ++listedHere[identity];
            sizes.insert(identity.section(u':', 0, 0).toLongLong());
        }
    }
    // A part of a set it spanned over disks under this name, on whichever disk is in the
    // drive; those of sets over several disks are pieces too. A set's last part may be
    // listed among the archives as well: it is one file all the same.
    QSet<QString> parts;
    QSet<QString> pieceParts;
    QMap<QString, qsizetype> listedParts;
    for (const auto &[path, set] : recordSets(file)) {
        if (path != archive)
            continue;
        for (const QString &identity : set.parts) {
            parts.insert(identity);
            ++listedParts[identity];
            if (recordedPieceOfSet(set, identity))
                pieceParts.insert(identity);
            sizes.insert(identity.section(u':', 0, 0).toLongLong());
        }
    }
    for (auto part = listedParts.cbegin(); part != listedParts.cend(); ++part)
        listed[part.key()] = std::max(listed.value(part.key()), part.value());
    const QSet<QString> identities(listed.keyBegin(), listed.keyEnd());
    // The files that match an identity of the record, each a whole set with the pieces the
    // record holds for it, by identity; the archive as copy -1.
    const SetPieces pieces = current ? recordPieces(file) : SetPieces();
    const Seals seals = recordSeals(file);
    Holdings holdings;
    // The seal that proves each file matched now, by copy number.
    QMap<int, FileDigest::Seal> sealedNow;
    QMap<QString, QMap<int, QString>> matches;
    // The files that are a spanned part the record holds but no whole set (a last part,
    // whose end records count the disks before it): its own, though no archive of its own.
    QSet<int> ownParts;
    QMap<int, QString> candidates = copies;
    candidates.insert(-1, archive);
    // Which file was read under the archive's own name.
    SharedFolderFile::Identity archiveRead;
    QList<SharedFolderFile::Identity> archivePiecesRead;
    for (auto file = candidates.cbegin(); file != candidates.cend(); ++file) {
        SharedFolderFile::Identity read;
        QList<SharedFolderFile::Identity> piecesRead;
        FileDigest::Seal sealed;
        Seals piecesSealed;
        const QString identity = recordedIdentityOf(file.value(), identities, sizes, seals, read, sealed);
        if (file.key() == -1)
            archiveRead = read;
        if (!identity.isEmpty() && piecesAre(file.value(), pieces.value(identity), piecesRead, seals, piecesSealed)) {
            matches[identity].insert(file.key(), file.value());
            // A set's last piece's seal proves it alone: the other pieces are proven by their own.
            if (sealed.valid())
                sealedNow.insert(file.key(), sealed);
            if (piecesSealed.size() == pieces.value(identity).size())
                holdings.seals.insert(piecesSealed);
            if (file.key() == -1)
                archivePiecesRead = piecesRead;
        } else if (parts.contains(identity)) {
            ownParts.insert(file.key());
        }
    }
    // The files with one identity are as many of its own as the record lists: where more
    // have those bytes (the user's copy of an archive), those written first.
    QMap<QString, qsizetype> found;
    for (auto match = matches.cbegin(); match != matches.cend(); ++match) {
        if (pieces.contains(match.key()))
            holdings.pieces.insert(match.key(), pieces.value(match.key()));
        const QList<int> owners = firstWritten(match.value(), listed.value(match.key()));
        // Files with its bytes that cannot be told apart keep their entries: none is gone.
        found.insert(match.key(), std::min(match.value().size(), listed.value(match.key())));
        for (const int owner : owners) {
            if (sealedNow.contains(owner))
                holdings.seals.insert(match.key(), sealedNow.value(owner));
            if (owner == -1) {
                holdings.archive = match.key();
                holdings.archiveFile = archiveRead;
                holdings.archivePieces = archivePiecesRead;
            } else {
                holdings.ownCopies.insert(owner, match.key());
            }
        }
    }
    holdings.archiveIsPart = ownParts.contains(-1) || pieceParts.contains(holdings.archive);
    holdings.copiesWritten = oldestFirst(holdings.ownCopies, entries, archive);
    // The archive the last run wrote, the newest entry of the path, wherever it lies now.
    if (const QString last = newestWritten(entries, archive); !last.isEmpty() && holdings.archive != last) {
        const QList<int> holding = holdings.ownCopies.keys(last);
        if (!holding.isEmpty())
            holdings.lastCopy = holding.last();
    }
    for (auto file = candidates.cbegin(); file != candidates.cend(); ++file) {
        const bool own = ownParts.contains(file.key()) ||
            (file.key() == -1 ? !holdings.archive.isEmpty() : holdings.ownCopies.contains(file.key()));
        const QFileInfo info(file.value());
        if (!own && (info.exists() || info.isSymLink()))
            holdings.others << info.fileName();
    }
    // A folder that cannot be read (a disk taken out) says nothing of what is gone.
    if (QFileInfo(folder).isDir() && QFileInfo(folder).isReadable()) {
        for (auto here = listedHere.cbegin(); here != listedHere.cend(); ++here) {
            for (qsizetype n = found.value(here.key()); n < here.value(); ++n)
                holdings.gone << here.key();
        }
    }
    return holdings;
}

} // namespace

Holdings holdings(const QString &configuration, const QString &archive, const QMap<int, QString> &copies,
                  const QStringList &sourceEntries, const QString &within)
{
    const IniFile file = IniFile::load(configuration);
    const bool current = keepsArchives(file);
    const bool earlier = !current && keepsEarlierCopies(file);
    // Only what the disk in the drive holds is judged: the entries of other disks stay as they are.
    const Disk here = diskHolding(QFileInfo(archive).absolutePath());
    if (!current && !earlier) {
        // Run before by a version that kept no record: its archives are known by what they hold.
        if (!file.value(QStringLiteral("When"), QStringLiteral("LastSuccessful")).isEmpty()) {
            Holdings adopted = adoptedHoldings(configuration, archive, copies, sourceEntries);
            adopted.disk = here.text();
            return adopted;
        }
    }
    const Entries entries = recordedArchives(file);
    const Entries unreadable = current ? unreadableArchives(file) : Entries();
    qsizetype unreadableCount = 0;
    for (const auto &[path, elements, disk] : unreadable)
        unreadableCount += elements.size();
    const bool holdsNone =
        std::all_of(entries.cbegin(), entries.cend(), [](const Entry &entry) { return entry.identities.isEmpty(); });
    const bool emptied = current && holdsNone && unreadable.isEmpty() && recordSets(file).isEmpty() &&
                         archiveRecordRanBefore(file);
    Holdings holdings;
    if (emptied) {
        holdings.unreadable = QStringLiteral("is empty, though this backup has run before");
    } else if (unreadableCount > 0) {
        holdings.unreadable = unreadableCount == 1
            ? QStringLiteral("holds 1 entry that cannot be read, which is left out of it from now on")
            : QStringLiteral("holds %1 entries that cannot be read, which are left out of it from now on")
                  .arg(unreadableCount);
    }
    if (holdings.unreadable.isEmpty()) {
        holdings = matchedHoldings(file, current, entriesOn(entries, here), archive, copies, here);
    } else {
        // What the record says cannot be trusted whole: nothing is taken for its own.
        QMap<int, QString> candidates = copies;
        candidates.insert(-1, archive);
        for (const QString &path : std::as_const(candidates)) {
            const QFileInfo info(path);
            if (info.exists() || info.isSymLink())
                holdings.others << info.fileName();
        }
    }
    // What cannot be read goes from the record at the run's end, as what is gone goes.
    for (const auto &[path, elements, disk] : unreadable) {
        if (path == archive)
            holdings.gone << elements;
        else if (!path.isEmpty())
            holdings.goneElsewhere[path] << elements;
    }
    const QMap<QString, QStringList> gone = goneBelow(entries, archive, within);
    for (auto place = gone.cbegin(); place != gone.cend(); ++place)
        holdings.goneElsewhere[place.key()] << place.value();
    holdings.disk = here.text();
    return holdings;
}

QStringList Holdings::owned() const
{
    QStringList identities = ownCopies.values();
    if (!archive.isEmpty())
        identities << archive;
    return identities;
}

namespace {

// Rewrites, in each configuration of the folder `configurations`, the record's entry that
// lists `identity` for a path whose names (the archive's own, a numbered copy's) `path`
// has: `change` gets that entry's identities and the place of `identity` among them, and
// says whether it changed them. False when a record that lists it could not be saved.
bool changeEntryListing(const QString &configurations, const QString &path, const QString &identity,
                        const std::function<bool(QStringList &identities, qsizetype at, IniFile &file)> &change)
{
    const QFileInfo changed(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    const auto names = [&changed](const QString &archive) {
        const QFileInfo info(QDir::cleanPath(archive));
        return info.absolutePath() == changed.absolutePath() &&
               (info.fileName() == changed.fileName() || ArchiveName::copyNumber(info.fileName(), changed.fileName()) >= 0);
    };
    bool saved = true;
    const SharedFolderFile::Folder folder(configurations);
    for (const QString &name : folder.names(QStringLiteral("*.ZVB"))) {
        bool lists = false;
        const bool rewritten = Profile::rewrite(QDir(configurations).filePath(name), Profile::Missing::Leave, [&](IniFile &file) {
            if (!keepsArchives(file))
                return false;
            Entries entries = archivesKept(file);
            for (Entry &entry : entries) {
                if (const qsizetype at = entry.identities.indexOf(identity); at >= 0 && names(entry.path)) {
                    lists = true;
                    return change(entry.identities, at, file) && writeArchives(file, entries);
                }
            }
            return false;
        });
        saved = saved && (rewritten || !lists);
    }
    return saved;
}

} // namespace

bool changingByProgram(const QString &configurations, const QString &path, const QString &before, const QString &after)
{
    if (before.isEmpty() || after.isEmpty() || before == after)
        return true;
    // Beside the file's present bytes, so that the new ones take their place in the order
    // the files were written.
    return changeEntryListing(configurations, path, before, [&after](QStringList &identities, qsizetype at, IniFile &) {
        identities.insert(at + 1, after);
        return true;
    });
}

bool changedByProgram(const QString &configurations, const QString &path, const QString &before, const QString &after)
{
    if (before.isEmpty() || after.isEmpty() || before == after)
        return true;
    const QString now = identify(path);
    return changeEntryListing(configurations, path, before, [&](QStringList &identities, qsizetype at, IniFile &file) {
        if (now == before) {
            // The change did not take the archive's place: its bytes are no file's.
            return identities.removeOne(after);
        }
        if (now != after)
            return false;
        if (identities.contains(after))
            identities.removeAt(at);
        else
            identities[at] = after;
        // The pieces it had are no longer its set's.
        SetPieces pieces = recordPieces(file);
        if (!identities.contains(before) && pieces.remove(before) > 0)
            return writeRecordPieces(file, pieces);
        return true;
    });
}

bool apply(IniFile &configuration, const Change &change)
{
    if (!keepsArchives(configuration) && !keepsEarlierCopies(configuration) && change.isEmpty())
        return true;
    Entries entries = recordedArchives(configuration);
    // The entry of the path on the disk its files live on (an entry without a disk, on any
    // other), made where there is none.
    const Disk disk = Disk::fromText(change.disk);
    const auto entryOn = [&entries, &change](const Disk &on) {
        return std::find_if(entries.begin(), entries.end(),
                            [&](const Entry &known) { return known.path == change.archive && known.disk.sameAs(on); });
    };
    if (entryOn(disk) == entries.end())
        entries.append({change.archive, {}, disk});
    const auto entry = entryOn(disk);
    // Where the disk was mounted now, and its label.
    entry->disk = disk;
    // The drive's other entry of the path, one file each with this one: on a removable disk
    // the entry without a disk, whose files found there are that disk's from now on (the
    // others stay, of a disk not in the drive); for a set spanned over the drive's disks,
    // the entry of the disk in the drive, whose files stay listed there.
    const Disk drive = Disk::fromText(change.drive);
    const auto other = !disk.isNone() ? entryOn(Disk()) : !drive.isNone() ? entryOn(drive) : entries.end();
    // One entry a file: each forgotten file takes one entry with it, and the path then
    // lists each identity at least as often as the files written with it.
    QStringList &identities = entry->identities;
    for (const QString &identity : change.forgotten) {
        if (!identities.removeOne(identity) && other != entries.end())
            other->identities.removeOne(identity);
    }
    for (auto &[path, written, on] : entries) {
        if (path != change.archive) {
            for (const QString &identity : change.forgottenElsewhere.value(path))
                written.removeOne(identity);
        }
    }
    QMap<QString, qsizetype> toList;
    QStringList placed;
    for (const QString &identity : change.written) {
        if (identity.isEmpty())
            continue;
        const qsizetype listed = identities.count(identity) + placed.count(identity) +
                                 (disk.isNone() && other != entries.end() ? other->identities.count(identity) : 0);
        if (++toList[identity] <= listed)
            continue;
        if (!disk.isNone() && other != entries.end() && other->identities.removeOne(identity))
            placed << identity;
        else
            identities << identity;
    }
    // Those were written before any file the disk's own entry lists.
    identities = placed + identities;
    // Where the run wrote, for the next run to wait for that disk.
    if (!change.written.isEmpty() && !writeDrive(configuration, drive))
        return false;
    // The pieces of the sets it holds, and of no other.
    SetPieces pieces = recordPieces(configuration);
    for (auto set = change.pieces.cbegin(); set != change.pieces.cend(); ++set) {
        if (identities.contains(set.key()) && !set.value().isEmpty())
            pieces.insert(set.key(), set.value());
    }
    QSet<QString> held;
    for (const auto &[path, written, on] : std::as_const(entries))
        held.unite(QSet<QString>(written.cbegin(), written.cend()));
    pieces.removeIf([&held](const auto &set) { return !held.contains(set.key()); });
    if (!writeRecordPieces(configuration, pieces))
        return false;
    // The seals of the identities it holds (its sets' pieces among them), and of no other.
    for (const QStringList &set : std::as_const(pieces))
        held.unite(QSet<QString>(set.cbegin(), set.cend()));
    Seals seals = recordSeals(configuration);
    for (auto seal = change.seals.cbegin(); seal != change.seals.cend(); ++seal) {
        if (seal.value().valid())
            seals.insert(seal.key(), seal.value());
        else
            seals.remove(seal.key());
    }
    seals.removeIf([&held](const auto &seal) { return !held.contains(seal.key()); });
    if (!writeRecordSeals(configuration, seals))
        return false;
    forgetEarlierKeys(configuration);
    return writeArchives(configuration, entries);
}

} // namespace ArchiveRecord
