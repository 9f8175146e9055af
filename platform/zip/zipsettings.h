#pragma once

#include <QDateTime>
#include <QDir>
#include <QString>
#include <QStringList>

// The settings of the zip engine. Each reads back the value last written and keeps it
// from one operation to the next; an operation works on a copy taken when it starts.
struct ZipSettings
{
    enum Encryption : int {
        EncryptionAes256 = 0, // WinZip AES, 256-bit key
        EncryptionTraditional = 1, // the classic PKWARE stream cipher (weak)
    };

    enum ExtraHeader : int {
        ExtraExtendedTimeStamp = 1,
        ExtraFileTimes = 2,
        ExtraSecurityDescriptor = 4, // Windows NT security: no counterpart here, ignored
        ExtraUnicode = 8,
    };

    QString archivePath;
    // The seal (FileDigest::Seal as text) the caller keeps of the archive a zip updates,
    // from when it was written; empty when none. Where that archive still bears it, its
    // entries are known to be as they were written: carried over and kept without being
    // read back, and an update that finds nothing to change writes nothing.
    QString existingSeal;
    // Those of a split set's other pieces (the archive's own file is its last piece), by
    // number from 1: a set whose every piece bears its seal is known the same way.
    QStringList existingPieceSeals;
    // Files a zip never takes in besides its own archive (the run's other archives: their
    // pieces and copies), by path.
    QStringList leftOutFiles;
    QStringList fileSpecs; // AddFileSpec, in order
    QList<quint64> entryIndexes; // AddEntryIndex: entries chosen by their places, in place of fileSpecs
    QString includeFileMasks; // joined by "|"
    QString excludeFileMasks;
    bool recurseSubfolders = true;
    bool storePaths = true;
    bool useTempFile = false;
    QString extractFolder;
    QString tempFileFolder;
    bool runSwitch = true; // false: only the completion events are raised
    // Extracting: UnzipPreprocessingFile is waited for only where the destination
    // exists; for the others it only tells (its answers are not read), and the
    // extraction goes on without a round trip to the handler.
    bool preprocessExistingOnly = false;
    QDateTime fromFileDate; // invalid: no bound
    QDateTime toFileDate;
    qint64 minFileBytes = 0; // 0: no bound
    qint64 maxFileBytes = 0;
    int mustHaveAttributes = 0;
    int mustLackAttributes = 0;
    // Compared with the archive when zipping, with the extraction folder when extracting.
    bool skipWhenInArchive = false;
    bool skipWhenNotInArchive = false;
    bool skipWhenOlderDate = false;
    bool skipWhenOlderVersion = false; // files here carry no version: never skips
    int compressionStrength = 6; // 0 stores, 1 fast .. 9 smallest
    int extraHeaderFlags = 0;
    bool takeLockedFiles = false; // every readable file is taken; locks are advisory here
    QString comment;
    QString password; // empty: no encryption
    int encryptionMethod = EncryptionAes256;
    qint64 splitPieceSize = 0;
    int spanningMode = 0;
    QString selfExtractorModule;
    QStringList selfExtractorStrings;
    QStringList selfExtractorMessages;
    QString selfExtractorIcon;
    QString selfExtractorDefaultFolder;
    QString selfExtractorReadme;

    // The operations on an archive take chosen entries rather than every one.
    bool choosesEntries() const { return !fileSpecs.isEmpty() || !entryIndexes.isEmpty(); }

    // Where an archive is written before it takes its place: empty for beside it.
    QString tempFolder() const
    {
        return !useTempFile ? QString() : tempFileFolder.isEmpty() ? QDir::tempPath() : tempFileFolder;
    }
};
