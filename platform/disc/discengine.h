#pragma once

#include "platform/disc/discdrive.h"
#include "platform/disc/discisowriter.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

namespace SharedFolderFile {
struct Identity;
}

class DiscFileReads;
class DiscImageCache;
class DiscSessionReader;
class QIODevice;
class QTimer;
struct Iso_Image;
struct Iso_Dir;
struct Iso_Node;

// The disc-writing engine. This part holds the disc image: folders and files taken from
// the local file system under image paths ("/" the root, "/Data/Notes.txt" a file; "\"
// separators are read as "/"), name settings, and saving the image as an ISO file.
//
// Image events are raised on the calling thread inside the call that causes them. A
// handler may let window messages run and so call the engine again: a call that would
// change the image while another image call is under way is refused (false, nothing
// changed). Sizes and counts are 64-bit.
class DiscEngine : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString VolumeLabel READ VolumeLabel WRITE setVolumeLabel)
    Q_PROPERTY(bool JolietNames READ JolietNames WRITE setJolietNames)
    Q_PROPERTY(bool IsoLevel1Names READ IsoLevel1Names WRITE setIsoLevel1Names)
    Q_PROPERTY(QString DeviceErrorData READ DeviceErrorData)

public:
    static constexpr int VolumeLabelMax = 32;

    explicit DiscEngine(QObject *parent = nullptr);
    ~DiscEngine() override;

    QString VolumeLabel() const { return m_settings.volumeLabel; }
    void setVolumeLabel(const QString &label); // cut to 32 characters
    bool JolietNames() const { return m_settings.joliet; }
    void setJolietNames(bool on) { m_settings.joliet = on; }
    bool IsoLevel1Names() const { return m_settings.level1Names; }
    void setIsoLevel1Names(bool on) { m_settings.level1Names = on; }
    // The last device error's details; filled by the device operations.
    QString DeviceErrorData() const { return m_deviceErrorData; }

    void ClearImage();
    // A file or folder added where the image holds a file imported from the medium raises
    // ReplaceImportedISOFile, as the import does for items added before it: it takes the
    // file's place on a yes answer and is passed over on a no. Any other name already in
    // the image is passed over.
    bool AddFile(const QString &imagePath, const QString &sourceFile);
    // The same for a file the program has just written, known by which file it is: added
    // only while `sourceFile` leads to that very file, never to what a link or another user
    // put at its name since.
    bool AddFile(const QString &imagePath, const QString &sourceFile, const SharedFolderFile::Identity &written);
    // Adds everything in a source folder ("FOLDER/*" or "FOLDER/*.*") below imageFolder.
    bool AddDirectory(const QString &imageFolder, const QString &sourcePattern);
    bool RemoveItem(const QString &imagePath);
    bool RenameFile(const QString &imagePath, const QString &newName);
    bool RenameDirectory(const QString &imagePath, const QString &newName);
    bool EnumItems(const QString &imageFolder);
    qint64 ImageSizeBlocks();
    qint64 ImageFileCount() const;
    qint64 ImageDirectoryCount() const;
    static qint64 BlocksToBytes(qint64 blocks, int mode = 1);
    bool SaveImageAsISO(const QString &fileName);

    // Writers. An index runs from 0 to DeviceCount() - 1. DeviceDriveLetter is the
    // drive's identity: its device node with links resolved, or a pseudo-drive's file.
    int DeviceCount() const;
    QString DeviceDriveLetter(int index) const;
    QString DeviceVendor(int index) const;
    QString DeviceProduct(int index) const;
    bool SelectDevice(int index);
    // Whether writer `index` is still there: not unplugged or switched off since the
    // writers were listed.
    bool DeviceConnected(int index) const;
    // The selected writer's index; -1 before the first selection.
    int SelectedDevice() const { return m_device; }
    int MaxWriteSpeed();
    void SetWriteSpeed(int speed) { m_writeSpeed = speed; }
    bool SupportsCapability(int code);
    bool BurnProofSupported();
    void UseBurnProof(bool on) { m_burnProof = on; }
    bool EjectTray();
    bool CloseTray();

    // The medium in the selected writer.
    bool MediaReady();
    int DiscStatus();
    int DiscType();
    bool DiscIsRewritable();
    // Written anywhere (a pseudo-drive, DVD+RW, BD-RE): sessions are emulated and cost
    // nothing beyond their own blocks.
    bool DiscIsOverwriteable();
    int SessionCount();
    int LastSessionState();
    qint64 FreeBlocks(int mode = 1);
    bool EraseDisc(bool quick);
    // Closing runs in the background like a write: ClosingSession (ClosingDisc), then
    // WritingComplete or WriteError.
    bool CloseSessionOrDisc(bool wholeDisc);

    // The medium's last session as a file system, read from the medium itself (a
    // pseudo-drive's file or the writer's device node) at each call, so fresh after a
    // write and without mounting: what stands in for "drive letter, ':\' and a name".
    // Its volume id; empty when no session can be read.
    QString DiscVolumeId();
    // The names in its root folder; false when no session can be read.
    bool ListDiscRoot(QStringList *names);
    // The image paths of every file in it, in every folder; false when no session can be
    // read.
    bool ListDiscFiles(QStringList *paths);
    // One of its files by image path, open read-only; null when there is none.
    std::unique_ptr<QIODevice> OpenDiscFile(const QString &imagePath);

    // The last session's tree joins the image; the next write appends a session.
    bool ImportPreviousSession();
    // Whether the next write appends a session (the medium's last one was imported).
    bool AppendsSession() const { return m_imported; }
    bool WriteDiscFromISO(const QString &fileName);

    // Write settings. TrackMode is the data-track mode (only mode 1 is written);
    // CheckFreeSpace refuses an image larger than the medium's free space.
    bool SimulateWrite = false;
    // The image's file data are copied to the local temporary folder before the writer
    // starts (CachingTrack, CachingTrackStatus); a write from an ISO file reads ahead
    // into a large buffer.
    bool CacheImage = false;
    bool CloseDiscAfterWrite = false;
    int TrackMode = 1;
    bool CheckFreeSpace = true;
    bool StartWrite();
    void CancelWrite();
    void AboutBox();

    // Items passed over by the last AddFile or AddDirectory: links that are not to a
    // file, special files, kernel folders, names already in the image.
    int SkippedItemCount() const { return m_skipped; }
    // Library messages of the last save, one a line.
    QStringList LastMessages() const { return m_messages; }

