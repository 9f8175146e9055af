#include "platform/zip/zipfolderwalk.h"

#include "platform/zip/zipextractpath.h"

#include <QList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// The most folders of a path kept open (every worker keeps its own).
constexpr size_t MaxOpen = 32;

// The folder `name` inside `parent`, made when missing (`made` tells), never through a link.
int openBelow(int parent, const QByteArray &name, ZipFolderWalk::Outcome &outcome, bool &made)
{
    int fd = ::openat(parent, name.constData(), FolderFlags | O_NOFOLLOW);
    made = false;
    if (fd < 0 && errno == ENOENT) {
        made = ::mkdirat(parent, name.constData(), 0777) == 0;
        if (made || errno == EEXIST)
            fd = ::openat(parent, name.constData(), FolderFlags | O_NOFOLLOW);
    }
    if (fd >= 0) {
        outcome = ZipFolderWalk::Opened;
        return fd;
    }
    const int error = errno; // why the folder could not be had, for the caller
    struct stat st;
    const bool link = ::fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
    outcome = link ? ZipFolderWalk::ThroughLink : ZipFolderWalk::Failed;
    errno = error;
    return -1;
}

} // namespace

ZipFolderWalk::ZipFolderWalk(const QByteArray &root)
    : m_root(root.endsWith('/') ? root.chopped(1) : root)
{
    m_open.emplace_back(QByteArray(), ::open(root.constData(), FolderFlags));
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
    outcome = Failed;
    if (m_open.empty() || m_open.front().second < 0)
        return -1;
    if (!inside(path)) {
        // Elsewhere by the program's own choice: taken as it is.
        if (m_elsewhere >= 0)
            ::close(m_elsewhere);
        m_elsewhere = ZipExtractPath::makeFolders(path) ? ::open(path.constData(), FolderFlags) : -1;
        outcome = m_elsewhere >= 0 ? Opened : Failed;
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
        const int fd = openBelow(m_open.back().second, part, outcome, made);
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
