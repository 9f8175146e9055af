#include "platform/zip/zipentryplaces.h"

#include "platform/zip/ziparchivereader.h"
#include "platform/zip/zipextractpath.h"
#include "platform/zip/zipresult.h"

#include <QByteArrayView>
#include <QSet>

#include <algorithm>
#include <vector>

namespace {

// Where the entry goes inside any folder, as bytes without the folder; empty where its
// name gives it no place. `tooLong` tells a place no file system can name wherever it
// is restored to (a part longer than a name may be, or a path as long as a path may be).
QByteArray placeOf(const ZipEntryInfo &entry, bool storedPaths, bool *tooLong = nullptr)
{
    const QByteArray name = entry.nameBytes();
    QByteArray cleaned;
    // The shortest folder, the root, leaves the most room: what is too long there is
    // too long in any folder.
    const ZipExtractPath::Place place = ZipExtractPath::place(name, storedPaths, 1, cleaned);
    if (tooLong)
        *tooLong = place.refusal == ZipResult::WarnNameTooLong;
    return place.path.isEmpty() ? QByteArray() : place.path.toByteArray();
}

// The folder a place lies in; empty at the top.
QByteArrayView placeAbove(QByteArrayView place)
{
    const qsizetype cut = place.lastIndexOf('/');
    return cut > 0 ? place.first(cut) : QByteArrayView();
}

} // namespace

ZipEntryPlaces::ZipEntryPlaces(const ZipArchiveReader &reader, const QVector<quint64> &taken, bool storedPaths,
                               const std::function<bool(quint64 index)> &judged, const std::atomic_bool &abort)
{
    const auto placeAt = [&](qsizetype slot) { return placeOf(reader.entryNaming(taken[slot]), storedPaths); };
    // Places are first compared by their hashes, kept for every entry; only entries whose
    // hashes meet are named again and compared by their bytes.
    struct File
    {
        size_t hash;
        qsizetype slot;
    };
    std::vector<File> files;
    // A folder's place: an entry at it or below it, and how much of that entry's place is
    // the folder's.
    struct Witness
    {
        qsizetype slot;
        qsizetype length;
    };
    QHash<size_t, Witness> folders;
    for (qsizetype slot = 0; slot < taken.size(); ++slot) {
        if (abort)
            return;
        if (judged && !judged(taken[slot]))
            continue;
        const ZipEntryInfo entry = reader.entryNaming(taken[slot]);
        bool tooLong = false;
        const QByteArray place = placeOf(entry, storedPaths, &tooLong);
        if (place.isEmpty())
            continue; // refused by its name
        if (tooLong) {
            m_refusals.insert(slot, ZipResult::WarnNameTooLong);
            continue;
        }
        const bool folder = entry.isDirectory();
        // A folder's place holds those above it already.
        for (QByteArrayView path = folder ? QByteArrayView(place) : placeAbove(place); !path.isEmpty(); path = placeAbove(path)) {
            const size_t hash = qHash(path);
            if (folders.contains(hash))
                break;
            folders.insert(hash, {slot, path.size()});
        }
        if (!folder)
            files.push_back({qHash(QByteArrayView(place)), slot});
    }
    // A file or link gives way where the archive holds a folder.
    std::vector<File> kept;
    for (const File &file : files) {
        if (abort)
            return;
        const auto witness = folders.constFind(file.hash);
        if (witness != folders.cend() && placeAt(witness->slot).left(witness->length) == placeAt(file.slot))
            m_refusals.insert(file.slot, ZipResult::WarnFolderInTheWay);
        else
            kept.push_back(file);
    }
    // Of the files at one place, the last is restored.
    std::stable_sort(kept.begin(), kept.end(), [](const File &a, const File &b) { return a.hash < b.hash; });
    for (auto first = kept.cbegin(); first != kept.cend() && !abort;) {
        const auto end = std::find_if(first, kept.cend(), [&](const File &file) { return file.hash != first->hash; });
        if (end - first > 1) {
            QSet<QByteArray> later;
            for (auto file = end; file != first;) {
                --file;
                const QByteArray place = placeAt(file->slot);
                if (later.contains(place))
                    m_refusals.insert(file->slot, ZipResult::WarnNameRepeated);
                else
                    later.insert(place);
            }
        }
        first = end;
    }
}