protected:
    void setDeviceErrorData(const QString &data) { m_deviceErrorData = data; }

signals:
    void ISOItemAdded(const QString &ParentDestPath, const QString &ItemDestPath,
                      const QString &ItemName, const QString &SourceFilePath, bool IsDirectory,
                      const QDateTime &FileDate, qint64 FileSize);
    void ISOItemRemoved(const QString &DestinationPath, const QString &ItemName, bool IsDirectory);
    void ISOItemRenamed(const QString &OldDestPath, const QString &NewDestPath,
                        const QString &NewItemName, bool IsDirectory);
    void ISODestPathChanged(const QString &OldDestPath, const QString &NewDestPath,
                            bool IsDirectory);
    void EnumISOItems(const QString &ParentDestPath, const QString &ItemDestPath,
                      const QString &ItemName, const QString &SourceFilePath, bool IsDirectory,
                      const QDateTime &FileDate, qint64 FileSize);
    void ISOImageReset();

    void PreparingToWrite();
    // An image's folder tree is laid out for the drive: after PreparingToWrite, or after
    // the cache is whole.
    void CreatingDirectories();
    void CachingTrack(int Track, qint64 BlocksToCache);
    void CachingTrackStatus(qint64 BlocksCached);
    void ReadingFile(qint64 FileIndex);
    // How full the write's fifo is, in percent: with every poll while a track is
    // written, and at least once a track.
    void ReadBufferStatus(int ReadBufferUsed);
    void TrackWriteStart(int Track, qint64 BlocksToWrite);
    void TrackWriteStatus(int Track, qint64 BlocksWritten, int DeviceBufferUsed);
    void ClosingTrack(int Track);
    void ClosingSession();
    void ClosingDisc();
    void WritingComplete();
    void WritingCancelled();
    void WriteError(int WriteError, int DeviceError);
    void TrackFileError(int FileError, const QString &FileName);
    void ReplaceImportedISOFile(const QString &DestPath, const QString &NewSourcePath,
                                const QString &FileName, bool &ReplaceFile);
    void ErasingDisc();
    void EraseComplete();

