#include "platform/zip/zipfolderwalk.h"

#include "platform/profile/regularfile.h"
#include "platform/profile/sharedfolderfile.h"

#include <QFile>
#include <QList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The most folders of a path kept open (every worker keeps its own).
constexpr size_t MaxOpen = 32;

// The folder `name` inside `parent`, made when missing and `make` is set (`made` tells),
// never through a link.
int openBelow(int parent, const QByteArray &name, bool make, ZipFolderWalk::Outcome &outcome, bool &made)
{
    int fd = RegularFile::openFolderIn(parent, name.constData());
    made = false;
    if (fd < 0 && errno == ENOENT && make) {
        made = ::mkdirat(parent, name.constData(), 0777) == 0;
        if (made || errno == EEXIST)
            fd = RegularFile::openFolderIn(parent, name.constData());
    }
    outcome = fd >= 0 ? ZipFolderWalk::Opened : errno == ELOOP ? ZipFolderWalk::ThroughLink : ZipFolderWalk::Failed;
    return fd;
}

} // namespace

ZipFolderWalk::ZipFolderWalk(const QByteArray &root, int rootFolder)
    : m_root(root.endsWith('/') ? root.chopped(1) : root)
{
    m_open.emplace_back(QByteArray(), rootFolder);
}

ZipFolderWalk::~ZipFolderWalk()
{
    closeFrom(0);
    if (m_elsewhere >= 0)
        ::close(m_elsewhere);
}

void ZipFolderWalk::closeFrom(size_t depth)
{
    while (m_open.size() > depth) {
        if (m_open.back().second >= 0)
            ::close(m_open.back().second);
        m_open.pop_back();
    }
}

bool ZipFolderWalk::inside(const QByteArray &path) const
{
    return path == m_root || (path.startsWith(m_root) && path.size() > m_root.size() && path[m_root.size()] == '/');
}

int ZipFolderWalk::open(const QByteArray &path, Outcome &outcome)
{
    return reach(path, outcome, true);
}

int ZipFolderWalk::reachExisting(const QByteArray &path, Outcome &outcome)
{
    return reach(path, outcome, false);
}

bool ZipFolderWalk::removeEmpty(const QByteArray &path)
{
    const qsizetype cut = path.lastIndexOf('/');
    if (!inside(path) || cut < m_root.size())
        return false;
    Outcome outcome = Failed;
    // Reaching the folder above closes the walk's folders below it, the one removed too.
    const int above = reach(path.left(cut), outcome, false);
    return above >= 0 && ::unlinkat(above, path.mid(cut + 1).constData(), AT_REMOVEDIR) == 0;
}

void ZipFolderWalk::removeEmptyRoot(int levels)
{
    if (m_open.empty() || m_open.front().second < 0)
        return;
    QByteArray path = m_root;
    int folder = ::fcntl(m_open.front().second, F_DUPFD_CLOEXEC, 0);
    for (int level = 0; level < levels && folder >= 0; ++level) {
        const qsizetype cut = path.lastIndexOf('/');
        if (cut < 0)
            break;
        const QByteArray name = path.mid(cut + 1);
        // The folder above, as the file system has it now (opened only to act in, so it need
        // not be readable).
        const int above = ::openat(folder, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat reached;
        struct stat named;
        const bool same = above >= 0 && ::fstat(folder, &reached) == 0
            && ::fstatat(above, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && reached.st_dev == named.st_dev
            && reached.st_ino == named.st_ino;
        ::close(folder);
        folder = above;
        if (!same || ::unlinkat(above, name.constData(), AT_REMOVEDIR) != 0)
            break;
        path.truncate(cut);
    }
    if (folder >= 0)
        ::close(folder);
}

int ZipFolderWalk::reach(const QByteArray &path, Outcome &outcome, bool make)
{
    outcome = Failed;
    if (m_open.empty() || m_open.front().second < 0)
        return -1;
    if (!inside(path)) {
        // Elsewhere by the program's own choice: made and opened through the door.
        if (m_elsewhere >= 0)
            ::close(m_elsewhere);
        m_elsewhere = -1;
        if (make) {
            const SharedFolderFile::Folder folder(QFile::decodeName(path), SharedFolderFile::Within::AnyFolder);
            m_elsewhere = folder.duplicate();
            errno = folder.error();
            outcome = m_elsewhere >= 0 ? Opened : folder.refused().refused() ? ThroughLink : Failed;
        } else {
            const SharedFolderFile::Folder folder(QFile::decodeName(path));
            m_elsewhere = folder.duplicate();
            errno = folder.error();
            outcome = m_elsewhere >= 0 ? Opened : Failed;
        }
        return m_elsewhere;
    }
    const QList<QByteArray> parts = path.mid(m_root.size()).split('/');
    // The folders the last path shares with this one, up to the deepest still open.
    size_t shared = 1;
    for (const QByteArray &part : parts) {
        if (part.isEmpty())
            continue;
        if (shared >= m_open.size() || m_open[shared].first != part)
            break;
        ++shared;
    }
    while (shared > 1 && m_open[shared - 1].second < 0)
        --shared;
    closeFrom(shared);
    size_t depth = 1;
    QByteArray reached = m_root;
    for (const QByteArray &part : parts) {
        if (part.isEmpty())
            continue;
        reached += '/' + part;
        if (depth++ < shared)
            continue;
        bool made = false;
        const int fd = openBelow(m_open.back().second, part, make, outcome, made);
        if (made)
            m_made.push_back(m_madePaths.keep(reached));
        if (fd < 0)
            return -1;
        // Deep down only the last folder stays open.
        if (m_open.size() > MaxOpen) {
            ::close(m_open.back().second);
            m_open.back().second = -1;
        }
        m_open.emplace_back(part, fd);
    }
    outcome = Opened;
    return m_open.back().second;
}
