#include "platform/profile/sharedfolderfile.h"

#include "platform/profile/modetext.h"
#include "platform/profile/regularfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SharedFolderFile {

namespace {

// Whether a file or folder of the owner `user` is the program's user's own, or root's.
bool usersOrRoots(uid_t user)
{
    return user == ::geteuid() || user == 0;
}

// The mode a folder of the program's (its own folders, a backup's destination) is made
// with: written by the user alone whatever the umask (which may take more away); a folder
// the user names to restore into as the umask allows, as any program's.
constexpr mode_t UsersOwnFolderMode = 0777 & ~mode_t(S_IWGRP | S_IWOTH);
constexpr mode_t AnyFolderMode = 0777;

// The mode of every file the door makes new (configurations, templates, logs, journals,
// archives and their working files): written by the user alone whatever the umask, read
// by whom the umask lets read it.
constexpr mode_t UsersOwnFileMode = 0666 & ~mode_t(S_IWGRP | S_IWOTH);

// The user's name as the account databases have him, his number otherwise.
QString userName(uid_t user)
{
    char buffer[4096];
    struct passwd account;
    struct passwd *found = nullptr;
    if (::getpwuid_r(user, &account, buffer, sizeof buffer, &found) == 0 && found)
        return QFile::decodeName(account.pw_name);
    return QString::number(user);
}

// The group's name as the account databases have it, its number otherwise.
QString groupName(gid_t group)
{
    std::vector<char> buffer(65536);
    struct group entry;
    struct group *found = nullptr;
    if (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QFile::decodeName(entry.gr_name);
    return QString::number(group);
}

// The user `owner` named in parentheses after a space; empty when he is not known.
QString ownerNamed(qint64 owner)
{
    return owner < 0 ? QString() : QStringLiteral(" (") + userName(uid_t(owner)) + u')';
}

// Whom the access ACL of a folder or file lets write `what` ("in it", "it"), in parentheses
// after a space, where an ACL is why others may write it; empty otherwise.
QString aclWriters(const RegularFile::Writers &writers, const QString &what)
{
    QString whom;
    if (writers.kind == RegularFile::Writers::AclUser)
        whom = QStringLiteral("the user ") + userName(uid_t(writers.id));
    else if (writers.kind == RegularFile::Writers::AclGroup)
        whom = QStringLiteral("the group ") + groupName(gid_t(writers.id));
    else
        return {};
    return QStringLiteral(" (its access control list lets ") + whom + QStringLiteral(" write ") + what + u')';
}

} // namespace

// Whose a folder is, and whose files it may hold for the program to open or write: its
// user's own, and where only the folder's owner may write it, that owner's. (What the
// program runs or acts on asks more: see FolderWalk::distrust().)
struct SharedFolderOwners
{
    // Who besides the user may write it: none where it is not shared.
    RegularFile::Writers writers{RegularFile::Writers::OwnerOrMode};
    uid_t owner = ::geteuid();
    bool ownerAlone = false;
    bool sticky = false;

    explicit SharedFolderOwners(int folder)
    {
        struct stat st;
        if (folder < 0 || ::fstat(folder, &st) != 0)
            return;
        writers = RegularFile::othersCanWrite(folder);
        owner = st.st_uid;
        ownerAlone = (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
        sticky = (st.st_mode & S_ISVTX) != 0;
    }
    bool takes(uid_t file) const { return file == ::geteuid() || (ownerAlone && file == owner); }
};


// The folder that holds a file, opened one folder at a time from the root, never by a
// path the system resolves: each link met is read and what it leads to opened the same
// way. A link in a folder others can write is followed only when it is the user's own or
// root's, as the system's protected links are: another user may have put it there, or put
// it in place of a folder of the user's. A link in a folder only the user can write is the
// user's own. Where asked, a folder missing on the way is made, in the folder above it.
class FolderWalk
{
public:
    // Whether the walk opens the folder that holds the path, or the folder at the path.
    enum Opens { Holder, Itself };
    // Whether a folder missing on the way is made: not at all, only in a chain of the
    // user's own (or root's) folders, in any folder but another user's in a folder others
    // can write (and below it), or in any folder.
    enum Makes { OpensOnly, MakesInUsersOwn, MakesInDestination, MakesAnywhere };
    // Whether a folder held (see Folder(path, within)) on the way is reached through its
    // descriptor, or every folder by its name from the root.
    enum Reaches { ThroughHeld, ByNames };

    explicit FolderWalk(const QString &path, Opens opens = Holder, Makes makes = OpensOnly,
                        Reaches reaches = ThroughHeld)
        : m_path(QDir::cleanPath(QFileInfo(path).absoluteFilePath()))
        , m_makes(makes)
    {
        QStringList names = m_path.split(u'/', Qt::SkipEmptyParts);
        if (opens == Holder)
            m_name = QFile::encodeName(names.isEmpty() ? QString() : names.takeLast());
        openFolders(names, reaches);
    }
    // The folder `name` in the folder `parent` walked to, opened there, never through a link.
    FolderWalk(const FolderWalk &parent, const QByteArray &name)
        : m_path(parent.m_path + u'/' + QFile::decodeName(name))
        , m_makes(OpensOnly)
        , m_fd(RegularFile::openFolderIn(parent.m_fd, name.constData()))
        , m_error(m_fd < 0 ? errno : 0)
        , m_owners(m_fd)
        , m_inShared(m_owners.writers)
        , m_othersFolder(parent.m_othersFolder)
        , m_othersInShared(parent.m_othersInShared)
    {
        if (m_fd >= 0 && !usersOrRoots(m_owners.owner)) {
            const Refusal others{Refusal::OthersFolder, m_path, true, qint64(m_owners.owner)};
            if (m_othersFolder.path.isEmpty())
                m_othersFolder = others;
            if (m_othersInShared.path.isEmpty() && parent.m_inShared)
                m_othersInShared = {Refusal::OthersFolderInShared, m_path, true, others.owner, parent.m_inShared};
        }
    }
    ~FolderWalk()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderWalk(const FolderWalk &) = delete;
    FolderWalk &operator=(const FolderWalk &) = delete;

