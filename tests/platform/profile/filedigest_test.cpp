#include "platform/profile/filedigest.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Bytes that cross several of the digest's read blocks and end inside one.
QByteArray digestBytes()
{
    QByteArray bytes;
    for (int i = 0; bytes.size() < 200001; ++i)
        bytes += QByteArray::number(i * 7919) + ',';
    return bytes;
}

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

bool writeDigestFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file read from a disc whose reading fails after `good` of its bytes.
class FailingDiscFile : public QIODevice
{
public:
    FailingDiscFile(qint64 size, qint64 good)
        : m_size(size)
        , m_good(good)
    {
        open(ReadOnly | Unbuffered);
    }
    bool isSequential() const override { return true; }
    qint64 size() const override { return m_size; }
    qint64 bytesAvailable() const override { return m_size - m_read; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_read >= m_good)
            return -1;
        const qint64 count = std::min(maxSize, m_good - m_read);
        std::fill_n(data, count, 'x');
        m_read += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 m_size;
    qint64 m_good;
    qint64 m_read = 0;
};

} // namespace

// A regular file gives its size and the hash of its bytes, an empty one too; whatever
// else is at the name gives none: a link (to the very same file), a named pipe (which is
// never waited on: a writer comes at once, so a reader that waited would get its empty
// bytes), a device, a link to one, a folder, nothing.
TEST(FileDigestTest, OnlyARegularFileAtTheNameHasADigest)
{
    QTemporaryDir dir;
    const QByteArray bytes = digestBytes();
    const QString regular = dir.filePath(QStringLiteral("part.zip"));
    const QString empty = dir.filePath(QStringLiteral("empty.zip"));
    ASSERT_TRUE(writeDigestFile(regular, bytes));
    ASSERT_TRUE(writeDigestFile(empty, {}));
    const QString link = dir.filePath(QStringLiteral("link.zip"));
    const QString zeroLink = dir.filePath(QStringLiteral("zero.zip"));
    ASSERT_TRUE(QFile::link(regular, link));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zeroLink));
    const QString pipe = dir.filePath(QStringLiteral("pipe.zip"));
    const QByteArray nativePipe = QFile::encodeName(pipe);
    ASSERT_EQ(::mkfifo(nativePipe.constData(), 0600), 0);

    struct Case
    {
        QString path;
        bool valid;
        QByteArray bytes;
    };
    const Case cases[] = {
        {regular, true, bytes},
        {empty, true, {}},
        {link, false, {}},
        {pipe, false, {}},
        {QStringLiteral("/dev/zero"), false, {}},
        {zeroLink, false, {}},
        {dir.path(), false, {}},
        {dir.filePath(QStringLiteral("missing.zip")), false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        std::thread writer;
        if (c.path == pipe)
            writer = std::thread([&nativePipe] {
                if (const int fd = ::open(nativePipe.constData(), O_WRONLY | O_CLOEXEC); fd >= 0)
                    ::close(fd);
            });
        const FileDigest::Digest digest = FileDigest::of(c.path);
        if (writer.joinable()) {
            // A writer still waiting for a reader is let go.
            const int fd = ::open(nativePipe.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            writer.join();
            ::close(fd);
        }
        EXPECT_EQ(digest.valid(), c.valid);
        if (c.valid) {
            EXPECT_EQ(digest.size, c.bytes.size());
            EXPECT_EQ(digest.sha256, sha256(c.bytes));
        }
    }
}

// An open file is hashed from its start wherever it stands, as the file at its name is;
// a file read from a disc from where it is. A device that cannot be read, or whose
// reading fails before its end, gives no digest.
TEST(FileDigestTest, AnOpenDeviceIsHashedWhole)
{
    QTemporaryDir dir;
    const QByteArray bytes = digestBytes();
    const QString path = dir.filePath(QStringLiteral("part.zip"));
    ASSERT_TRUE(writeDigestFile(path, bytes));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(file.size()));
    const FileDigest::Digest ofFile = FileDigest::of(file);
    EXPECT_EQ(ofFile.size, bytes.size());
    EXPECT_EQ(ofFile.sha256, sha256(bytes));
    const FileDigest::Digest atName = FileDigest::of(path);
    EXPECT_EQ(atName.size, ofFile.size);
    EXPECT_EQ(atName.sha256, ofFile.sha256);

    QByteArray held = bytes;
    QBuffer buffer(&held);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    ASSERT_TRUE(buffer.seek(1000));
    EXPECT_EQ(FileDigest::of(buffer).sha256, sha256(bytes));

    FailingDiscFile whole(150000, 150000);
    const FileDigest::Digest ofDisc = FileDigest::of(whole);
    EXPECT_EQ(ofDisc.size, 150000);
    EXPECT_EQ(ofDisc.sha256, sha256(QByteArray(150000, 'x')));

    FailingDiscFile failing(150000, 70000);
    EXPECT_FALSE(FileDigest::of(failing).valid());
    QBuffer closed(&held);
    EXPECT_FALSE(FileDigest::of(closed).valid());
    QByteArray written;
    QBuffer writeOnly(&written);
    ASSERT_TRUE(writeOnly.open(QIODevice::WriteOnly));
    EXPECT_FALSE(FileDigest::of(writeOnly).valid());
}
