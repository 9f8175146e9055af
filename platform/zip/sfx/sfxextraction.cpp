#include "platform/zip/sfx/sfxextraction.h"

#include "platform/zip/zipextractpath.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

using namespace ZipFormat;

namespace {

constexpr qint64 Block = 1 << 20;

// The parts of an entry's path below the folder; empty when its name is refused.
QStringList safeParts(const QString &folder, const QString &name)
{
    const QString path = ZipExtractPath::destination(folder, name, true);
    if (path.isEmpty())
        return {};
    return path.mid(folder.size()).split(u'/', Qt::SkipEmptyParts);
}

// The permission bits an entry made on a Unix system carries, or the usual ones.
mode_t modeOf(const EntryRecord &record, bool directory)
{
    const mode_t stored = (record.versionMadeBy >> 8) == 3 ? mode_t(record.externalAttributes >> 16) & 0777 : 0;
    if (stored)
        return stored | S_IRUSR | S_IWUSR | (directory ? S_IXUSR : 0);
    return directory ? 0755 : 0644;
}

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

SfxExtraction::SfxExtraction(const QString &archive, const QString &targetFolder)
    : m_archive(archive)
    , m_target(QDir::cleanPath(QFileInfo(targetFolder).absoluteFilePath()))
{
}

SfxExtraction::~SfxExtraction()
{
    if (m_targetFd >= 0)
        ::close(m_targetFd);
}

bool SfxExtraction::fail(const QString &why)
{
    m_error = why;
    return false;
}

bool SfxExtraction::open()
{
    if (!m_archive.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read the archive"));
    if (!QDir().mkpath(m_target))
        return fail(QStringLiteral("cannot create the folder %1").arg(m_target));
    m_targetFd = ::open(QFile::encodeName(m_target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_targetFd < 0)
        return fail(QStringLiteral("cannot open the folder %1").arg(m_target));
    return true;
}

// Walks down the parent folders of the last part, creating them, and returns the
// innermost one open (or -1). A symbolic link or a file on the way stops the walk.
int SfxExtraction::openParent(const QStringList &parts)
{
    int fd = ::dup(m_targetFd);
    for (qsizetype i = 0; fd >= 0 && i + 1 < parts.size(); ++i) {
        const QByteArray part = QFile::encodeName(parts[i]);
        ::mkdirat(fd, part.constData(), 0755);
        const int next = ::openat(fd, part.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    return fd;
}

bool SfxExtraction::extract(const ZipDirectory::Entry &entry)
{
    const QStringList parts = safeParts(m_target, entry.name);
    if (parts.isEmpty())
        return fail(QStringLiteral("the name leads outside the folder; not extracted"));
    if (entry.record.flags & FlagEncrypted)
        return fail(QStringLiteral("encrypted entries cannot be extracted here"));
    const int parent = openParent(parts);
    if (parent < 0)
        return fail(QStringLiteral("its folder cannot be created, or is a link"));
    const QByteArray last = QFile::encodeName(parts.last());
    const bool directory = entry.name.endsWith(u'/');
    bool ok = true;
    if (directory) {
        ::mkdirat(parent, last.constData(), modeOf(entry.record, true));
        const int fd = ::openat(parent, last.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ok = fd >= 0 || fail(QStringLiteral("the folder cannot be created, or is a link"));
        if (fd >= 0)
            ::close(fd);
    } else {
        ok = writeFile(parent, last, entry);
    }
    ::close(parent);
    return ok;
}

// Written under a name of its own beside the destination, which it replaces only when
// complete and sound: a damaged entry leaves a file already there as it was.
bool SfxExtraction::writeFile(int parent, const QByteArray &name, const ZipDirectory::Entry &entry)
{
    QByteArray partial;
    const int fd = ZipExtractPath::createBeside(parent, name, modeOf(entry.record, false), partial);
    if (fd < 0)
        return fail(QStringLiteral("the file cannot be created"));
    bool ok = writeData(fd, entry);
    const qint64 ms = entry.modified.toMSecsSinceEpoch();
    const timespec times[2] = {{ms / 1000, (ms % 1000) * 1000000}, {ms / 1000, (ms % 1000) * 1000000}};
    ::futimens(fd, times);
    ok = (::close(fd) == 0 || fail(QStringLiteral("cannot write the file"))) && ok;
    if (ok && ::renameat(parent, partial.constData(), parent, name.constData()) != 0)
        ok = fail(QStringLiteral("the file cannot take the place of what is there"));
    if (!ok)
        ::unlinkat(parent, partial.constData(), 0);
    return ok;
}

bool SfxExtraction::writeData(int fd, const ZipDirectory::Entry &entry)
{
    const EntryRecord &record = entry.record;
    if (record.method != MethodStored && record.method != MethodDeflated)
        return fail(QStringLiteral("compression method %1 is not supported").arg(record.method));
    if (!m_archive.seek(qint64(record.localHeaderOffset)))
        return fail(QStringLiteral("the archive is damaged"));
    Reader header(m_archive.read(LocalHeaderSize));
    header.skip(26);
    const quint16 nameLength = header.u16();
    const quint16 extraLength = header.u16();
    if (!header.ok() || !m_archive.seek(qint64(record.localHeaderOffset) + LocalHeaderSize + nameLength + extraLength))
        return fail(QStringLiteral("the archive is damaged"));

    z_stream z{};
    if (record.method == MethodDeflated && inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return fail(QStringLiteral("out of memory"));
    QByteArray out(Block, Qt::Uninitialized);
    quint32 crc = 0;
    quint64 produced = 0;
    bool ok = true;
    bool ended = record.method == MethodStored || record.compressedSize == 0;
    for (quint64 left = record.compressedSize; ok && left > 0;) {
        QByteArray in = m_archive.read(qint64(std::min<quint64>(left, Block)));
        if (in.isEmpty()) {
            ok = fail(QStringLiteral("the archive is damaged"));
            break;
        }
        left -= quint64(in.size());
        if (record.method == MethodStored) {
            crc = quint32(crc32(crc, reinterpret_cast<const Bytef *>(in.constData()), uInt(in.size())));
            produced += quint64(in.size());
            ok = writeAll(fd, in.constData(), in.size()) || fail(QStringLiteral("cannot write the file"));
            continue;
        }
        z.next_in = reinterpret_cast<Bytef *>(in.data());
        z.avail_in = uInt(in.size());
        // Until the input is used up and inflate has nothing more to give for it.
        do {
            z.next_out = reinterpret_cast<Bytef *>(out.data());
            z.avail_out = uInt(out.size());
            const int status = inflate(&z, Z_NO_FLUSH);
            if (status == Z_BUF_ERROR)
                break;
            if (status != Z_OK && status != Z_STREAM_END) {
                ok = fail(QStringLiteral("the data is damaged"));
                break;
            }
            ended = status == Z_STREAM_END;
            const qsizetype n = out.size() - qsizetype(z.avail_out);
            crc = quint32(crc32(crc, reinterpret_cast<const Bytef *>(out.constData()), uInt(n)));
            produced += quint64(n);
            if (produced > record.size) {
                ok = fail(QStringLiteral("the data is damaged (longer than recorded)"));
                break;
            }
            ok = writeAll(fd, out.constData(), n) || fail(QStringLiteral("cannot write the file"));
        } while (ok && !ended && (z.avail_in > 0 || z.avail_out == 0));
    }
    if (record.method == MethodDeflated)
        inflateEnd(&z);
    if (ok && (!ended || crc != record.crc || produced != record.size))
        ok = fail(QStringLiteral("the data is damaged (CRC error)"));
    return ok;
}
