#pragma once

#include "platform/zip/ziplistedbatch.h"
#include "platform/zip/zipprogress.h"
#include "platform/zip/zipsettings.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>

#include <atomic>
#include <memory>

class ZipSplitSet;

// The zip engine: settings that keep their values between operations, and operations
// (zip, preview; list, test, extract and remove) that run inside the call. The work
// runs on worker threads; the events are raised on the calling (user-interface) thread
// before the call returns, `ProcessCompleted64` last, while window messages keep
// flowing. Handlers answer through the arguments passed by reference (connect them
// directly). Events whose names end in 64 carry 64-bit counts as low and high halves;
// the others carry them whole.
//
// Some settings have a second name, used by the archive windows: `IncludeMasks` is the
// list of file patterns that `AddFileSpec` extends (one a line), `ArchivePassword`
// is `Password`, `UseStoredPaths` `StorePaths`, `UseTempFolder` `UseTempFile`, the skip
// rules `SkipExisting` .. `SkipOlderVersion` are `SkipWhenInArchive` ..
// `SkipWhenOlderVersion` (compared with the extraction folder when extracting), and the
// filters `MinFileDate` .. `ExcludedAttributeMask` are `FromFileDate` ..
// `MustLackAttributes`.
class ZipEngine : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString ArchivePath READ ArchivePath WRITE setArchivePath)
    Q_PROPERTY(qint64 SplitPieceSize READ SplitPieceSize WRITE setSplitPieceSize)
    Q_PROPERTY(int SpanningMode READ SpanningMode WRITE setSpanningMode)
    Q_PROPERTY(bool UseTempFile READ UseTempFile WRITE setUseTempFile)
    Q_PROPERTY(QString TempFileFolder READ TempFileFolder WRITE setTempFileFolder)
    Q_PROPERTY(bool StorePaths READ StorePaths WRITE setStorePaths)
    Q_PROPERTY(bool RecurseSubfolders READ RecurseSubfolders WRITE setRecurseSubfolders)
    Q_PROPERTY(QString IncludeFileMasks READ IncludeFileMasks WRITE setIncludeFileMasks)
    Q_PROPERTY(QString ExcludeFileMasks READ ExcludeFileMasks WRITE setExcludeFileMasks)
    Q_PROPERTY(QDateTime FromFileDate READ FromFileDate WRITE setFromFileDate)
    Q_PROPERTY(QDateTime ToFileDate READ ToFileDate WRITE setToFileDate)
    Q_PROPERTY(qint64 MinFileBytes READ MinFileBytes WRITE setMinFileBytes)
    Q_PROPERTY(qint64 MaxFileBytes READ MaxFileBytes WRITE setMaxFileBytes)
    Q_PROPERTY(int MustHaveAttributes READ MustHaveAttributes WRITE setMustHaveAttributes)
    Q_PROPERTY(int MustLackAttributes READ MustLackAttributes WRITE setMustLackAttributes)
    Q_PROPERTY(bool SkipWhenInArchive READ SkipWhenInArchive WRITE setSkipWhenInArchive)
    Q_PROPERTY(bool SkipWhenNotInArchive READ SkipWhenNotInArchive WRITE setSkipWhenNotInArchive)
    Q_PROPERTY(bool SkipWhenOlderDate READ SkipWhenOlderDate WRITE setSkipWhenOlderDate)
    Q_PROPERTY(bool SkipWhenOlderVersion READ SkipWhenOlderVersion WRITE setSkipWhenOlderVersion)
    Q_PROPERTY(int CompressionStrength READ CompressionStrength WRITE setCompressionStrength)
    Q_PROPERTY(int ExtraHeaderFlags READ ExtraHeaderFlags WRITE setExtraHeaderFlags)
    Q_PROPERTY(bool TakeLockedFiles READ TakeLockedFiles WRITE setTakeLockedFiles)
    Q_PROPERTY(bool RunSwitch READ RunSwitch WRITE setRunSwitch)
    Q_PROPERTY(QString SelfExtractorModule READ SelfExtractorModule WRITE setSelfExtractorModule)
    Q_PROPERTY(QString SelfExtractorIcon READ SelfExtractorIcon WRITE setSelfExtractorIcon)
    Q_PROPERTY(QString SelfExtractorDefaultFolder READ SelfExtractorDefaultFolder WRITE setSelfExtractorDefaultFolder)
    Q_PROPERTY(QString SelfExtractorReadme READ SelfExtractorReadme WRITE setSelfExtractorReadme)
    Q_PROPERTY(QString Comment READ Comment WRITE setComment)
    Q_PROPERTY(QString Password READ Password WRITE setPassword)
    Q_PROPERTY(int EncryptionMethod READ EncryptionMethod WRITE setEncryptionMethod)
    Q_PROPERTY(QString IncludeMasks READ IncludeMasks WRITE setIncludeMasks)
    Q_PROPERTY(bool UseStoredPaths READ UseStoredPaths WRITE setUseStoredPaths)
    Q_PROPERTY(bool UseTempFolder READ UseTempFolder WRITE setUseTempFolder)
    Q_PROPERTY(bool SkipExisting READ SkipExisting WRITE setSkipExisting)
    Q_PROPERTY(bool SkipNotExisting READ SkipNotExisting WRITE setSkipNotExisting)
    Q_PROPERTY(bool SkipOlderDate READ SkipOlderDate WRITE setSkipOlderDate)
    Q_PROPERTY(bool SkipOlderVersion READ SkipOlderVersion WRITE setSkipOlderVersion)
    Q_PROPERTY(QString ExtractFolder READ ExtractFolder WRITE setExtractFolder)
    Q_PROPERTY(QString ArchivePassword READ ArchivePassword WRITE setArchivePassword)
    Q_PROPERTY(QDateTime MinFileDate READ MinFileDate WRITE setMinFileDate)
    Q_PROPERTY(QDateTime MaxFileDate READ MaxFileDate WRITE setMaxFileDate)
    Q_PROPERTY(qint32 MinFileSize READ MinFileSize WRITE setMinFileSize)
    Q_PROPERTY(qint32 MaxFileSize READ MaxFileSize WRITE setMaxFileSize)
    Q_PROPERTY(int RequiredAttributeMask READ RequiredAttributeMask WRITE setRequiredAttributeMask)
    Q_PROPERTY(int ExcludedAttributeMask READ ExcludedAttributeMask WRITE setExcludedAttributeMask)
    Q_PROPERTY(bool AbortRequested READ AbortRequested WRITE setAbortRequested)
    Q_PROPERTY(int ActiveOperation READ ActiveOperation)