    // The folder, -1 when it could not be opened.
    int folder() const { return m_fd; }
    // The file's name in it.
    const char *name() const { return m_name.constData(); }
    // Whether others can write the file's folder: a link at the file's name is not followed.
    bool inShared() const { return bool(m_inShared); }
    // A link met on the way.
    const Refusal &refused() const { return m_refused; }
    // A link on the way, or another user's folder there: nothing in it is the user's to use.
    Refusal refusedChain() const
    {
        if (m_refused.refused() || m_othersFolder.path.isEmpty())
            return m_refused;
        return m_othersFolder;
    }
    // A link on the way, or another user's folder there in a folder others can write: no
    // place for a backup's archive.
    Refusal refusedDestination() const
    {
        if (m_refused.refused() || m_othersInShared.path.isEmpty())
            return m_refused;
        return m_othersInShared;
    }
    // The file's path.
    const QString &path() const { return m_path; }
    // The system's reason when a folder on the way could not be opened.
    int error() const { return m_error; }

    // Why the file as `st` shows it is not taken.
    Refusal judge(const struct stat &st) const
    {
        if (S_ISLNK(st.st_mode) && m_inShared)
            return {Refusal::Link, m_path, false, usersOrRoots(st.st_uid) ? -1 : qint64(st.st_uid), m_inShared};
        if (m_owners.writers && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            return {Refusal::NotRegular, m_path, false, -1, m_owners.writers};
        if (m_owners.writers && !m_owners.takes(st.st_uid))
            return {Refusal::OtherOwner, m_path, false, qint64(st.st_uid), m_owners.writers};
        return {};
    }
    // Why the file as `st` shows it (opened at `file` to be looked at) is not trusted to be
    // run or acted on: another user's folder on the way is his whatever its mode, and only
    // the user's own (or root's) file is trusted.
    Refusal distrust(const struct stat &st, int file) const
    {
        if (const Refusal refused = refusedChain(); refused.refused())
            return refused;
        if (const Refusal refused = judge(st); refused.refused())
            return refused;
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            return {Refusal::NotRegular, m_path};
        if (!usersOrRoots(st.st_uid) && !S_ISLNK(st.st_mode))
            return {Refusal::OtherOwner, m_path, false, qint64(st.st_uid)};
        if (S_ISREG(st.st_mode)) {
            if (const RegularFile::Writers writers = RegularFile::othersCanWrite(file))
                return {Refusal::WritableByOthers, m_path, false, -1, writers};
        }
        if (m_owners.writers && !m_owners.sticky)
            return {Refusal::OpenFolder, m_path, false, -1, m_owners.writers};
        return {};
    }
    // Why what is at the file's name now is not taken; none when nothing is there.
    Refusal judgeName() const
    {
        struct stat st;
        if (m_fd < 0 || ::fstatat(m_fd, name(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return m_refused;
        return judge(st);
    }

private:
    // As many links as the system follows on one path.
    static constexpr int MostLinks = 40;

    // Opens the folders named, from the root, or from the deepest folder held on the way.
    void openFolders(QStringList names, Reaches reaches)
    {
        QString reached;
        if (reaches == ByNames || !startAtHeld(names, reached))
            m_fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        m_owners = SharedFolderOwners(m_fd);
        int links = 0;
        bool made = false;
        // How many of the names ahead a link's target gave: never made, as a link to
        // nothing is no folder to make.
        qsizetype linked = 0;
        while (m_fd >= 0 && !names.isEmpty()) {
            const QString next = names.takeFirst();
            const bool fromLink = linked > 0;
            linked = qMax<qsizetype>(linked - 1, 0);
            const QString above = reached;
            reached = QDir::cleanPath(reached + u'/' + next);
            m_inShared = m_owners.writers;
            const QByteArray name = QFile::encodeName(next);
            RegularFile::NotAFolder found;
            const int opened = RegularFile::openFolderIn(m_fd, name.constData(), !names.isEmpty(), &found);
            m_error = opened < 0 ? errno : 0;
            const bool mayMake = !fromLink
                && (m_makes == MakesAnywhere || (m_makes == MakesInUsersOwn && m_othersFolder.path.isEmpty())
                    || (m_makes == MakesInDestination && m_othersInShared.path.isEmpty()));
            if (opened < 0 && m_error == ENOENT && mayMake && !made) {
                // Made where nothing has the name; opened as any other, once: a link put
                // in its place meanwhile is judged as a link.
                made = true;
                const mode_t mode = m_makes == MakesAnywhere ? AnyFolderMode : UsersOwnFolderMode;
                if (::mkdirat(m_fd, name.constData(), mode) == 0 || errno == EEXIST) {
                    names.prepend(next);
                    reached = above;
                    continue;
                }
                m_error = errno;
            }
            made = false;
            if (opened < 0 && m_error == ELOOP) {
                if (const QString target = linkTarget(found); !target.isNull() && ++links <= MostLinks) {
                    // Followed here, one folder at a time as the rest.
                    if (target.startsWith(u'/')) {
                        ::close(m_fd);
                        m_fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                        m_owners = SharedFolderOwners(m_fd);
                        reached.clear();
                    } else {
                        reached = above;
                    }
                    const QStringList leadsTo = target.split(u'/', Qt::SkipEmptyParts);
                    names = leadsTo + names;
                    linked += leadsTo.size();
                    continue;
                }
                if (m_inShared)
                    m_refused = {Refusal::Link, reached, true,
                                 usersOrRoots(found.status.st_uid) ? -1 : qint64(found.status.st_uid), m_inShared};
            }
            ::close(m_fd);
            m_fd = opened;
            m_owners = SharedFolderOwners(m_fd);
            if (m_fd >= 0 && !usersOrRoots(m_owners.owner)) {
                const Refusal others{Refusal::OthersFolder, reached, true, qint64(m_owners.owner)};
                if (m_othersFolder.path.isEmpty())
                    m_othersFolder = others;
                if (m_othersInShared.path.isEmpty() && m_inShared)
                    m_othersInShared = {Refusal::OthersFolderInShared, reached, true, others.owner, m_inShared};
            }
        }
        m_inShared = m_owners.writers;
    }

    // Takes a descriptor of the deepest folder held whose path `names` begin with, and
    // leaves in `names` those below it; false when none is held on the way.
    bool startAtHeld(QStringList &names, QString &reached);

    // What the link found leads to, when it may be followed: in a folder others can write,
    // only the user's own or root's; null otherwise.
    QString linkTarget(const RegularFile::NotAFolder &found) const
    {
        if (found.linkTarget.empty() || (m_inShared && !usersOrRoots(found.status.st_uid)))
            return {};
        return QFile::decodeName(QByteArray::fromStdString(found.linkTarget));
    }

    QString m_path;
    QByteArray m_name;
    Makes m_makes = OpensOnly;
    int m_fd = -1;
    int m_error = 0;
    SharedFolderOwners m_owners{-1};
    // Who besides the user may write the folder the walk is in (the file's, once walked):
    // nobody where only the user can.
    RegularFile::Writers m_inShared;
    Refusal m_refused;
    // The first folder on the way (the folder opened included) that is neither the user's
    // nor root's, as the folder it was reached as; none when there was none.
    Refusal m_othersFolder;
    // The first such folder that lies in a folder others can write.
    Refusal m_othersInShared;
};

namespace {

// The folders held open (see Folder(path, within)), each by its path as given, with the
// walk that opened it.
struct HeldFolders
{
    std::mutex mutex;
    std::vector<std::pair<QString, const FolderWalk *>> folders;
};

// Never destroyed: a folder held in a global (a run's destination) lets go of it as the
// program ends, after the statics made before it are gone.
HeldFolders &heldFolders()
{
    static HeldFolders *const held = new HeldFolders;
    return *held;
}

} // namespace

bool FolderWalk::startAtHeld(QStringList &names, QString &reached)
{
    const QString path = u'/' + names.join(u'/');
    HeldFolders &held = heldFolders();
    const std::lock_guard lock(held.mutex);
    const std::pair<QString, const FolderWalk *> *deepest = nullptr;
    for (const auto &folder : held.folders) {
        const QString &at = folder.first;
        const bool onTheWay = path == at || (path.startsWith(at) && (at == u"/" || path.at(at.size()) == u'/'));
        if (onTheWay && (!deepest || at.size() > deepest->first.size()))
            deepest = &folder;
    }
    if (!deepest)
        return false;
    m_fd = ::fcntl(deepest->second->m_fd, F_DUPFD_CLOEXEC, 0);
    if (m_fd < 0)
        return false;
    m_othersFolder = deepest->second->m_othersFolder;
    m_othersInShared = deepest->second->m_othersInShared;
    reached = deepest->first == u"/" ? QString() : deepest->first;
    names = names.mid(deepest->first.split(u'/', Qt::SkipEmptyParts).size());
    return true;
}

RegularFile::Writers othersCanWrite(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return {};
    const RegularFile::Writers writers = RegularFile::othersCanWrite(fd);
    ::close(fd);
    return writers;
}

Refusal refusal(const QString &path)
{
    return FolderWalk(path).judgeName();
}

namespace {

// What has a name in a folder, held by one descriptor that opens nothing: what is judged of
// it is what one look saw. `fd` is -1 when nothing has the name.
struct NameLooked
{
    NameLooked(int folder, const char *name)
        : fd(::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC))
    {
        if (fd >= 0 && ::fstat(fd, &status) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~NameLooked()
    {
        if (fd >= 0)
            ::close(fd);
    }
    NameLooked(const NameLooked &) = delete;
    NameLooked &operator=(const NameLooked &) = delete;

    int fd;
    struct stat status = {};
};

// Why the file at `path` is not trusted, after `links` links were followed to it.
Refusal untrustedAfter(const QString &path, int links)
{
    const FolderWalk walk(path);
    if (walk.refusedChain().refused() || walk.folder() < 0)
        return walk.refusedChain();
    const NameLooked file(walk.folder(), walk.name());
    if (file.fd < 0)
        return {};
    if (const Refusal refused = walk.distrust(file.status, file.fd); refused.refused() || !S_ISLNK(file.status.st_mode))
        return refused;
    // A link where only the user can write is the user's own: what it leads to is judged
    // the same way, its folders included.
    QByteArray target(PATH_MAX, '\0');
    const ssize_t size = ::readlinkat(file.fd, "", target.data(), target.size());
    if (size <= 0 || size >= target.size() || links >= 40)
        return {Refusal::NotRegular, walk.path()};
    target.truncate(size);
    const QString leadsTo = QFile::decodeName(target);
    return untrustedAfter(leadsTo.startsWith(u'/') ? leadsTo : QFileInfo(walk.path()).path() + u'/' + leadsTo, links + 1);
}

} // namespace

Refusal ownFolderRefusal(const QString &folder)
{
    return FolderWalk(folder, FolderWalk::Itself).refusedChain();
}

Refusal destinationRefusal(const QString &folder)
{
    return FolderWalk(folder, FolderWalk::Itself).refusedDestination();
}

Refusal untrusted(const QString &path)
{
    Refusal refused = untrustedAfter(path, 0);
    // Named as asked for: the file a link leads to is judged under the link's name.
    if (refused.refused() && !refused.onTheWay)
        refused.path = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return refused;
}

namespace {

FolderWalk::Makes makesWithin(Within within)
{
    return within == Within::UsersOwn      ? FolderWalk::MakesInUsersOwn
           : within == Within::Destination ? FolderWalk::MakesInDestination
                                           : FolderWalk::MakesAnywhere;
}

// Why a folder walked to and made `within` is not to be used.
Refusal refusedWithin(const FolderWalk &walk, Within within)
{
    return within == Within::UsersOwn      ? walk.refusedChain()
           : within == Within::Destination ? walk.refusedDestination()
                                           : walk.refused();
}

} // namespace

bool makeFolder(const QString &path, Refusal &refused, Within within)
{
    const FolderWalk walk(path, FolderWalk::Itself, makesWithin(within));
    refused = refusedWithin(walk, within);
    if (refused.refused()) {
        errno = ELOOP;
        return false;
    }
    if (walk.folder() < 0) {
        errno = walk.error() != 0 ? walk.error() : ENOENT;
        return false;
    }
    return true;
}

bool openForWriting(QFile &file, const QString &path, bool append, Refusal &refused)
{
    const FolderWalk walk(path);
    refused = walk.refusedChain();
    if (walk.folder() < 0 || refused.refused())
        return false;
    // Never waiting: a named pipe without a reader is not opened at all, one with a
    // reader is looked at before anything is written into it.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (append ? O_APPEND : 0)
        | (walk.inShared() ? O_NOFOLLOW : 0);
    const int fd = ::openat(walk.folder(), walk.name(), flags, UsersOwnFileMode);
    if (fd < 0) {
        // Whatever the system answered (ELOOP, ENXIO, or EACCES where protected links
        // and files apply), what is there is named; its answer stays in errno.
        const int error = errno;
        refused = walk.judgeName();
        errno = error;
        return false;
    }
    struct stat st;
    refused = ::fstat(fd, &st) == 0 ? walk.judge(st) : Refusal{Refusal::NotRegular, path};
    // Emptied only once it is known to be the user's own.
    if (refused.refused() || (!append && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0)
        || ::fcntl(fd, F_SETFL, flags & O_APPEND) != 0) {
        ::close(fd);
        return false;
    }
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::NotOpen);
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool openForReading(QFile &file, const QString &path)
{
    const int fd = RegularFile::openForReading(QFile::encodeName(path).constData());
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool openOwnForReading(QFile &file, const QString &path, Refusal &refused)
{
    const FolderWalk walk(path);
    refused = walk.refusedChain();
    if (walk.folder() < 0 || refused.refused())
        return false;
    // Written through the same opening when it is cleared; read only when it cannot be.
    const int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (walk.inShared() ? O_NOFOLLOW : 0);
    int fd = ::openat(walk.folder(), walk.name(), O_RDWR | flags);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = ::openat(walk.folder(), walk.name(), O_RDONLY | flags);
    if (fd < 0) {
        refused = walk.judgeName();
        return false;
    }
    struct stat st;
    // A named pipe or device where only the user can write is no log either.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    refused = regular ? walk.judge(st) : Refusal{walk.inShared() ? Refusal::NotRegular : Refusal::None, walk.path()};
    const QIODevice::OpenMode mode = (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDWR ? QIODevice::ReadWrite : QIODevice::ReadOnly;
    if (!regular || refused.refused() || ::fcntl(fd, F_SETFL, 0) != 0 || !file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool empty(QFile &file)
{
    return file.isOpen() && file.isWritable() && ::ftruncate(file.handle(), 0) == 0;
}

namespace {

// Gives `from` the name `to` in the folder only when no file has that name: in one step
// where the file system can, else by a second name and the removal of the first, which
// fails likewise when `to` exists; where neither can be had (FAT, some shares), the name
// is looked at just before.
bool renameWithoutReplacing(int folder, const char *from, const char *to)
{
    if (::renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    if (::linkat(folder, from, folder, to, 0) != 0) {
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
            return false;
        struct stat st;
        if (::fstatat(folder, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            errno = EEXIST;
            return false;
        }
        return ::renameat(folder, from, folder, to) == 0;
    }
    if (::unlinkat(folder, from, 0) != 0) {
        const int error = errno;
        ::unlinkat(folder, to, 0);
        errno = error;
        return false;
    }
    return true;
}

// The folder a path lies in, and its name there.
struct PathInFolder
{
    QString folder;
    QString name;

    explicit PathInFolder(const QString &path)
    {
        const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        const qsizetype slash = clean.lastIndexOf(u'/');
        folder = slash <= 0 ? QStringLiteral("/") : clean.left(slash);
        name = clean.mid(slash + 1);
    }
};

} // namespace

bool remove(const QString &path)
{
    const PathInFolder file(path);
    return Folder(file.folder).removeFile(file.name);
}

bool rename(const QString &from, const QString &to, Replacing replacing)
{
    const PathInFolder file(from);
    const PathInFolder target(to);
    if (target.folder != file.folder) {
        errno = EXDEV;
        return false;
    }
    return Folder(file.folder).renameFile(file.name, target.name, replacing);
}

Folder::Folder(const QString &path)
    : m_walk(std::make_unique<FolderWalk>(path, FolderWalk::Itself))
    , m_error(m_walk->error())
{
}

Folder::Folder(const QString &path, Within within)
    : m_walk(std::make_unique<FolderWalk>(path, FolderWalk::Itself, makesWithin(within)))
    , m_error(m_walk->error())
    , m_refused(refusedWithin(*m_walk, within))
{
    hold();
}

Folder::Folder(std::unique_ptr<FolderWalk> walk)
    : m_walk(std::move(walk))
    , m_error(m_walk->error())
{
    hold();
}

void Folder::hold()
{
    if (!isOpen() || refused().refused() || m_held)
        return;
    HeldFolders &held = heldFolders();
    const std::lock_guard lock(held.mutex);
    held.folders.emplace_back(m_walk->path(), m_walk.get());
    m_held = true;
}

Folder::~Folder()
{
    if (!m_held)
        return;
    HeldFolders &held = heldFolders();
    const std::lock_guard lock(held.mutex);
    std::erase_if(held.folders, [this](const auto &folder) { return folder.second == m_walk.get(); });
}

int Folder::error() const
{
    if (refused().refused())
        return ELOOP;
    return isOpen() ? 0 : m_error != 0 ? m_error : ENOENT;
}

int Folder::duplicate() const
{
    return isOpen() && !refused().refused() ? ::fcntl(m_walk->folder(), F_DUPFD_CLOEXEC, 0) : -1;
}

bool Folder::atItsPath() const
{
    if (!isOpen())
        return false;
    struct stat opened;
    struct stat named;
    const FolderWalk again(m_walk->path(), FolderWalk::Itself, FolderWalk::OpensOnly, FolderWalk::ByNames);
    return again.folder() >= 0 && !again.refused().refused() && ::fstat(m_walk->folder(), &opened) == 0
        && ::fstat(again.folder(), &named) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

QString Folder::currentPath() const
{
    if (!isOpen())
        return {};
    QByteArray target(PATH_MAX, '\0');
    const QByteArray opened = "/proc/self/fd/" + QByteArray::number(m_walk->folder());
    const ssize_t size = ::readlink(opened.constData(), target.data(), target.size());
    if (size <= 0 || size >= target.size() || target.front() != '/')
        return {};
    target.truncate(size);
    // A folder removed since is nowhere; so is one whose disk was unmounted, which the
    // system names by its place on that disk alone ("/"): its path leads elsewhere.
    struct stat st;
    struct stat there;
    if (::fstat(m_walk->folder(), &st) != 0 || st.st_nlink == 0 || ::stat(target.constData(), &there) != 0 ||
        there.st_dev != st.st_dev || there.st_ino != st.st_ino)
        return {};
    return QFile::decodeName(target);
}

QString Folder::path() const
{
    return m_walk->path();
}

bool Folder::isOpen() const
{
    return m_walk->folder() >= 0;
}

const Refusal &Folder::refused() const
{
    return m_refused.refused() ? m_refused : m_walk->refused();
}

int Folder::folderFor(const QString &name) const
{
    if (refused().refused()) {
        errno = ELOOP;
        return -1;
    }
    if (m_walk->folder() < 0) {
        errno = m_error != 0 ? m_error : ENOENT;
        return -1;
    }
    if (name.isEmpty() || name.contains(u'/') || name == u"." || name == u"..") {
        errno = EINVAL;
        return -1;
    }
    return m_walk->folder();
}

int Folder::folderForOwn(const QString &name) const
{
    const int folder = folderFor(name);
    struct stat st;
    if (folder < 0 || ::fstatat(folder, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return -1;
    if (m_walk->inShared() && st.st_uid != ::geteuid()) {
        errno = EPERM;
        return -1;
    }
    return folder;
}

bool Folder::removeFile(const QString &name) const
{
    const int folder = folderForOwn(name);
    return folder >= 0 && ::unlinkat(folder, QFile::encodeName(name).constData(), 0) == 0;
}

bool Folder::renameFile(const QString &from, const QString &to, Replacing replacing) const
{
    const int folder = folderFor(to) < 0 ? -1 : folderForOwn(from);
    if (folder < 0)
        return false;
    const QByteArray file = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (replacing == Replacing::OnlyIfFree)
        return renameWithoutReplacing(folder, file.constData(), target.constData());
    return ::renameat(folder, file.constData(), folder, target.constData()) == 0;
}

Identity Folder::identity(const QString &name) const
{
    const int folder = folderFor(name);
    struct stat st;
    if (folder < 0 || ::fstatat(folder, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    return {true, quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), S_ISREG(st.st_mode)};
}

bool Folder::openForReading(QFile &file, const QString &name) const
{
    const int folder = folderFor(name);
    if (folder < 0)
        return false;
    const int fd = ::openat(folder, QFile::encodeName(name).constData(),
                            O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st = {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!regular)
        errno = EINVAL;
    // Read as any file once known to be a regular one.
    if (!regular || ::fcntl(fd, F_SETFL, 0) != 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    return true;
}

bool Folder::linkFile(const QString &from, const QString &to) const
{
    const int folder = folderFor(to) < 0 ? -1 : folderForOwn(from);
    return folder >= 0 &&
           ::linkat(folder, QFile::encodeName(from).constData(), folder, QFile::encodeName(to).constData(), 0) == 0;
}

bool Folder::createFile(QFile &file, const QString &name) const
{
    const int folder = folderFor(name);
    if (folder < 0)
        return false;
    const int fd = ::openat(folder, QFile::encodeName(name).constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, UsersOwnFileMode);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    return true;
}

Identity identity(const QFile &file)
{
    struct stat st;
    if (!file.isOpen() || ::fstat(file.handle(), &st) != 0)
        return {};
    return {true, quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), S_ISREG(st.st_mode)};
}

QStringList Folder::names(const QString &pattern, Listing listing) const
{
    QStringList found;
    // Read through a descriptor of its own: the folder's is never moved along.
    const int listed = isOpen() && !refused().refused()
        ? ::openat(m_walk->folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    DIR *const folder = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!folder) {
        if (listed >= 0)
            ::close(listed);
        return found;
    }
    const QByteArray wanted = QFile::encodeName(pattern);
    while (const dirent *entry = ::readdir(folder)) {
        if (::fnmatch(wanted.constData(), entry->d_name, 0) != 0 || ::strcmp(entry->d_name, ".") == 0
            || ::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat st;
        const bool isFolder = entry->d_type == DT_DIR
            || (entry->d_type == DT_UNKNOWN && ::fstatat(listed, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISDIR(st.st_mode));
        if (listing == Listing::WithFolders || !isFolder)
            found << QFile::decodeName(entry->d_name);
    }
    ::closedir(folder);
    return found;
}

QString refusalText(const QString &what, const QString &path, const Refusal &refused)
{
    QString why;
    // The folder others can write that the refusal is about, and an ACL that lets them.
    const QString sharedFolder = QStringLiteral("a folder others can write") + aclWriters(refused.writers, QStringLiteral("in it"));
    switch (refused.kind) {
    case Refusal::None:
        return {};
    case Refusal::Link:
        why = QStringLiteral(" is a symbolic link in ") + sharedFolder + QStringLiteral("; it was not followed.")
            + (refused.owner < 0 ? QString()
                                 : QStringLiteral(" The link belongs to another user%1.").arg(ownerNamed(refused.owner)));
        break;
    case Refusal::NotRegular:
        why = QStringLiteral(" is not a regular file (a named pipe or device) in ") + sharedFolder
            + QStringLiteral("; it was not opened.");
        break;
    case Refusal::OtherOwner:
        why = QStringLiteral(" belongs to another user") + ownerNamed(refused.owner) + QStringLiteral(" and lies in ")
            + sharedFolder + QStringLiteral("; it was not opened.");
        break;
    case Refusal::OthersFolder:
        why = QStringLiteral(" belongs to another user%1, whatever its mode; nothing in it is used.")
                  .arg(ownerNamed(refused.owner));
        break;
    case Refusal::OpenFolder:
        why = QStringLiteral(" lies in a folder others can write that lacks the sticky bit")
            + aclWriters(refused.writers, QStringLiteral("in it"))
            + QStringLiteral(", where anyone may put a file in its place; it was not used.");
        break;
    case Refusal::WritableByOthers: {
        const QString acl = aclWriters(refused.writers, QStringLiteral("it"));
        why = QStringLiteral(" may be written by others than you")
            + (acl.isEmpty() ? QStringLiteral(" (a group that is not yours alone, or everyone)") : acl)
            + QStringLiteral("; it was not used.");
        break;
    }
    case Refusal::OthersFolderInShared:
        why = QStringLiteral(" belongs to another user") + ownerNamed(refused.owner) + QStringLiteral(" and lies in ")
            + sharedFolder + QStringLiteral(", where he may have made it first; nothing is written in it.");
        break;
    }
    if (!refused.onTheWay || QDir::cleanPath(refused.path) == QDir::cleanPath(path))
        return what + u' ' + path + why;
    return what + u' ' + path + QStringLiteral(" was not opened: the folder ") + refused.path + why;
}

namespace {

// The folder's path and each folder above it, from the top down.
QStringList folderLevels(const QString &folder)
{
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QStringList levels;
    QString level;
    for (const QString &part : clean.split(u'/', Qt::SkipEmptyParts)) {
        level += u'/' + part;
        levels << level;
    }
    return levels;
}

enum class LevelKind { Missing, Link, NotFolder, Folder, Unknown };

LevelKind levelKind(const QString &level, struct stat &st)
{
    if (::lstat(QFile::encodeName(level).constData(), &st) != 0)
        return errno == ENOENT ? LevelKind::Missing : LevelKind::Unknown;
    if (S_ISLNK(st.st_mode))
        return LevelKind::Link;
    return S_ISDIR(st.st_mode) ? LevelKind::Folder : LevelKind::NotFolder;
}

// The first level, from the top, that is of the kind; empty when none is.
QString firstLevel(const QStringList &levels, LevelKind kind)
{
    for (const QString &level : levels) {
        struct stat st;
        const LevelKind found = levelKind(level, st);
        if (found == kind)
            return level;
        // Below a level that is missing or no folder, nothing else can be found.
        if (found == LevelKind::Missing || found == LevelKind::NotFolder)
            break;
    }
    return {};
}

// Why the user may not have the folder at the deepest level that is one: which access he
// lacks there, and whose it is when not his. Empty when no level is a folder.
QString deniedLevel(const QStringList &levels)
{
    for (auto level = levels.crbegin(); level != levels.crend(); ++level) {
        struct stat st;
        if (levelKind(*level, st) != LevelKind::Folder)
            continue;
        const QByteArray native = QFile::encodeName(*level);
        const QString lacking = ::access(native.constData(), X_OK) != 0   ? QStringLiteral("enter")
                                : ::access(native.constData(), W_OK) != 0 ? QStringLiteral("write in")
                                                                          : QStringLiteral("read");
        if (st.st_uid == ::geteuid())
            return QStringLiteral("you may not %1 ").arg(lacking) + *level
                + QStringLiteral(" (permission denied): choose a folder you may use, or change its permissions.");
        return QStringLiteral("you may not %1 ").arg(lacking) + *level + QStringLiteral(", which belongs to another user")
            + ownerNamed(st.st_uid)
            + QStringLiteral(" (permission denied): choose a folder of your own, or ask him for access.");
    }
    return {};
}

} // namespace

QString folderProblem(const QString &folder, int error)
{
    const QStringList levels = folderLevels(folder);
    switch (error) {
    case ENOTDIR:
    case EEXIST:
        if (const QString file = firstLevel(levels, LevelKind::NotFolder); !file.isEmpty())
            return file + QStringLiteral(" is a file, not a folder: move or rename that file, or choose another "
                                         "folder name.");
        break;
    case ELOOP:
        if (const QString link = firstLevel(levels, LevelKind::Link); !link.isEmpty())
            return link + QStringLiteral(" is a symbolic link, which is not followed there (another user could "
                                         "change where it leads): put a folder in its place, or choose a "
                                         "destination without links.");
        break;
    case ENOENT:
        if (const QString missing = firstLevel(levels, LevelKind::Missing); !missing.isEmpty())
            return missing + QStringLiteral(" does not exist (only the last folder of the path is made): create it, "
                                            "or check that its disk is mounted.");
        break;
    case EACCES:
    case EPERM:
        if (const QString denied = deniedLevel(levels); !denied.isEmpty())
            return denied;
        break;
    default:
        break;
    }
    return qt_error_string(error) + u'.';
}

QString fileProblem(const QString &file, int error)
{
    struct stat st;
    const QByteArray native = QFile::encodeName(file);
    if ((error == EACCES || error == EPERM) && ::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode)
        && ::access(native.constData(), W_OK) != 0) {
        const QString mode = ModeText::of(quint16(st.st_mode));
        if (st.st_uid == ::geteuid())
            return QStringLiteral("its permissions are %1, which do not let you write it: change them, or remove "
                                  "the file.").arg(mode);
        return QStringLiteral("it belongs to another user%1, and its permissions are %2: ask him or the system's "
                              "administrator to give it to you, or remove it.")
            .arg(ownerNamed(st.st_uid), mode);
    }
    return folderProblem(QFileInfo(file).absolutePath(), error);
}

namespace {

// The length of the tag a working name ends in: six letters and figures after a dot.
constexpr int WorkingTagLength = 6;

// Six letters and figures nobody can foresee, for the names of working files (as
// "name.XXXXXX", which a run's clean-up knows).
QByteArray unforeseeableTag()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray tag;
    for (int i = 0; i < WorkingTagLength; ++i)
        tag += letters[QRandomGenerator::system()->bounded(int(sizeof letters) - 1)];
    return tag;
}

// What a working name of the file named `name` begins with: the name, shortened where the
// tag would not fit after it in the longest name a folder takes (cut where a character
// begins, never inside one).
QByteArray workingNameFront(const QByteArray &name)
{
    qsizetype length = qMin(name.size(), qsizetype(NAME_MAX - 1 - WorkingTagLength));
    while (length > 0 && length < name.size() && (uchar(name.at(length)) & 0xC0) == 0x80)
        --length;
    return name.left(length);
}

} // namespace

QString workingNamePattern(const QString &name)
{
    return QFile::decodeName(workingNameFront(QFile::encodeName(name))) + u'.'
        + QString(WorkingTagLength, u'?');
}

SaveFile::SaveFile(const QString &target)
    : m_target(target)
{
}

SaveFile::~SaveFile()
{
    cancel();
}

bool SaveFile::open()
{
    Refusal refused;
    return open(refused);
}

bool SaveFile::open(Refusal &refused)
{
    cancel();
    m_replaced = false;
    m_inTheWay.clear();
    m_error.clear();
    m_errorNumber = 0;
    m_working.clear();
    m_folder = std::make_unique<FolderWalk>(m_target);
    refused = m_folder->refused();
    if (m_folder->folder() < 0 || refused.refused())
        return failed(refused.refused() ? 0 : errno);
    // Where only the user can write, a link at the name is the user's own: the file it
    // leads to is the one saved.
    if (const QFileInfo info(m_target); !m_folder->inShared() && info.isSymLink() && !info.canonicalFilePath().isEmpty()) {
        m_target = info.canonicalFilePath();
        m_folder = std::make_unique<FolderWalk>(m_target);
        refused = m_folder->refused();
        if (m_folder->folder() < 0 || refused.refused())
            return failed(refused.refused() ? 0 : errno);
    }
    m_name = m_folder->name();
    struct stat existing;
    const bool keepMode = ::fstatat(m_folder->folder(), m_name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(existing.st_mode) && existing.st_uid == ::geteuid();
    // A file the user may not write (marked read-only) is not replaced either.
    if (keepMode && ::faccessat(m_folder->folder(), m_name.constData(), W_OK, AT_EACCESS) != 0)
        return failed(errno);
    // Written without a name where the file system can: nobody can put anything in its
    // place, and a program ended meanwhile leaves nothing behind.
    int fd = ::openat(m_folder->folder(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, UsersOwnFileMode);
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return failed(errno);
    if (fd < 0) {
        fd = createWorkingName([this](const QByteArray &name) {
            return ::openat(m_folder->folder(), name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            UsersOwnFileMode);
        });
        if (fd < 0)
            return failed(errno);
    }
    if (keepMode)
        ::fchmod(fd, existing.st_mode & 07777);
    if (!m_file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        const int error = errno;
        ::close(fd);
        cancel();
        return failed(error);
    }
    return true;
}

int SaveFile::createWorkingName(const std::function<int(const QByteArray &)> &make)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray name = workingNameFront(m_name) + '.' + unforeseeableTag();
        const int made = make(name);
        if (made < 0 && errno == EEXIST)
            continue;
        if (made >= 0) {
            m_workingName = name;
            m_working = QFileInfo(m_target).absolutePath() + u'/' + QFile::decodeName(name);
        }
        return made;
    }
    errno = EEXIST;
    return -1;
}

bool SaveFile::nameWritten()
{
    if (!m_workingName.isEmpty())
        return true;
    if (!folderOpen())
        return false;
    const int fd = m_file.handle();
    const QByteArray opened = "/proc/self/fd/" + QByteArray::number(fd);
    return createWorkingName([&](const QByteArray &name) {
               if (::linkat(AT_FDCWD, opened.constData(), m_folder->folder(), name.constData(), AT_SYMLINK_FOLLOW) == 0)
                   return 0;
               // Without /proc, the system's own way (which asks for more rights).
               if (errno != ENOENT)
                   return -1;
               return ::linkat(fd, "", m_folder->folder(), name.constData(), AT_EMPTY_PATH);
           }) == 0;
}

bool SaveFile::failed(int error)
{
    if (error != 0) {
        m_error = qt_error_string(error);
        m_errorNumber = error;
    }
    return false;
}

bool SaveFile::folderOpen()
{
    if (!m_folder)
        m_folder = std::make_unique<FolderWalk>(m_target);
    return m_folder->folder() >= 0;
}

bool SaveFile::stillAtName() const
{
    struct stat named;
    if (!m_folder || ::fstatat(m_folder->folder(), m_workingName.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    // While open the file is its descriptor's; once closed, a new file may take its number
    // as soon as it is removed, but not the time of its last change.
    struct stat written;
    if (m_file.isOpen())
        return ::fstat(m_file.handle(), &written) == 0 && named.st_dev == written.st_dev
            && named.st_ino == written.st_ino;
    return quint64(named.st_dev) == m_closed.device && quint64(named.st_ino) == m_closed.inode
        && named.st_ctim.tv_sec == m_closed.changed.tv_sec && named.st_ctim.tv_nsec == m_closed.changed.tv_nsec;
}

bool SaveFile::finishWriting()
{
    if (!m_file.isOpen() || !m_file.flush() || ::fsync(m_file.handle()) != 0) {
        const int number = m_file.isOpen() ? errno : EBADF;
        const QString error = m_file.isOpen() && m_file.error() != QFileDevice::NoError ? m_file.errorString()
                                                                                        : qt_error_string(number);
        cancel();
        m_error = error;
        m_errorNumber = number;
        return false;
    }
    if (!nameWritten()) {
        const int error = errno;
        cancel();
        return failed(error);
    }
    return true;
}

bool SaveFile::close()
{
    struct stat written;
    if (!finishWriting() || ::fstat(m_file.handle(), &written) != 0) {
        cancel();
        return false;
    }
    m_closed = {quint64(written.st_dev), quint64(written.st_ino), written.st_ctim};
    m_file.close();
    m_folder.reset();
    return true;
}

void SaveFile::setTarget(const QString &fileName)
{
    m_target = QFileInfo(m_target).absolutePath() + u'/' + fileName;
    m_name = QFile::encodeName(fileName);
    if (m_folder)
        m_folder = std::make_unique<FolderWalk>(m_target);
}

bool SaveFile::commit()
{
    if (m_file.isOpen()) {
        if (!finishWriting())
            return false;
    } else if (m_workingName.isEmpty()) {
        return failed(EBADF);
    }
    if (!folderOpen()) {
        const int error = errno;
        cancel();
        return failed(error);
    }
    if (!stillAtName()) {
        m_replaced = true;
        cancel();
        return false;
    }
    // A link, or another user's file, at the name where others can write is not replaced.
    if (m_folder->judgeName().refused()) {
        m_inTheWay = m_target;
        cancel();
        return false;
    }
    const bool placed = m_replacing == Replacing::OnlyIfFree
                            ? renameWithoutReplacing(m_folder->folder(), m_workingName.constData(), m_name.constData())
                            : ::renameat(m_folder->folder(), m_workingName.constData(), m_folder->folder(),
                                         m_name.constData()) == 0;
    if (!placed) {
        const int error = errno;
        cancel();
        return failed(error);
    }
    m_file.close();
    m_workingName.clear();
    m_folder.reset();
    return true;
}

void SaveFile::cancel()
{
    if (!m_workingName.isEmpty() && folderOpen() && stillAtName())
        ::unlinkat(m_folder->folder(), m_workingName.constData(), 0);
    m_file.close();
    m_workingName.clear();
    m_folder.reset();
}

PrivateFolder::PrivateFolder(const QString &parent, const QString &prefix)
    : m_parent(std::make_unique<FolderWalk>(parent, FolderWalk::Itself))
{
    int error = m_parent->refused().refused() ? ELOOP : m_parent->error();
    for (int attempt = 0; error == 0 && attempt < 16; ++attempt) {
        const QByteArray name = QFile::encodeName(prefix) + '-' + unforeseeableTag();
        struct stat st;
        if (m_parent->folder() < 0 || ::mkdirat(m_parent->folder(), name.constData(), 0700) != 0) {
            error = m_parent->folder() < 0 ? ENOENT : errno;
            if (error == EEXIST)
                error = 0;
            continue;
        }
        if (::fstatat(m_parent->folder(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) {
            error = EEXIST;
            break;
        }
        // Held as made, opened in the folder above: another folder put at its name meanwhile
        // is not taken for it.
        auto made = std::make_unique<FolderWalk>(*m_parent, name);
        struct stat opened;
        if (made->folder() < 0 || ::fstat(made->folder(), &opened) != 0 || opened.st_dev != st.st_dev
            || opened.st_ino != st.st_ino) {
            error = EEXIST;
            break;
        }
        m_path = made->path();
        m_folder.reset(new Folder(std::move(made)));
        m_name = name;
        m_device = quint64(st.st_dev);
        m_inode = quint64(st.st_ino);
        return;
    }
    m_error = folderProblem(parent, error != 0 ? error : EEXIST);
}

PrivateFolder::~PrivateFolder()
{
    m_folder.reset();
    struct stat st;
    if (!isMade() || ::fstatat(m_parent->folder(), m_name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0
        || quint64(st.st_dev) != m_device || quint64(st.st_ino) != m_inode)
        return;
    ::unlinkat(m_parent->folder(), m_name.constData(), AT_REMOVEDIR);
}

QString copyFile(const QString &source, const QString &target)
{
    QFile original;
    if (!openForReading(original, source))
        return QStringLiteral("%1 cannot be read").arg(source);
    SaveFile copy(target);
    Refusal refused;
    if (!copy.open(refused))
        return refused.refused() ? refusalText(QStringLiteral("The file"), target, refused) : copy.errorString();
    if (copy.file().write(original.readAll()) < 0 || !copy.commit())
        return !copy.inTheWay().isEmpty() ? copy.inTheWay() + QStringLiteral(" is in the way") : copy.errorString();
    return {};
}

} // namespace SharedFolderFile
