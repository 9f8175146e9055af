#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

class QFileDevice;
class QIODevice;
struct evp_md_ctx_st;

namespace SharedFolderFile {
struct Identity;
}

// What tells a file the program wrote from another one put under its name: its size and
// the SHA-256 of its bytes.
namespace FileDigest {

struct Digest
{
    qint64 size = 0;
    QByteArray sha256; // empty when the file could not be read

    bool valid() const { return !sha256.isEmpty(); }
};

// The digest of bytes given as they come, piece by piece (as a writer puts them out): the
// same as of() gives for a file that holds them.
class Stream
{
public:
    Stream();
    ~Stream();
    Stream(Stream &&) noexcept;
    Stream &operator=(Stream &&) noexcept;

    void add(QByteArrayView bytes);
    // The digest of the bytes added since the start (or the last take()), which starts again.
    Digest take();

private:
    std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st *)> m_context;
    qint64 m_size = 0;
};

// The digest of the regular file at `path`, read without ever waiting and never through
// a link at its name (a named pipe, a device or a link gives no digest).
Digest of(const QString &path);
// The same, with which file was read: `read` is its identity (exists is false when none
// was opened).
Digest of(const QString &path, SharedFolderFile::Identity &read);
// The digest of the bytes of the open `device` (a file, or a file read from a disc), from
// its start whatever its position (a sequential one from where it is); its size is the
// count of bytes read. None when they cannot all be read.
Digest of(QIODevice &device);

// What proves, without reading them all again, that a file still holds the bytes whose
// digest was taken as they were written: the file's size and time of last change as its
// writer left them, and the digest of its bytes from `tail` on (an archive's directory and
// end records, which give every entry's CRC, sizes and place). A copy that kept the time
// holds the same bytes, and bears it too. With the digest of all its bytes, against which
// a reader that reads them all anyway checks them. As text: the size, the time
// (nanoseconds since 1970), the tail's offset, the tail's SHA-256 and the whole's, both in
// hexadecimal, joined by ':'.
struct Seal
{
    qint64 size = -1;
    qint64 modifiedNs = 0;
    qint64 tail = 0;
    QByteArray tailSha256;
    QByteArray sha256;

    bool valid() const
    {
        return size >= 0 && tail >= 0 && tail <= size && tailSha256.size() == 32 && sha256.size() == 32;
    }
    QString text() const;
    // An invalid seal for a text that is none.
    static Seal fromText(QStringView text);
    bool operator==(const Seal &) const = default;
};

// The seal of the open `file`, whose bytes had the digest `sha256`, and those from `tail`
// on `tailSha256`, as they were written: its size and time as it has them now (once the
// last byte is written). Invalid when they cannot be read.
Seal sealOf(const QFileDevice &file, qint64 tail, const QByteArray &tailSha256, const QByteArray &sha256);
// Whether the open `file` bears the seal: its size and time are the seal's, and its bytes
// from the seal's tail on (read now) have the seal's digest.
bool bears(const QFileDevice &file, const Seal &seal);
// The digest of the open regular `file` read whole, as of() gives it, with `seal` set to
// its seal for the bytes from `tail` on where its size and time did not change while it
// was read (else invalid; `tail` -1 asks for none).
Digest of(QFileDevice &file, qint64 tail, Seal &seal);

} // namespace FileDigest