public:
    // The members by number.
    enum Member : int {
        ArchivePathMember = 100,
        SplitPieceSizeMember = 101,
        SpanningModeMember = 102,
        UseTempFileMember = 103,
        TempFileFolderMember = 104,
        StorePathsMember = 201,
        RecurseSubfoldersMember = 202,
        IncludeFileMasksMember = 300,
        ExcludeFileMasksMember = 301,
        FromFileDateMember = 302,
        ToFileDateMember = 303,
        MinFileBytesMember = 304,
        MaxFileBytesMember = 305,
        MustHaveAttributesMember = 306,
        MustLackAttributesMember = 307,
        SkipWhenInArchiveMember = 308,
        SkipWhenNotInArchiveMember = 309,
        SkipWhenOlderDateMember = 310,
        SkipWhenOlderVersionMember = 311,
        CompressionStrengthMember = 400,
        ExtraHeaderFlagsMember = 401,
        TakeLockedFilesMember = 403,
        RunSwitchMember = 404,
        SelfExtractorModuleMember = 501,
        SelfExtractorMessageMember = 503,
        SelfExtractorStringMember = 504,
        SelfExtractorDefaultFolderMember = 506,
        SelfExtractorReadmeMember = 508,
        SelfExtractorIconMember = 514,
        AbortRequestedMember = 2900,
        ActiveOperationMember = 2901,
        AddFileSpecMember = 3000,
        StartPreviewMember = 3100,
        StartZipMember = 3103,
        StartTestMember = 3106,
        CodeTextMember = 5000,
    };

    enum Operation : int {
        NoOperation = 0,
        PreviewOperation = 1,
        ListOperation = 2,
        ZipOperation = 3,
        UnzipOperation = 4,
        RemoveOperation = 5,
        TestOperation = 6,
    };

    explicit ZipEngine(QObject *parent = nullptr);
    ~ZipEngine() override;

    // A setting by its number (index: the text's number for the indexed members).
    // Reading an unknown number gives an invalid value; writing one returns false.
    QVariant member(int number, int index = 0) const;
    bool setMember(int number, const QVariant &value, int index = 0);

    // Every setting at once: a caller that needs other settings for one operation takes
    // them and puts them back afterwards.
    const ZipSettings &Settings() const { return m_settings; }
    void setSettings(const ZipSettings &settings) { m_settings = settings; }

    QString ArchivePath() const { return m_settings.archivePath; }
    // While InsertDisk is raised: why the disk in place was refused ("This disk is
    // full."); empty when no disk was refused before the request.
    QString DiskRefusal() const { return m_diskRefusal; }
    // Set by the operation that raises InsertDisk.
    void setDiskRefusal(const QString &reason) { m_diskRefusal = reason; }
    // Why the last operation failed, naming the path it is about, where the text of its
    // result alone does not tell (the extraction folder refused, or moved meanwhile); else
    // empty. Set by the operation.
    QString ResultReason() const { return m_resultReason; }
    void setResultReason(const QString &reason) { m_resultReason = reason; }
    // While InsertDisk is raised for a set that lies on a disk that is never exchanged:
    // the file names of its parts missing beside it, to be put there (no disk is asked
    // for); else empty.
    QStringList MissingParts() const { return m_missingParts; }
    void setMissingParts(const QStringList &names) { m_missingParts = names; }
    // While InsertDisk is raised for a disk that a set being read can do without (the
    // files on it are then named as missing): true. The handler answers "skip that
    // disk" with SkipDisk() and bDiskInserted false; false alone ends the operation.
    bool DiskSkippable() const { return m_diskSkippable; }
    void SkipDisk() { m_diskSkipped = m_diskSkippable; }
    // Set by the operation that raises InsertDisk; whether the handler skipped the disk.
    void setDiskSkippable(bool skippable)
    {
        m_diskSkippable = skippable;
        m_diskSkipped = false;
    }
    bool DiskSkipped() const { return m_diskSkipped; }
    // An archive at that path is written in pieces (split or spanned) with these settings;
    // a set of pieces carries no self-extractor.
    bool WritesPieces(const QString &archivePath) const;
    void setArchivePath(const QString &v) { m_settings.archivePath = v; }
    // The seal of the archive the next zip updates (ZipSettings::existingSeal); it serves
    // one zip.
    void setExistingSeal(const QString &v) { m_settings.existingSeal = v; }
    // The seals of the other pieces of the split set the next zip updates
    // (ZipSettings::existingPieceSeals); they serve one zip.
    QStringList ExistingPieceSeals() const { return m_settings.existingPieceSeals; }
    void setExistingPieceSeals(const QStringList &v) { m_settings.existingPieceSeals = v; }
    // What the last zip made of the archive it updated (none: a zip that updated nothing);
    // set before ProcessCompleted64 is raised.
    ZipUpdateCounts LastUpdate() const { return m_lastUpdate; }
    void setLastUpdate(const ZipUpdateCounts &counts) { m_lastUpdate = counts; }
    QStringList LeftOutFiles() const { return m_settings.leftOutFiles; }
    void setLeftOutFiles(const QStringList &v) { m_settings.leftOutFiles = v; }
    qint64 SplitPieceSize() const { return m_settings.splitPieceSize; }
    void setSplitPieceSize(qint64 v) { m_settings.splitPieceSize = v; }
    int SpanningMode() const { return m_settings.spanningMode; }
    void setSpanningMode(int v) { m_settings.spanningMode = v; }
    bool UseTempFile() const { return m_settings.useTempFile; }
    void setUseTempFile(bool v) { m_settings.useTempFile = v; }
    QString TempFileFolder() const { return m_settings.tempFileFolder; }
    void setTempFileFolder(const QString &v) { m_settings.tempFileFolder = v; }
    bool StorePaths() const { return m_settings.storePaths; }
    void setStorePaths(bool v) { m_settings.storePaths = v; }
    bool RecurseSubfolders() const { return m_settings.recurseSubfolders; }
    void setRecurseSubfolders(bool v) { m_settings.recurseSubfolders = v; }
    QString IncludeFileMasks() const { return m_settings.includeFileMasks; }
    void setIncludeFileMasks(const QString &v) { m_settings.includeFileMasks = v; }
    QString ExcludeFileMasks() const { return m_settings.excludeFileMasks; }
    void setExcludeFileMasks(const QString &v) { m_settings.excludeFileMasks = v; }
    QDateTime FromFileDate() const { return m_settings.fromFileDate; }
    void setFromFileDate(const QDateTime &v) { m_settings.fromFileDate = v; }
    QDateTime ToFileDate() const { return m_settings.toFileDate; }
    void setToFileDate(const QDateTime &v) { m_settings.toFileDate = v; }
    qint64 MinFileBytes() const { return m_settings.minFileBytes; }
    void setMinFileBytes(qint64 v) { m_settings.minFileBytes = v; }
    qint64 MaxFileBytes() const { return m_settings.maxFileBytes; }
    void setMaxFileBytes(qint64 v) { m_settings.maxFileBytes = v; }
    int MustHaveAttributes() const { return m_settings.mustHaveAttributes; }
    void setMustHaveAttributes(int v) { m_settings.mustHaveAttributes = v; }
    int MustLackAttributes() const { return m_settings.mustLackAttributes; }
    void setMustLackAttributes(int v) { m_settings.mustLackAttributes = v; }
    bool SkipWhenInArchive() const { return m_settings.skipWhenInArchive; }
    void setSkipWhenInArchive(bool v) { m_settings.skipWhenInArchive = v; }
    bool SkipWhenNotInArchive() const { return m_settings.skipWhenNotInArchive; }
    void setSkipWhenNotInArchive(bool v) { m_settings.skipWhenNotInArchive = v; }
    bool SkipWhenOlderDate() const { return m_settings.skipWhenOlderDate; }
    void setSkipWhenOlderDate(bool v) { m_settings.skipWhenOlderDate = v; }
    bool SkipWhenOlderVersion() const { return m_settings.skipWhenOlderVersion; }
    void setSkipWhenOlderVersion(bool v) { m_settings.skipWhenOlderVersion = v; }
    // 9, 6, 1 or 0: higher is smaller and slower; 0 stores.
    int CompressionStrength() const { return m_settings.compressionStrength; }
    void setCompressionStrength(int v) { m_settings.compressionStrength = v; }
    int ExtraHeaderFlags() const { return m_settings.extraHeaderFlags; }
    void setExtraHeaderFlags(int v) { m_settings.extraHeaderFlags = v; }
    bool TakeLockedFiles() const { return m_settings.takeLockedFiles; }
    void setTakeLockedFiles(bool v) { m_settings.takeLockedFiles = v; }
    bool RunSwitch() const { return m_settings.runSwitch; }
    void setRunSwitch(bool v) { m_settings.runSwitch = v; }
    QString SelfExtractorModule() const { return m_settings.selfExtractorModule; }
    void setSelfExtractorModule(const QString &v) { m_settings.selfExtractorModule = v; }
    QString SelfExtractorString(int index) const { return m_settings.selfExtractorStrings.value(index); }
    void setSelfExtractorString(int index, const QString &v);
    QString SelfExtractorMessage(int index) const { return m_settings.selfExtractorMessages.value(index); }
    void setSelfExtractorMessage(int index, const QString &v);
    QString SelfExtractorIcon() const { return m_settings.selfExtractorIcon; }
    void setSelfExtractorIcon(const QString &v) { m_settings.selfExtractorIcon = v; }
    QString SelfExtractorDefaultFolder() const { return m_settings.selfExtractorDefaultFolder; }
    void setSelfExtractorDefaultFolder(const QString &v) { m_settings.selfExtractorDefaultFolder = v; }
    QString SelfExtractorReadme() const { return m_settings.selfExtractorReadme; }
    void setSelfExtractorReadme(const QString &v) { m_settings.selfExtractorReadme = v; }
    QString Comment() const { return m_settings.comment; }
    void setComment(const QString &v) { m_settings.comment = v; }
    QString Password() const { return m_settings.password; }
    void setPassword(const QString &v) { m_settings.password = v; }
    // ZipSettings::Encryption: AES-256 unless the traditional cipher is asked for.
    int EncryptionMethod() const { return m_settings.encryptionMethod; }
    void setEncryptionMethod(int v) { m_settings.encryptionMethod = v; }

    // Extracting: UnzipPreprocessingFile is waited for only where the destination exists;
    // for the other entries it only tells (its answers are not read), and the extraction
    // goes on without waiting for the handler.
    bool PreprocessExistingOnly() const { return m_settings.preprocessExistingOnly; }
    void setPreprocessExistingOnly(bool v) { m_settings.preprocessExistingOnly = v; }

    // The settings under the names of the archive windows (see above).
    QString IncludeMasks() const { return m_settings.fileSpecs.join(QStringLiteral("\r\n")); }
    void setIncludeMasks(const QString &v);
    bool UseStoredPaths() const { return StorePaths(); }
    void setUseStoredPaths(bool v) { setStorePaths(v); }
    bool UseTempFolder() const { return UseTempFile(); }
    void setUseTempFolder(bool v) { setUseTempFile(v); }
    bool SkipExisting() const { return SkipWhenInArchive(); }
    void setSkipExisting(bool v) { setSkipWhenInArchive(v); }
    bool SkipNotExisting() const { return SkipWhenNotInArchive(); }
    void setSkipNotExisting(bool v) { setSkipWhenNotInArchive(v); }
    bool SkipOlderDate() const { return SkipWhenOlderDate(); }
    void setSkipOlderDate(bool v) { setSkipWhenOlderDate(v); }
    bool SkipOlderVersion() const { return SkipWhenOlderVersion(); }
    void setSkipOlderVersion(bool v) { setSkipWhenOlderVersion(v); }
    QString ExtractFolder() const { return m_settings.extractFolder; }
    void setExtractFolder(const QString &v) { m_settings.extractFolder = v; }
    QString ArchivePassword() const { return Password(); }
    void setArchivePassword(const QString &v) { setPassword(v); }
    QDateTime MinFileDate() const { return FromFileDate(); }
    void setMinFileDate(const QDateTime &v) { setFromFileDate(v); }
    QDateTime MaxFileDate() const { return ToFileDate(); }
    void setMaxFileDate(const QDateTime &v) { setToFileDate(v); }
    // Bytes, as signed 32-bit numbers.
    qint32 MinFileSize() const;
    void setMinFileSize(qint32 v) { setMinFileBytes(v); }
    qint32 MaxFileSize() const;
    void setMaxFileSize(qint32 v) { setMaxFileBytes(v); }
    int RequiredAttributeMask() const { return MustHaveAttributes(); }
    void setRequiredAttributeMask(int v) { setMustHaveAttributes(v); }
    int ExcludedAttributeMask() const { return MustLackAttributes(); }
    void setExcludedAttributeMask(int v) { setMustLackAttributes(v); }

    // True stops the running operation; stays readable until the next one starts.
    bool AbortRequested() const { return m_abort; }
    void setAbortRequested(bool v) { m_abort = v; }
    // The running operation (Operation), still set while ProcessCompleted64 is raised.
    int ActiveOperation() const { return m_activeOperation; }

    // One source: a file, a folder, or a folder with a wildcard name ("/data/*.txt").
    // The next zip or preview takes the sources added since the last one. Without any,
    // the include masks that are full paths name what to take.
    // For the operations on an archive, one entry pattern (ZipEntrySelection):
    // they take every entry when there is none. These keep the list.
    // The text is one source or pattern, as given: a name may hold blanks at its ends and
    // line breaks (a pattern's line breaks count for nothing).
    void AddFileSpec(const QString &fileSpec);
    // For the operations on an archive, one entry by its place in the central directory
    // (from 0; the order ListingFile reports the entries in). While any are chosen so,
    // exactly those are taken and the entry patterns play no part: of two entries with
    // one name, or with names that read alike, only the chosen one. Places hold for the
    // archive file this engine listed last: where another file has taken its name since
    // (a new backup, a copy), or it was changed, the operation does nothing and ends with
    // ArchiveChanged. Emptying the IncludeMasks empties these too.
    void AddEntryIndex(quint64 index) { m_settings.entryIndexes.append(index); }
    QList<quint64> EntryIndexes() const { return m_settings.entryIndexes; }

    // Each returns the result code it reports in ProcessCompleted64.
    int StartZip();
    int StartPreview(bool computeCompressedSizes);
    // Success, CompletedWithWarnings or CompletedWithErrors mean the archive was read.
    int ListArchive();
    int StartTest();
    int StartUnzip();
    // Refuses to start (NothingChosen) without entry patterns: removing every
    // entry takes a pattern that matches them all, such as "*".
    int StartRemove();
    // The open archive's statistics; a result code, Success when they were read.
    int GetArchiveInfo(qint32 &TotalFiles, qint64 &CompressedBytes, qint64 &UncompressedBytes, short &CompressionRatio,
                       bool &IsZipFileSpanned);

    // The text of a result (kind 0), a warning (1) or a skip reason (2).
    static QString CodeText(int kind, int code);

    // Whether a handler listens to the events raised for each entry an operation on an
    // archive reads (TestingFile, FileStatus and GlobalStatus, in either form): entries
    // are described for those events only where one does.
    // Whether anybody answers InsertDisk: where nobody does, a set being read is read
    // without the disks that are not in place.
    bool listensToDiskRequests() const;
    bool listensToEntries() const;
    // Whether a handler listens to ListingFile: a listing describes its entries so
    // only where one does (ListingBatch gives them all the same).
    bool listensToListingFile() const;

    // Once on, a set spanned over disks that an operation read whole (each disk inserted
    // and its part copied aside, none found damaged) is kept for this engine's later operations: one that
    // finds its last part in the drive (known by its size and bytes; asked for when another
    // disk is there) reads the set from what was copied and asks for no other disk. Off
    // (the default), nothing is kept.
    void setKeepsReadSets(bool keep)
    {
        m_keepsReadSets = keep;
        m_readSet.reset();
    }
    // Set and read by the operations on an archive: the set kept, or none.
    std::shared_ptr<const ZipSplitSet> readSet() const { return m_readSet; }
    // Set by ListArchive, read by the other operations on an archive: what tells the set of
    // parts listed last (ZipArchiveReader::setIdentity(); empty for an archive of one file).
    // A test or a restore reads no other set: it ends with AnotherSetGiven.
    QByteArray listedSet() const { return m_listedSet; }
    void setListedSet(const QByteArray &identity) { m_listedSet = identity; }
    void keepReadSet(std::shared_ptr<const ZipSplitSet> set)
    {
        if (m_keepsReadSets)
            m_readSet = std::move(set);
    }

    // Worker threads of the compression (default: one per processor).
    void setWorkerThreads(int threads) { m_threads = threads; }
    int workerThreads() const { return m_threads; }

