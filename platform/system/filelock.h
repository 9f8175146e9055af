#pragma once

#include <QByteArray>
#include <QString>

// An exclusive advisory lock on a file (flock), held while the object lives, so that
// other processes can tell that the file is in use. The lock belongs to the file that was
// opened: its contents are therefore replaced through the locked descriptor, never by
// writing a new file in its place.
class FileLock
{
public:
    // A file the lock creates is made first under its name followed by this, then linked
    // to its name.
    static constexpr char TemporarySuffix[] = ".XXXXXX";

    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Opens the file (creating it when `create`) and locks it without waiting, never
    // through a link at its name. False when it is missing or cannot be opened, when it is
    // no regular file (errno EINVAL: a named pipe or a device is never waited on), when
    // another holder has locked it, or when it was removed or replaced while the lock was
    // being taken.
    bool tryLock(const QString &path, bool create);
    bool locked() const { return m_fd >= 0; }
    // Why the last tryLock failed: the system's error, EWOULDBLOCK when another holder
    // has the lock.
    int error() const { return m_error; }
    // True when another holder has the file locked now; looking never waits.
    static bool heldElsewhere(const QString &path);
    // The locked file's contents, read through the locked descriptor: what was locked,
    // whatever has its name by now. Empty when no lock is held or they cannot be read.
    QByteArray contents() const;
    // Removes the locked file from its folder, only while its name there still leads to
    // it: never another file put in its place (false, errno ESTALE), nor through a link
    // on the way in a folder others can write. The lock stays held until unlock().
    bool removeFile() const;
    // Replaces the locked file's contents; true once they are on the disk. Room for longer
    // contents is taken first: on a full disk the old contents stay as they were (errno
    // tells why).
    bool replaceContents(const QByteArray &bytes);
    // Releases the lock.
    void unlock();

private:
    // The locked file's path, as given to tryLock().
    QString m_path;
    int m_fd = -1;
    int m_error = 0;
};
