/*
 * Lists a folder, and with recursion the folders below it, into a map keyed by native path. read()
 * queues the top folder, and its threads take folders from that queue, list them without the lock,
 * store the results and queue the folders found inside. folder() then looks a listing up and
 * release() drops it. Tasks carry pointers to elements of the map, so these must stay in place
 * while others are inserted.
 */
#include "platform/zip/zipfolderlisting.h"

#include "platform/profile/regularfile.h"
#include "platform/system/fileattributes.h"

#include <QFile>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// A name passes only when its bytes survive the way to text and back; otherwise the text could not
// lead back to the file.
bool decodes(const QByteArray &name)
{
    return QFile::encodeName(QFile::decodeName(name)) == name;
}

// The nanoseconds count forward even before 1970: -1 s and 500000000 ns give -1000 + 500 = -500.
qint64 msecsOf(const statx_timestamp &time)
{
    return qint64(time.tv_sec) * 1000 + qint64(time.tv_nsec) / 1000000;
}

} // namespace

ZipFolderListing::ZipFolderListing(int threads, bool recurse, const std::atomic_bool &abort)
    : m_threads(std::max(1, threads))
    , m_recurse(recurse)
    , m_abort(abort)
{
}

QByteArray ZipFolderListing::pathInside(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

ZipFolderListing::Entry ZipFolderListing::lookAt(int folder, const QByteArray &name, const QByteArray &path, bool followLinks)
{
    Entry entry;
    entry.nativeName = name;
    entry.name = QFile::decodeName(name);
    struct statx status;
    constexpr unsigned fields = STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_BTIME;
    // The name is looked up relative to the open folder; `path` serves only to get the attributes.
    // On failure just the two names are filled in.
    entry.looked = ::statx(folder, name.constData(), (followLinks ? 0 : AT_SYMLINK_NOFOLLOW) | AT_NO_AUTOMOUNT, fields, &status) == 0;
    if (!entry.looked)
        return entry;
    entry.mode = status.stx_mode;
    entry.size = qint64(status.stx_size);
    entry.modified = msecsOf(status.stx_mtime);
    entry.accessed = msecsOf(status.stx_atime);
    // Not every file system keeps the time a file was made.
    entry.created = (status.stx_mask & STATX_BTIME) ? msecsOf(status.stx_btime) : 0;
    // Device and inode, the same pair that read() makes for the top folder, so that the two can be
    // compared.
    entry.key = {quint64(makedev(status.stx_dev_major, status.stx_dev_minor)), quint64(status.stx_ino)};
    if (S_ISDIR(status.stx_mode)) {
        entry.sortsAsFolder = true;
    } else if (S_ISLNK(status.stx_mode)) {
        struct stat target;
        // A link to a folder sorts among the folders but keeps the mode of a link. Where the
        // target is missing, it sorts as a file.
        entry.sortsAsFolder = ::fstatat(folder, name.constData(), &target, 0) == 0 && S_ISDIR(target.st_mode);
        return entry;
    }
    if (S_ISDIR(status.stx_mode) || S_ISREG(status.stx_mode))
        entry.attributes = FileAttributes::get(path, status.stx_mode, {time_t(status.stx_mtime.tv_sec), long(status.stx_mtime.tv_nsec)});
    return entry;
}

// False only when the top folder cannot be opened or looked at; a folder below it that fails
// merely stays unreadable. `key` is set even when the listing is already there.
bool ZipFolderListing::read(const QByteArray &path, Key &key)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat status;
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    key = {quint64(status.st_dev), quint64(status.st_ino)};
    Folder &first = m_folders[path];
    if (first.readable) { // read already, for another source
        ::close(fd);
        return true;
    }

    // Each thread takes a folder, reads it and hands on the folders inside it, until
    // none is left to read and none is being read.
    std::mutex mutex;
    std::condition_variable changed;
    // The open descriptor passes to the task, and readFolder() closes it on every path. Folders
    // queued later carry -1 and are opened when their turn comes.
    std::deque<Task> waiting{{path, fd, &first}};
    int reading = 0;
    const auto work = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            // An empty queue is not the end while another thread still reads, since that one may
            // add folders.
            changed.wait(lock, [&] { return !waiting.empty() || reading == 0; });
            if (waiting.empty())
                return;
            const Task task = waiting.front();
            waiting.pop_front();
            ++reading;
            lock.unlock();
            std::vector<QByteArray> found;
            *task.folder = readFolder(task, found);
            lock.lock();
            for (QByteArray &inside : found) {
                Folder &folder = m_folders[inside];
                if (!folder.readable) // not read already, for another source
                    waiting.push_back({std::move(inside), -1, &folder});
            }
            // Lowered only after the folders found are queued, under the same lock: otherwise a
            // waiting thread could see an empty queue with nobody reading and leave too early.
            --reading;
            changed.notify_all();
        }
    };
    std::vector<std::thread> others;
    try {
        // Counts from 1 because the calling thread works as well: 4 threads start 3 others.
        // Without recursion there is a single folder, so none are started.
        for (int i = 1; m_recurse && i < m_threads; ++i)
            others.emplace_back(work);
    } catch (const std::system_error &) {
        // Where no more threads may be started, those that were do the work.
    }
    work();
    for (std::thread &thread : others)
        thread.join();
    return true;
}

ZipFolderListing::Folder ZipFolderListing::readFolder(const Task &task, std::vector<QByteArray> &found) const
{
    Folder folder;
    const int fd = task.fd >= 0 ? task.fd : RegularFile::openFolderIn(AT_FDCWD, task.path.constData());
    if (fd < 0)
        return folder;
    // From here the stream owns the descriptor, and closedir() closes it too; without a stream it
    // is closed by hand.
    DIR *dir = m_abort ? nullptr : ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return folder;
    }
    folder.readable = true;
    std::vector<std::pair<QByteArray, unsigned char>> names; // with the type the listing gives
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        if (decodes(name))
            names.emplace_back(name, entry->d_type);
        else
            folder.undecodable.append(name);
    }
    folder.entries.reserve(names.size());
    for (const auto &[name, type] : names) {
        if (m_abort)
            break;
        const QByteArray path = pathInside(task.path, name);
        Entry &entry = folder.entries.emplace_back(lookAt(::dirfd(dir), name, path, false));
        if (!entry.looked && type != DT_UNKNOWN) {
            // In a folder that may be listed but not entered, the listing still tells
            // folders from files.
            entry.mode = DTTOIF(type);
            entry.sortsAsFolder = type == DT_DIR;
        }
        // Links were looked at without following them, so they never count as folders here and
        // cannot lead the recursion in a circle.
        if (m_recurse && entry.looked && S_ISDIR(entry.mode))
            found.push_back(path);
    }
    ::closedir(dir);
    // Files come before folders, each group by name: a file "z" precedes a folder "a".
    std::sort(folder.entries.begin(), folder.entries.end(), [](const Entry &a, const Entry &b) {
        if (a.sortsAsFolder != b.sortsAsFolder)
            return b.sortsAsFolder;
        return a.name < b.name;
    });
    std::sort(folder.undecodable.begin(), folder.undecodable.end());
    return folder;
}

// Null when the path was never reached or has been released. A listing that is there may still be
// unreadable.
const ZipFolderListing::Folder *ZipFolderListing::folder(const QByteArray &path) const
{
    const auto place = m_folders.find(path);
    return place == m_folders.end() ? nullptr : &place->second;
}

// Pointers that folder() gave for this path end here; a later read() that reaches it lists it
// anew.
void ZipFolderListing::release(const QByteArray &path)
{
    m_folders.erase(path);
}
