#pragma once

#include "platform/zip/ziparchiveoperation.h"

#include "platform/zip/zipextractorder.h"
#include "platform/zip/ziplinkplaces.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSet>

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class ZipEntryWorkers;
class ZipFolderWalk;

// The extraction of an archive into the extraction folder: every entry the entry
// patterns take, unless a filter or a skip rule leaves it out or the handler of
// UnzipPreprocessingFile skips it. An entry whose name leads outside the folder or is
// too long for the file system, whose destination lies behind a symbolic link (one this
// restore made, or one found on the way), or whose local header disagrees with its
// record in the central directory, is refused with a warning, and the rest of the
// archive is still extracted; a folder entry that names the folder itself ("./") leaves
// nothing to do. A file appears only once its entry has been
// read whole and sound, so a damaged entry or an abort leaves an existing file as it
// was. Entries are extracted on several threads; entries that lead to the same place
// (the same name, or a name and a folder above it) keep the archive's order.
class ZipUnzipOperation : private ZipArchiveOperation
{
public:
    // `askBeforeEach`: UnzipPreprocessingFile has a handler to wait for.
    ZipUnzipOperation(ZipEngine &engine, const ZipSettings &settings, const std::atomic_bool &abort, bool askBeforeEach,
                      int threads);

    int run();

private:
    // An entry to extract and where it goes.
    struct Planned
    {
        Chosen chosen;
        // The destination as the file system's bytes; empty when the name leads outside
        // the folder. (Its text is made again for the handler that asks about it: kept
        // for 100,000 entries, it took more memory than it saved time.)
        QByteArray native;
        int refusal = 0; // why the restore refuses the entry by its name
        qsizetype after = -1; // the last earlier slot leading to the same place
    };
    // The entry of a slot, planned. Slots are planned in their order, by whichever
    // worker reaches one first, and each plan is kept only until its worker takes it.
    Planned plan(const ZipArchiveReader &reader, ZipEntryWorkers &workers, const QVector<quint64> &taken, qsizetype slot);
    // Where the entry goes, as the file system's bytes; empty when it leads outside.
    // `refusal` takes why the restore refuses it by its name (ZipExtractPath::place).
    QByteArray nativeDestination(const ZipEntryInfo &entry, int *refusal = nullptr) const;

    // A worker's thread.
    void process(const ZipArchiveReader &reader, ZipFolderWalk &walk, ZipEntryWorkers &workers, const Planned &planned,
                 qsizetype slot);
    int skipRule(const ZipEntryInfo &entry, const QDateTime &existingModified, bool exists) const;
    // A warning, or 0 when the entry was extracted (or the extraction aborted);
    // `destination` as the file system's bytes.
    int extract(const ZipArchiveReader &reader, ZipFolderWalk &walk, ZipEntryWorkers &workers, qsizetype slot,
                const Chosen &chosen, const QByteArray &destination);
    // `inside`: the file lies in the extraction folder.
    int extractFile(const ZipArchiveReader &reader, ZipEntryWorkers &workers, qsizetype slot, const Chosen &chosen,
                    int folder, const QByteArray &name, bool inside);
    int extractLink(const ZipArchiveReader &reader, quint64 index, int folder, const QByteArray &name);
    // The partial files left in the folder `path`, open as `folder`, removed once per folder.
    void removeLeftPartials(const QByteArray &path, int folder);
    // Whether the entry at that path would be written through a link this restore made
    // (at that path, or at a folder above it).
    bool throughMadeLink(const QByteArray &native);

    // The folders made take their stored times and modes once everything inside them is
    // written: those of folder entries extracted, and those made on the way to other
    // entries (`made`) where the archive keeps an entry of that folder that was not
    // extracted (one the entry patterns leave out, or one a filter skipped).
    // The folders restored from folder entries, as their paths.
    QSet<QByteArray> applyFolderMetadata(const ZipArchiveReader &reader, const QVector<quint64> &taken,
                                         const QSet<QByteArrayView> &made) const;
    // The folders this restore made (`made`) that are empty, but those `kept`, deepest
    // first; then the extraction folder and those made above it (`targetMade` folders in
    // all, from the extraction folder up), as long as they are empty. Each goes in the
    // folder above it as `walk`, opened at the extraction folder made, reaches it.
    static void removeEmptyFolders(ZipFolderWalk &walk, std::vector<QByteArray> made, const QSet<QByteArray> &kept,
                                   int targetMade);

    // What a slot is, as far as the folders' metadata go (each slot writes its own).
    enum FolderState : char { NoFolder, FolderEntry, FolderMade };
    std::vector<FolderState> m_folders;
    // Slots planned, and plans not taken by their workers yet.
    std::mutex m_planMutex;
    qsizetype m_planned = 0;
    std::unordered_map<qsizetype, Planned> m_plans;
    std::unique_ptr<ZipExtractOrder> m_order;
    // The folders whose left partial files were removed.
    std::mutex m_sweptMutex;
    QSet<QByteArray> m_swept;
    // The links this restore made, by their places in the folder.
    std::mutex m_linksMutex;
    ZipLinkPlaces m_links;
    // Waiting for a handler's answer costs a round trip per entry: only when there is one.
    const bool m_askBeforeEach;
    const int m_threads;
    const int m_creationMask; // the process's umask, -1 when unknown
    QString m_folder; // the extraction folder, absolute and clean
    QByteArray m_folderBytes; // as the file system's bytes, with a "/" after it
    // Files (not folders) restored.
    qsizetype m_filesRestored = 0;
};