signals:
    void FileStatus64(const QString &sFilename, quint32 lSizeLow, quint32 lSizeHigh, quint32 lCompressedSizeLow,
                      quint32 lCompressedSizeHigh, quint32 lBytesProcessedLow, quint32 lBytesProcessedHigh,
                      short nBytesPercent, short nCompressionRatio, bool bFileCompleted);
    void GlobalStatus64(qint32 lFilesTotal, qint32 lFilesProcessed, qint32 lFilesSkipped, short nFilesPercent,
                        quint32 lBytesTotalLow, quint32 lBytesTotalHigh, quint32 lBytesProcessedLow,
                        quint32 lBytesProcessedHigh, quint32 lBytesSkippedLow, quint32 lBytesSkippedHigh,
                        short nBytesPercent, quint32 lBytesOutputLow, quint32 lBytesOutputHigh, short nCompressionRatio);
    // Before each file is taken; bExcluded may arrive true (the engine's own filters).
    // The handler may exclude the file, rename its entry or give it a comment.
    void ZipPreprocessingFile64(QString &sFilename, QString &sComment, const QString &sSourceFilename, quint32 lSizeLow,
                                quint32 lSizeHigh, int xAttributes, const QDateTime &dtLastModified,
                                const QDateTime &dtLastAccessed, const QDateTime &dtCreated, bool &bExcluded,
                                int xReason);
    void PreviewingFile64(const QString &sFilename, const QString &sSourceFilename, quint32 lSizeLow, quint32 lSizeHigh,
                          int xAttributes, const QDateTime &dtLastModified, const QDateTime &dtLastAccessed,
                          const QDateTime &dtCreated, bool bExcluded, int xReason);
    void SkippingFile64(const QString &sFilename, const QString &sSourceFilename, quint32 lSizeLow, quint32 lSizeHigh,
                        int xAttributes, int xReason);
    void TestingFile64(const QString &sFilename, const QString &sComment, quint32 lSizeLow, quint32 lSizeHigh,
                       quint32 lCompressedSizeLow, quint32 lCompressedSizeHigh, short nCompressionRatio,
                       int xAttributes, quint32 lCRC, const QDateTime &dtLastModified, const QDateTime &dtLastAccessed,
                       const QDateTime &dtCreated, int xMethod, bool bEncrypted, qint32 lDiskNumber);
    void Warning(const QString &sFilename, int xWarning);
    // The archive comment about to be written; the handler may replace it.
    void ZipComment(QString &sComment);
    // 32-bit counts, raised just before ProcessCompleted64.
    void ProcessCompleted(qint32 lFilesTotal, qint32 lFilesProcessed, qint32 lFilesSkipped, qint32 lBytesTotal,
                          qint32 lBytesProcessed, qint32 lBytesSkipped, qint32 lBytesOutput, short nCompressionRatio,
                          int xResult);
    // A disk of a spanned set about to be written already holds files. The handler
    // answers in xAction (ZipDiskChanger::DiskAction): 0 emptied, 1 append, 2 exchange
    // the disk, 3 cancel. Unanswered, the engine goes on beside the files.
    void DiskNotEmpty(int &xAction);
    // Disk lDiskNumber of a spanned set cannot take its part as it is (full, or a file has
    // the part's name); at most lBytesLeft bytes of the set are still to be written (-1
    // when that is not known). The handler sets bMade when it removed files to make room
    // there.
    void MakeRoom(qint32 lDiskNumber, qint64 lBytesLeft, bool &bMade);
    // Operations on an archive. ListingFile comes once per entry; bExcluded tells
    // that the entry patterns leave it out. lSize and lCompressedSize are
    // ZipListedBatch::UnknownSize for an entry the archive's end cut before they are told.
    void ListingFile(const QString &sFilename, const QString &sComment, qint64 lSize, qint64 lCompressedSize,
                     short nCompressionRatio, int xAttributes, quint32 lCRC, const QDateTime &dtLastModified,
                     const QDateTime &dtLastAccessed, const QDateTime &dtCreated, int xMethod, bool bEncrypted,
                     qint32 lDiskNumber, bool bExcluded, int xReason);
    // The same entries together, in batches of a few hundred, each before their
    // ListingFile events: for handlers that keep many entries.
    void ListingBatch(const ZipListedBatch &batch);
    void ZipContentsStatus(qint32 lFilesRead, qint32 lFilesTotal, short nFilesPercent);
    void FileStatus(const QString &sFilename, qint64 lSize, qint64 lCompressedSize, qint64 lBytesProcessed,
                    short nBytesPercent, short nCompressionRatio, bool bFileCompleted);
    void GlobalStatus(qint32 lFilesTotal, qint32 lFilesProcessed, qint32 lFilesSkipped, short nFilesPercent,
                      qint64 lBytesTotal, qint64 lBytesProcessed, qint64 lBytesSkipped, short nBytesPercent,
                      qint64 lBytesOutput, short nCompressionRatio);
    void TestingFile(const QString &sFilename, const QString &sComment, qint64 lSize, qint64 lCompressedSize,
                     short nCompressionRatio, int xAttributes, quint32 lCRC, const QDateTime &dtLastModified,
                     const QDateTime &dtLastAccessed, const QDateTime &dtCreated, int xMethod, bool bEncrypted,
                     qint32 lDiskNumber);
    void RemovingFile(const QString &sFilename, const QString &sComment, qint64 lSize, qint64 lCompressedSize,
                      int xAttributes, const QDateTime &dtLastModified);
    void SkippingFile(const QString &sFilename, qint64 lSize, int xAttributes, int xReason);
    // Before each entry is extracted. bSkip arrives true when the engine's rules leave
    // the entry out (SkippingFile follows unless the handler takes it after all); the
    // handler may skip the entry or write it elsewhere.
    void UnzipPreprocessingFile(const QString &sFilename, QString &sDestFilePath, bool &bSkip, bool bExisting);
    // Disk lDiskNumber of a set is needed (from 1; 0 the last disk of a set being
    // read). The handler answers true once it is in place; false (the default) ends
    // the operation.
    void InsertDisk(qint32 lDiskNumber, bool &bDiskInserted);
    // Part lPartNumber (from 1) of a set spanned over disks is complete on its disk, with
    // its size in bytes and its SHA-256 digest: what tells it from another file of its name.
    void PartWritten(qint32 lPartNumber, qint64 lSize, const QByteArray &digest);
    // A zip has put its archive in place: each of its files (the archive, each piece of a
    // split set, each part spanned over disks) by its path, size in bytes and SHA-256
    // digest, taken from its bytes as they were written, and the archive of one file with
    // its seal (FileDigest::Seal as text; empty for the others); raised before
    // ProcessCompleted64.
    void FileWritten(const QString &sPath, qint64 lSize, const QByteArray &digest, const QString &seal);
    // A removal's rewritten archive is complete and about to take the place of the one it
    // was made from at sPath: its size in bytes and SHA-256 digest, taken from its bytes as
    // they were written. The handler runs before the file takes the name: whatever must
    // know the new bytes (a record of the archive) knows them before the old ones are gone.
    void ArchiveReplacing(const QString &sPath, qint64 lSize, const QByteArray &digest);
    // The end of an operation. A zip that put its archive in place (or left it as it was)
    // gives as its output the bytes of the archive on its disks, every file of it, and its
    // ratio from them.
    void ProcessCompleted64(qint32 lFilesTotal, qint32 lFilesProcessed, qint32 lFilesSkipped, quint32 lBytesTotalLow,
                            quint32 lBytesTotalHigh, quint32 lBytesProcessedLow, quint32 lBytesProcessedHigh,
                            quint32 lBytesSkippedLow, quint32 lBytesSkippedHigh, quint32 lBytesOutputLow,
                            quint32 lBytesOutputHigh, short nCompressionRatio, int xResult);

private:
    template<typename Run>
    int runOperation(Operation operation, Run run);

    QString m_diskRefusal;
    QString m_resultReason;
    bool m_keepsReadSets = false;
    std::shared_ptr<const ZipSplitSet> m_readSet;
    QByteArray m_listedSet;
    QStringList m_missingParts;
    bool m_diskSkippable = false;
    bool m_diskSkipped = false;

    // Which file a path names, and its state: device, inode, size and modification time.
    struct FileState
    {
        quint64 device = 0, inode = 0;
        qint64 size = -1, modifiedSeconds = 0, modifiedNanoseconds = 0;
        bool operator==(const FileState &) const = default;
        static FileState of(const QString &path);
    };
    FileState m_listedArchive; // as ListArchive last found it

    ZipSettings m_settings;
    ZipUpdateCounts m_lastUpdate;
    std::atomic_bool m_abort{false};
    int m_activeOperation = NoOperation;
    int m_threads;
};
