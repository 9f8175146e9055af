#include "platform/zip/zipentrysource.h"

#include "platform/system/fileattributes.h"
#include "platform/system/nativename.h"
#include "platform/zip/zipfilter.h"
#include "platform/zip/zipformat.h"
#include "platform/zip/zipmask.h"
#include "platform/zip/zipresult.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The names in a folder as the file system's bytes, sorted. False when the folder
// cannot be read.
bool nativeNames(const QByteArray &folder, QByteArrayList &names)
{
    DIR *dir = opendir(folder.constData());
    if (!dir)
        return false;
    while (const dirent *entry = readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return true;
}

QDateTime dateTimeOf(const timespec &time)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000);
}

// The key of a folder the walk is inside: its device and inode, wherever a link made
// it appear (one look at the folder, where its real path took one per part of it).
std::pair<quint64, quint64> folderKey(const QByteArray &native)
{
    struct stat st;
    if (::stat(native.constData(), &st) != 0)
        return {0, 0}; // never walked: a folder that cannot be looked at cannot be read
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

bool isSourceFolder(const QByteArray &native)
{
    struct stat st;
    return ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether nothing is at the path (or a file stands where a folder on it should be).
bool sourceIsMissing(const QByteArray &native)
{
    struct stat st;
    return ::stat(native.constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

bool isLink(const QByteArray &native)
{
    struct stat st;
    return ::lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Where a path leads, with no link left in it; the path itself when that is not known.
QByteArray realPath(const QByteArray &native)
{
    char *real = ::realpath(native.constData(), nullptr);
    const QByteArray path = real ? QByteArray(real) : native;
    ::free(real);
    return path;
}

} // namespace

ZipEntrySource::ZipEntrySource(const ZipSettings &settings, const std::atomic_bool &abort, int threads)
    : m_settings(settings)
    , m_abort(abort)
    , m_listing(threads, settings.recurseSubfolders, abort)
{
}

void ZipEntrySource::leaveOut(const QString &path)
{
    m_leaveOut.insert(QFile::encodeName(QFileInfo(path).absoluteFilePath()));
    // Reached through a link, the file has another path.
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        m_leaveOutFiles.insert({quint64(st.st_dev), quint64(st.st_ino)});
}

bool ZipEntrySource::leftOut(const QByteArray &native, const ZipFolderListing::Key &key) const
{
    return m_leaveOut.contains(native) || m_leaveOutFiles.count(key) > 0;
}

QString ZipEntrySource::entryNameFor(const QString &sourcePath, bool directory, bool storePaths)
{
    const QFileInfo info(sourcePath);
    QString name = storePaths ? QDir::cleanPath(info.absoluteFilePath()) : info.fileName();
    while (name.startsWith(u'/'))
        name.remove(0, 1);
    if (directory && !name.isEmpty())
        name += u'/';
    return name;
}

ZipFoundFiles ZipEntrySource::scan()
{
    const ZipMaskList include(m_settings.includeFileMasks);
    const ZipMaskList exclude(m_settings.excludeFileMasks);
    const QStringList specs = m_settings.fileSpecs.isEmpty() ? include.paths() : m_settings.fileSpecs;
    for (const QString &path : specs) {
        if (m_abort)
            break;
        // Where this source meets one taken before, what both reach is stored once: said
        // once for the source.
        const qsizetype metBefore = m_met;
        addSpec(path);
        if (m_met > metBefore)
            m_problems.append({path, ZipResult::WarnSourcesMeet});
    }
    dropLinksToSources();
    for (qsizetype index = 0; index < m_files.size(); ++index) {
        const ZipSourceFile file = m_files.at(index);
        // A folder's path ends in "/", so that "*/name/*" leaves out the folder with its contents.
        const QString sourcePath = file.sourcePath();
        const QString path = file.directory ? sourcePath + u'/' : sourcePath;
        const QString name = QFileInfo(sourcePath).fileName();
        if (!include.isEmpty() && !include.matches(path, name))
            m_files.setReason(index, ZipResult::SkipNotIncluded);
        else if (exclude.matches(path, name))
            m_files.setReason(index, ZipResult::SkipExcluded);
        else
            m_files.setReason(index, ZipFilter::reason(m_settings, file.directory, quint64(file.size), file.modified,
                                                       file.attributes));
    }
    return std::move(m_files);
}

void ZipEntrySource::dropLinksToSources()
{
    if (m_throughSources.isEmpty())
        return;
    qsizetype kept = 0;
    for (qsizetype index = 0; index < m_files.size(); ++index) {
        const ZipFoundFiles::Entry &entry = m_files.entry(index);
        if ((entry.flags & ZipFoundFiles::Link) && m_throughSources.contains(m_files.nativePath(index))) {
            m_problems.append({NativeName::decode(m_files.nativePath(index)), ZipResult::WarnLinkToSource});
            continue;
        }
        if (index != kept)
            m_files.moveTo(index, kept);
        ++kept;
    }
    m_files.truncate(kept);
}

void ZipEntrySource::followSource(const QByteArray &native)
{
    for (QByteArray path = native; path.size() > 1 && !m_throughSources.contains(path);
         path.truncate(std::max<qsizetype>(path.lastIndexOf('/'), 1)))
        m_throughSources.insert(path);
}

void ZipEntrySource::addSpec(const QString &path)
{
    if (path.isEmpty())
        return;
    // Only another source can reach a path again: from the second on, the paths taken
    // are looked up.
    if (!m_seenKept && !m_files.isEmpty()) {
        m_seenKept = true;
        for (qsizetype index = 0; index < m_files.size(); ++index) {
            if (m_files.isListed(index))
                m_seen.insert(m_files.nativePath(index));
        }
    }
    // A source is what its path names as given (followed where it is a link); it is
    // stored under its clean path. Its name may hold bytes that are not text.
    const QFileInfo info(path);
    const QString absolute = QDir::cleanPath(info.absoluteFilePath());
    const QByteArray native = NativeName::encode(absolute);
    struct stat given;
    const bool found = ::stat(NativeName::encode(path).constData(), &given) == 0;
    if (found && (S_ISDIR(given.st_mode) || S_ISREG(given.st_mode))) {
        // A file named through a link is read where the link leads: reads follow no link.
        const QByteArray read = S_ISREG(given.st_mode) && isLink(native) ? realPath(native) : native;
        followSource(native);
        addEntry(absolute, read, ZipFolderListing::lookAt(AT_FDCWD, native, native, true));
        if (S_ISDIR(given.st_mode))
            walk(info.absoluteFilePath(), {});
    } else if (ZipMaskList::hasWildcards(info.fileName()) && isSourceFolder(NativeName::encode(info.absolutePath()))) {
        followSource(NativeName::encode(QDir::cleanPath(info.absolutePath())));
        walk(info.absolutePath(), info.fileName().toCaseFolded());
    } else {
        // A folder removed, renamed or not mounted is said as such: not a pattern that matched nothing.
        const bool wildcards = ZipMaskList::hasWildcards(info.fileName());
        const bool missing = sourceIsMissing(NativeName::encode(wildcards ? info.absolutePath() : path));
        m_problems.append({path, missing ? ZipResult::WarnSourceMissing : ZipResult::WarnSourceNotFound});
    }
}

void ZipEntrySource::walk(const QString &folder, const QString &pattern)
{
    const QString clean = QDir::cleanPath(folder);
    const QByteArray native = NativeName::encode(clean);
    ZipFolderListing::Key key;
    if (!m_listing.read(native, key)) {
        m_problems.append({folder, ZipResult::WarnFolderUnreadable});
        return;
    }
    walkInside(key, clean, native, pattern);
}

void ZipEntrySource::walkInside(const ZipFolderListing::Key &key, const QString &folder, const QByteArray &native,
                                const QString &pattern)
{
    // Links inside are not followed, but a source that is itself a link to a folder
    // above it would lead back into the walk.
    const ZipFolderListing::Folder *contents = m_listing.folder(native);
    if (!contents || m_walkedFolders.count(key))
        return;
    m_walkedFolders.insert(key);
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    for (const ZipFolderListing::Entry &entry : contents->entries) {
        if (m_abort)
            break;
        const QString path = prefix + entry.name;
        const QByteArray nativePath = ZipFolderListing::pathInside(native, entry.nativeName);
        const bool matches = pattern.isEmpty() || ZipMaskList::match(pattern, entry.name.toCaseFolded());
        switch (entry.mode & S_IFMT) {
        case S_IFLNK:
            if (matches)
                addLink(nativePath, {});
            break;
        case S_IFDIR:
            if (m_settings.recurseSubfolders) {
                // A folder that cannot be read is no empty folder: it is reported, not stored.
                const ZipFolderListing::Folder *inside = m_listing.folder(nativePath);
                if (!inside || !inside->readable) {
                    m_problems.append({path, ZipResult::WarnFolderUnreadable});
                    break;
                }
                if (pattern.isEmpty())
                    addEntry(path, nativePath, entry);
                walkInside(entry.key, path, nativePath, pattern);
            }
            break;
        case S_IFREG:
            if (matches)
                addEntry(path, nativePath, entry);
            break;
        case 0:
            // Listed, but neither looked at nor known by type (a folder that may be
            // listed but not entered), or gone since the listing.
            if (matches)
                m_problems.append({path, ZipResult::WarnCannotRead});
            break;
        default: // pipes, sockets and devices are not files to keep
            if (matches)
                m_notFiles.append(path);
            break;
        }
    }
    if (!m_abort) {
        for (const QByteArray &name : std::as_const(contents->undecodable))
            addNative(native, name, pattern);
    }
    // What the folder holds is taken: its listing goes, so that the walk does not hold
    // every name twice.
    m_listing.release(native);
    m_walkedFolders.erase(key);
}

void ZipEntrySource::addEntry(const QString &path, const QByteArray &native, const ZipFolderListing::Entry &status)
{
    if (m_seen.contains(native)) {
        ++m_met;
        return;
    }
    if (leftOut(native, status.key))
        return;
    if (!status.looked) {
        m_problems.append({path, ZipResult::WarnCannotRead});
        return;
    }
    const bool directory = S_ISDIR(status.mode);
    if (directory && !m_settings.storePaths)
        return;
    ZipSourceFile file;
    file.nativePath = native;
    file.directory = directory;
    file.entryName = entryNameFor(path, directory, m_settings.storePaths);
    if (file.entryName.isEmpty())
        return; // the root folder itself
    if (NativeName::holdsBytes(file.entryName)) {
        // Below a source whose name is not text: stored under its bytes, as the names
        // found that do not decode.
        file.nativeEntryName = NativeName::encode(file.entryName);
        file.entryName = ZipFormat::decodeName(file.nativeEntryName, 0);
    }
    file.size = directory ? 0 : status.size;
    file.modified = QDateTime::fromMSecsSinceEpoch(status.modified);
    file.accessed = QDateTime::fromMSecsSinceEpoch(status.accessed);
    file.created = status.created != 0 ? QDateTime::fromMSecsSinceEpoch(status.created) : file.modified;
    file.attributes = status.attributes;
    file.mode = (directory ? S_IFDIR : S_IFREG) | (status.mode & 07777);
    file.device = status.key.first;
    file.inode = status.key.second;
    if (m_seenKept)
        m_seen.insert(native);
    m_files.append(file);
    m_files.markListed(m_files.size() - 1);
}

void ZipEntrySource::addLink(const QByteArray &native, const QByteArray &nativeEntryName)
{
    // Only the link itself is looked at: what it leads to may lie outside the sources,
    // be missing or lead back into them.
    const QString path = QFile::decodeName(native);
    if (m_seenNative.contains(native)) {
        ++m_met;
        return;
    }
    if (m_leaveOut.contains(native))
        return;
    struct stat st;
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::lstat(native.constData(), &st) == 0 ? ::readlink(native.constData(), target.data(), size_t(target.size())) : -1;
    if (length <= 0 || length >= target.size()) {
        m_problems.append({path, ZipResult::WarnCannotRead});
        return;
    }
    target.truncate(length);
    m_seenNative.insert(native);
    ZipSourceFile file;
    file.nativePath = native;
    file.link = true;
    file.linkTarget = target;
    if (!nativeEntryName.isEmpty()) {
        file.nativeEntryName = nativeEntryName;
        file.entryName = ZipFormat::decodeName(nativeEntryName, 0);
    } else {
        file.entryName = entryNameFor(path, false, m_settings.storePaths);
    }
    file.size = length;
    file.modified = dateTimeOf(st.st_mtim);
    file.accessed = dateTimeOf(st.st_atim);
    file.created = file.modified;
    // A link keeps no mark of its own of having been archived.
    file.attributes = FileAttributes::Archive;
    const QByteArray name = native.mid(native.lastIndexOf('/') + 1);
    if (name.startsWith('.'))
        file.attributes |= FileAttributes::Hidden;
    file.mode = S_IFLNK | 0777;
    m_files.append(file);
}

void ZipEntrySource::addNative(const QByteArray &folder, const QByteArray &name, const QString &pattern)
{
    // A name that does not decode is stored under its bytes, as other archivers store
    // such names; a folder so named is walked by its bytes.
    const QByteArray native = folder + '/' + name;
    const QString path = QFile::decodeName(native); // shown with replacement characters
    if (isLink(native)) {
        if (pattern.isEmpty() || ZipMaskList::match(pattern, ZipFormat::decodeName(name, 0).toCaseFolded()))
            addLink(native, m_settings.storePaths ? native.mid(1) : name);
        return;
    }
    struct stat st;
    const int attributes = FileAttributes::get(native);
    if (::stat(native.constData(), &st) != 0 || attributes < 0) {
        m_problems.append({path, ZipResult::WarnCannotRead});
        return;
    }
    if (!(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
        if (pattern.isEmpty() || ZipMaskList::match(pattern, ZipFormat::decodeName(name, 0).toCaseFolded()))
            m_notFiles.append(path);
        return;
    }
    const bool directory = S_ISDIR(st.st_mode);
    if (directory && !m_settings.recurseSubfolders)
        return;
    if (!directory && !pattern.isEmpty() && !ZipMaskList::match(pattern, ZipFormat::decodeName(name, 0).toCaseFolded()))
        return;
    const bool kept = !(directory && (!m_settings.storePaths || !pattern.isEmpty()));
    const bool seen = m_seenNative.contains(native);
    m_met += kept && seen ? 1 : 0;
    if (kept && !seen && !leftOut(native, {quint64(st.st_dev), quint64(st.st_ino)})) {
        m_seenNative.insert(native);
        ZipSourceFile file;
        file.nativePath = native;
        file.directory = directory;
        file.nativeEntryName = (m_settings.storePaths ? native.mid(1) : name) + (directory ? "/" : "");
        file.entryName = ZipFormat::decodeName(file.nativeEntryName, 0);
        file.size = directory ? 0 : st.st_size;
        file.modified = dateTimeOf(st.st_mtim);
        file.accessed = dateTimeOf(st.st_atim);
        file.created = file.modified;
        file.attributes = attributes;
        file.mode = (directory ? S_IFDIR : S_IFREG) | (st.st_mode & 07777);
        file.device = quint64(st.st_dev);
        file.inode = quint64(st.st_ino);
        m_files.append(file);
    }
    if (directory)
        walkNative(native, pattern);
}

void ZipEntrySource::walkNative(const QByteArray &folder, const QString &pattern)
{
    const auto key = folderKey(folder);
    if (m_walkedFolders.count(key) || m_abort)
        return;
    QByteArrayList names;
    if (!nativeNames(folder, names)) {
        m_problems.append({QFile::decodeName(folder), ZipResult::WarnFolderUnreadable});
        return;
    }
    m_walkedFolders.insert(key);
    for (const QByteArray &name : std::as_const(names))
        addNative(folder, name, pattern);
    m_walkedFolders.erase(key);
}
