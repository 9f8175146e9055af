#pragma once

#include "platform/profile/filedigest.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <limits>
#include <memory>

class QFileDevice;
class QTemporaryFile;

namespace SharedFolderFile {
class SaveFile;
}

// A file a sink put in place: its path, and its size and SHA-256 digest taken from the bytes
// as they went into it (never read back); an archive of one file, or a piece of a split
// set, with its seal, which proves later that it still holds them (invalid for a part of a
// spanned set).
struct ZipWrittenFile
{
    QString path;
    FileDigest::Digest digest;
    FileDigest::Seal seal = {};
};

// Where the writer's bytes go, in order. The archive appears only when the sink is
// committed; a discarded sink leaves the target as it was.
class ZipOutputSink
{
public:
    virtual ~ZipOutputSink() = default;
    virtual bool write(const char *data, qint64 size) = 0;
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    // The offset of the next byte within its disk (piece).
    virtual quint64 position() const = 0;
    // The disk (piece) the next byte goes to, from 0; records name it.
    virtual quint32 currentDisk() const { return 0; }
    // Every byte written so far, over all disks.
    virtual quint64 written() const { return position(); }
    // How many more bytes the current disk takes (at least 1).
    virtual quint64 spaceLeft() const { return std::numeric_limits<quint64>::max(); }
    // Whether the archive goes out in pieces (finished pieces cannot be changed).
    virtual bool inPieces() const { return false; }
    // When `size` bytes would not fit in the rest of the current piece but do fit in a
    // piece of their own, ends the current piece early so that they start the next one.
    virtual bool keepTogether(quint64 size) { Q_UNUSED(size); return true; }
    // The bytes from here to the end (an archive's directory and end records) are those
    // its seal hashes (see FileDigest::Seal); a set spanned over disks seals nothing.
    virtual void startSealedTail() {}
    virtual bool commit() = 0;
    virtual void discard() = 0;
    // The working file whose name another took before the commit (a link or another
    // file put in its place): the archive was not put in place. Empty when none.
    virtual QString replacedWorkingFile() const { return {}; }
    // A link or another user's file at the target's name in a folder others can write,
    // which the commit neither followed nor replaced. Empty when none.
    virtual QString inTheWay() const { return {}; }
    // The files the sink has put in place, in the order of their numbers (a set's pieces or
    // parts; an archive of one file is one), each known by the bytes that went into it.
    // None from a sink that writes no file.
    virtual QList<ZipWrittenFile> writtenFiles() const { return {}; }
    // The system's error number of the first write (or open, sync, rename) that failed:
    // ENOSPC for a full disk, EIO for one that fails; 0 when none failed or it is unknown.
    int writeError() const { return m_writeError; }

protected:
    // A file-size limit (ulimit -f) then fails a write, as a full disk does, instead of
    // killing the process.
    static void ignoreFileSizeLimitSignal();
    // Keeps the error number of a failure (the first one only); false.
    bool failedWith(int error)
    {
        if (m_writeError == 0)
            m_writeError = error;
        return false;
    }

private:
    int m_writeError = 0;
};

// Writes a temporary file and puts it in place of the target when committed: beside
// the target (renamed), or in a folder of its own and then copied beside the target
// first (`beforeCopy` is called before that copy).
class ZipFileSink : public ZipOutputSink
{
public:
    ZipFileSink(const QString &target, const QString &tempFolder, std::function<void()> beforeCopy = {});
    ~ZipFileSink() override;

    // False when the temporary file cannot be created.
    bool open();
    bool write(const char *data, qint64 size) override;
    quint64 position() const override { return m_position; }
    void startSealedTail() override;
    bool commit() override;
    void discard() override;
    QString replacedWorkingFile() const override { return m_replaced; }
    QString inTheWay() const override { return m_inTheWay; }
    QList<ZipWrittenFile> writtenFiles() const override { return m_writtenFiles; }
    // Called with the written file's descriptor and the digest of its bytes just before it
    // takes the target's name: its mode or owner are set on the file written, never on
    // whatever has the name then, and what it holds is known before it is in place.
    using BeforeCommit = std::function<void(int descriptor, const FileDigest::Digest &written)>;
    void setBeforeCommit(BeforeCommit adjust) { m_beforeCommit = std::move(adjust); }

private:
    bool flushBuffer();
    // Writes to the file that takes the target's name, whose digest follows its bytes.
    bool writeTarget(const char *data, qint64 size);
    // Writes to the temporary file, or to the target's when there is none.
    bool writeOut(const char *data, qint64 size);
    void startWriteBack();
    QString m_target;
    QString m_tempFolder;
    std::function<void()> m_beforeCopy;
    BeforeCommit m_beforeCommit;
    std::unique_ptr<SharedFolderFile::SaveFile> m_save;
    std::unique_ptr<QTemporaryFile> m_temp;
    QFileDevice *m_out = nullptr;
    QByteArray m_buffer;
    quint64 m_position = 0;
    qint64 m_writtenBack = 0; // bytes of the archive the disk was told to write
    bool m_failed = false;
    QString m_replaced;
    QString m_inTheWay;
    FileDigest::Stream m_digest;
    // The bytes from m_tail on, once startSealedTail() was called (m_tail is -1 before).
    FileDigest::Stream m_tailDigest;
    qint64 m_tail = -1;
    QList<ZipWrittenFile> m_writtenFiles;
};