private:
    // Marks an image call as under way for as long as it runs.
    class Busy
    {
    public:
        explicit Busy(bool &flag) : m_flag(flag) { m_flag = true; }
        ~Busy() { m_flag = false; }
        Busy(const Busy &) = delete;
        Busy &operator=(const Busy &) = delete;

    private:
        bool &m_flag;
    };

    enum class Operation { None, WriteImage, WriteFile, Erase, Close };
    // The stages of a write in the order the drive passes them.
    enum class WriteStage { None, Track, ClosingTrack, Closing };
    struct Item;

    bool refused() const { return m_busy || !m_image; }
    void newImage();
    Iso_Node *find(const QStringList &parts) const;
    // Whether a folder path can be made: every part that exists already is a folder.
    bool canHoldFolders(const QStringList &parts) const;
    // The folder of the path, made with its missing parents (each raising ISOItemAdded);
    // the last one takes its attributes from sourceFolder when that is given.
    Iso_Dir *makeFolder(const QStringList &parts, const QString &sourceFolder = QString());
    // AddFile(); with `written`, only that file is added.
    bool addFile(const QString &imagePath, const QString &sourceFile, const SharedFolderFile::Identity *written);
    // Adds a folder, or the file at `source` (only when it is `written`, when given).
    Iso_Node *addNode(Iso_Dir *parent, const QString &parentPath, const QString &name,
                      const QString &source, bool directory, const QDateTime &date, qint64 size,
                      const SharedFolderFile::Identity *written = nullptr);
    bool rename(const QString &imagePath, const QString &newName, bool directory);
    void announceMoves(Iso_Dir *folder, const QString &oldPath, const QString &newPath);
    // The image paths of everything below the folder at path.
    void collectPaths(Iso_Dir *folder, const QString &path, QSet<QString> *paths) const;
    // Raises ISOItemAdded for every item below the folder whose path is not known.
    void announceNew(Iso_Dir *folder, const QString &path, const QSet<QString> &known);
    void count(Iso_Dir *folder, qint64 *files, qint64 *folders) const;

    // The drive half.
    const DiscDevice *selectedDevice() const;
    bool holdDrive();
    DiscMedium medium();
    std::unique_ptr<DiscSessionReader> lastSession();
    bool begin(Operation operation);
    // Hands the image to the drive; false with the reason when it refuses.
    bool startImageWrite(QString *refusal);
    void startPoll();
    void poll();
    // Raises the events of the stages after the last one raised, up to `stage`, each
    // once: the poll can miss a short stage (a pseudo-drive closes at once), and seeing
    // a later one, or a successful end, means the drive passed it.
    void reachStage(WriteStage stage);
    // The first poll of an operation: its first event, and the erase starts.
    void announce();
    // A poll while the image is cached; the write starts when the cache is whole.
    void pollCache();
    // Ends an operation before the drive wrote anything, with its one event.
    template<typename Emit>
    void endUnwritten(Emit emitter);
    // Raises ReadingFile and TrackFileError for what the files reported since.
    void reportReads();
    void finish();
    // Ends an operation that was refused before it started: no event.
    void refuse(const QString &reason = QString());
    void release();
    DiscWriteSettings writeSettings() const;
    // Stops a running operation and waits for the drive (the engine is going away).
    void abandon();
    template<typename Emit>
    void raise(Emit emitter);
    void mergeInto(Iso_Dir *from, Iso_Dir *to, const QString &path);
    // Whether a file node's data lies in an earlier session of the medium.
    static bool fromMedium(Iso_Node *node);
    // Puts a collision with an imported file to the handler: its answer.
    bool askReplace(const QString &path, const QString &newSource, const QString &name);
    // Makes way for an item added after an import at the path of `existing`: only a file
    // from the medium gives way, and only when the handler answers yes; it is removed then.
    bool replaceImported(Iso_Node *existing, const QString &path, const QString &newSource);
    // Keeps the answer for the node that took an imported file's place, so that importing
    // the medium again does not ask about it once more.
    void keepReplacement(const QString &path, Iso_Node *node);

    int m_device = -1;
    std::unique_ptr<DiscDrive> m_drive;
    bool m_imported = false;
    // Image paths whose imported file the handler chose to replace, with the new
    // file's source: importing again keeps that answer.
    QHash<QString, QString> m_replacedImports;
    Operation m_operation = Operation::None;
    QString m_claimed;
    QTimer *m_poll = nullptr;
    WriteStage m_stage = WriteStage::None;
    // The track being written as the drive last reported it (before that, as planned).
    DiscProgress m_progress;
    bool m_inEvent = false;
    bool m_cancelled = false;
    bool m_started = false;
    bool m_quickErase = true;
    bool m_closeDisc = false;
    std::unique_ptr<DiscImageCache> m_cache;
    bool m_caching = false;
    int m_writeSpeed = 0;
    bool m_burnProof = true;
    // What the image's files report while they are written.
    std::shared_ptr<DiscFileReads> m_reads;
    qint64 m_reportedReads = 0;

    Iso_Image *m_image = nullptr;
    DiscIsoSettings m_settings;
    QString m_deviceErrorData;
    QStringList m_messages;
    qint64 m_lastSizeBlocks = 0;
    int m_skipped = 0;
    bool m_busy = false;
};
