/*
 * Collects the archive's bytes in a buffer and writes them either straight to the save file beside
 * the target or to a temporary file in another folder, which commit() copies to the save file. The
 * digest follows the bytes that reach the save file, so on the second way it is built during the
 * copy. The calls go open(), write(), optionally startSealedTail() before the last part, then
 * commit() or discard(). After a failed write the sink refuses further ones.
 */
#include "platform/zip/zipoutput.h"

#include "platform/profile/sharedfolderfile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <csignal>

#include <fcntl.h>

namespace {
constexpr qsizetype BufferSize = 4 << 20;
}

void ZipOutputSink::ignoreFileSizeLimitSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

ZipFileSink::ZipFileSink(const QString &target, const QString &tempFolder, std::function<void()> beforeCopy)
    : m_target(target)
    , m_tempFolder(tempFolder)
    , m_beforeCopy(std::move(beforeCopy))
{
}

ZipFileSink::~ZipFileSink()
{
    discard();
}

bool ZipFileSink::open()
{
    ignoreFileSizeLimitSignal();
    m_save = std::make_unique<SharedFolderFile::SaveFile>(m_target);
    m_replaced.clear();
    m_inTheWay.clear();
    m_writtenFiles.clear();
    m_digest.take();
    m_tailDigest.take();
    m_tail = -1;
    // A temporary folder that is the target's own gains nothing, so the save file is written
    // directly and the copy is saved.
    const bool elsewhere = !m_tempFolder.isEmpty()
        && QFileInfo(m_tempFolder).absoluteFilePath() != QFileInfo(m_target).absolutePath();
    if (elsewhere) {
        m_temp = std::make_unique<QTemporaryFile>(QDir(m_tempFolder).filePath(QStringLiteral("pendrel-XXXXXX.tmp")));
        if (!m_temp->open())
            return failedWith(errno);
        m_out = m_temp.get();
    } else {
        if (!m_save->open())
            return failedWith(m_save->errorNumber());
        m_out = &m_save->file();
    }
    m_buffer.reserve(BufferSize);
    return true;
}

bool ZipFileSink::writeTarget(const char *data, qint64 size)
{
    if (m_save->file().write(data, size) != size)
        return failedWith(errno);
    m_digest.add(QByteArrayView(data, size));
    return true;
}

bool ZipFileSink::flushBuffer()
{
    if (!m_buffer.isEmpty() && !m_failed)
        m_failed = !writeOut(m_buffer.constData(), m_buffer.size());
    m_buffer.clear();
    // Only the save file is pushed to disk early; a temporary file is read back and dropped, so it
    // need not be synced.
    if (!m_failed && m_save && m_out == &m_save->file())
        startWriteBack();
    return !m_failed;
}

bool ZipFileSink::writeOut(const char *data, qint64 size)
{
    if (!m_temp)
        return writeTarget(data, size);
    return m_temp->write(data, size) == size || failedWith(errno);
}

void ZipFileSink::startWriteBack()
{
    // The archive is synced before it takes the target's place; started as it grows,
    // the disk writes it while the rest is still being compressed, and that sync has
    // little left to wait for.
    QFile &file = m_save->file();
    // QFile's own buffer has to reach the system first, or the range would miss its bytes. A
    // failure here is not reported: m_writtenBack stays, and the next call covers the same range
    // again.
    if (!file.flush())
        return;
    const qint64 end = file.pos();
    if (end > m_writtenBack && ::sync_file_range(file.handle(), m_writtenBack, end - m_writtenBack, SYNC_FILE_RANGE_WRITE) == 0)
        m_writtenBack = end;
}

void ZipFileSink::startSealedTail()
{
    m_tailDigest.take();
    m_tail = qint64(m_position);
}

bool ZipFileSink::write(const char *data, qint64 size)
{
    if (m_failed || !m_out)
        return false;
    m_position += quint64(size);
    if (m_tail >= 0)
        m_tailDigest.add(QByteArrayView(data, size));
    // Older bytes go out before newer ones are taken: with 3 MiB held and 2 MiB coming, the 3 MiB
    // are written first.
    if (m_buffer.size() + size > BufferSize && !flushBuffer())
        return false;
    // The buffer is empty by now, as a block this large would have overflowed anything in it, so
    // writing past it keeps the order.
    if (size >= BufferSize)
        return !(m_failed = !writeOut(data, size));
    m_buffer.append(data, size);
    return true;
}

bool ZipFileSink::commit()
{
    if (!m_out || !flushBuffer())
        return false;
    if (m_temp) {
        if (m_beforeCopy)
            m_beforeCopy();
        // The copy reads from the start, and bytes still buffered would be missing from it.
        if (!m_temp->flush() || !m_temp->seek(0))
            return failedWith(errno);
        if (!m_save->open())
            return failedWith(m_save->errorNumber());
        QByteArray block;
        while (!(block = m_temp->read(BufferSize)).isEmpty()) {
            if (!writeTarget(block.constData(), block.size()))
                return false;
            startWriteBack();
        }
        // read() gives an empty block both at the end and on an error; without this check a
        // cut-off copy would be committed.
        if (m_temp->error() != QFileDevice::NoError)
            return false;
    }
    const FileDigest::Digest digest = m_digest.take();
    if (m_beforeCommit)
        m_beforeCommit(m_save->file().handle(), digest);
    // Sealed as the last byte left it: the commit only syncs and renames it.
    const FileDigest::Seal seal = m_tail >= 0 && m_save->file().flush()
        ? FileDigest::sealOf(m_save->file(), m_tail, m_tailDigest.take().sha256, digest.sha256)
        : FileDigest::Seal();
    const bool done = m_save->commit() || failedWith(m_save->errorNumber());
    if (done)
        m_writtenFiles = {{m_target, digest, seal}};
    // What the save file knows about the commit is kept before it is released below.
    if (m_save->replaced())
        m_replaced = m_save->workingPath();
    m_inTheWay = m_save->inTheWay();
    m_out = nullptr;
    m_temp.reset();
    m_save.reset();
    return done;
}

void ZipFileSink::discard()
{
    // After a finished commit m_save is null, so the destructor's call cancels nothing.
    if (m_save)
        m_save->cancel();
    m_out = nullptr;
    m_temp.reset();
    m_save.reset();
}
