#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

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

} // namespace FileDigest
