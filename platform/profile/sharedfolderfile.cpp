#include "platform/profile/sharedfolderfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using SharedFolderFile::Refusal;

// Another user than the program's own and root owns the folder, or its group or others
// may write it.
bool sharedFolderWritableByOthers(const struct stat &folder)
{
    const bool otherOwner = folder.st_uid != ::geteuid() && folder.st_uid != 0;
    return otherOwner || (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Whose files a folder may hold for the program to take: its user's own, and where only
// the folder's owner may write it, that owner's.
struct SharedFolderOwners
{
    bool shared = true;
    uid_t owner = ::geteuid();
    bool ownerAlone = false;

    explicit SharedFolderOwners(int folder)
    {
        struct stat st;
        if (folder < 0 || ::fstat(folder, &st) != 0)
            return;
        shared = sharedFolderWritableByOthers(st);
        owner = st.st_uid;
        ownerAlone = (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    }
    bool takes(uid_t file) const { return file == ::geteuid() || (ownerAlone && file == owner); }
};

// The folder that holds a file, opened one folder at a time from the root: a link whose
// folder others can write is never followed (another user may have put it there, or
// put it in place of a folder of the user's); a link in a folder only the user can
// write is the user's own.
class SharedFolderWalk
{
public:
    explicit SharedFolderWalk(const QString &path)
        : m_path(QDir::cleanPath(QFileInfo(path).absoluteFilePath()))
    {
        const QStringList names = m_path.split(u'/', Qt::SkipEmptyParts);
        m_fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        m_owners = SharedFolderOwners(m_fd);
        QString reached;
        for (qsizetype index = 0; m_fd >= 0 && index + 1 < names.size(); ++index) {
            reached += u'/' + names.at(index);
            m_inShared = m_owners.shared;
            const QByteArray name = QFile::encodeName(names.at(index));
            const int next = ::openat(m_fd, name.constData(),
                                      O_RDONLY | O_DIRECTORY | O_CLOEXEC | (m_inShared ? O_NOFOLLOW : 0));
            if (next < 0 && m_inShared && isLink(name))
                m_refused = {Refusal::Link, reached, true};
            ::close(m_fd);
            m_fd = next;
            m_owners = SharedFolderOwners(m_fd);
        }
        m_inShared = m_owners.shared;
        m_name = QFile::encodeName(names.isEmpty() ? QString() : names.last());
    }
    ~SharedFolderWalk()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SharedFolderWalk(const SharedFolderWalk &) = delete;
    SharedFolderWalk &operator=(const SharedFolderWalk &) = delete;

    // The folder, -1 when it could not be opened.
    int folder() const { return m_fd; }
    // The file's name in it.
    const char *name() const { return m_name.constData(); }
    // Whether others can write the file's folder: a link at the file's name is not followed.
    bool inShared() const { return m_inShared; }
    // A link met on the way.
    const Refusal &refused() const { return m_refused; }

    // Why the file as `st` shows it is not taken.
    Refusal judge(const struct stat &st) const
    {
        if (S_ISLNK(st.st_mode) && m_inShared)
            return {Refusal::Link, m_path};
        if (m_owners.shared && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            return {Refusal::NotRegular, m_path};
        if (m_owners.shared && !m_owners.takes(st.st_uid))
            return {Refusal::OtherOwner, m_path};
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
    bool isLink(const QByteArray &name) const
    {
        struct stat st;
        return ::fstatat(m_fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
    }

    QString m_path;
    QByteArray m_name;
    int m_fd = -1;
    SharedFolderOwners m_owners{-1};
    bool m_inShared = false;
    Refusal m_refused;
};

} // namespace

namespace SharedFolderFile {

bool othersCanWrite(const QString &folder)
{
    struct stat st;
    return ::stat(QFile::encodeName(folder).constData(), &st) == 0 && sharedFolderWritableByOthers(st);
}

Refusal refusal(const QString &path)
{
    return SharedFolderWalk(path).judgeName();
}

bool openForWriting(QFile &file, const QString &path, bool append, Refusal &refused)
{
    const SharedFolderWalk walk(path);
    refused = walk.refused();
    if (walk.folder() < 0)
        return false;
    // Never waiting: a named pipe without a reader is not opened at all, one with a
    // reader is looked at before anything is written into it.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (append ? O_APPEND : 0)
        | (walk.inShared() ? O_NOFOLLOW : 0);
    const int fd = ::openat(walk.folder(), walk.name(), flags, 0666);
    if (fd < 0) {
        // Whatever the system answered (ELOOP, ENXIO, or EACCES where protected links
        // and files apply), what is there is named.
        refused = walk.judgeName();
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
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

QString refusalText(const QString &what, const QString &path, const Refusal &refused)
{
    QString why;
    switch (refused.kind) {
    case Refusal::None:
        return {};
    case Refusal::Link:
        why = QStringLiteral(" is a symbolic link in a folder others can write; it was not followed.");
        break;
    case Refusal::NotRegular:
        why = QStringLiteral(" is not a regular file (a named pipe or device) in a folder others can write; "
                             "it was not opened.");
        break;
    case Refusal::OtherOwner:
        why = QStringLiteral(" belongs to another user and lies in a folder others can write; it was not opened.");
        break;
    }
    if (!refused.onTheWay)
        return what + u' ' + path + why;
    return what + u' ' + path + QStringLiteral(" was not opened: the folder ") + refused.path + why;
}

} // namespace SharedFolderFile
