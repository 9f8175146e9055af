/*
 * Keeps an ISO image tree in memory through libisofs and reports changes to it as signals, so a
 * listener can mirror the contents. Callers' paths are split by DiscImagePath and looked up with
 * find(); new nodes go through addNode(), which announces them. The calls that add, remove or
 * rename ask refused() first and hold a Busy on m_busy while their signals go out. A path that is
 * already taken needs replaceImported() before the add and keepReplacement() after it. Sizing and
 * saving hand the same tree and settings to DiscIsoWriter.
 */
#include "platform/disc/discengine.h"
#include "platform/disc/discburnapi.h"

#include "platform/clock/clock.h"
#include "platform/disc/discfilestream.h"
#include "platform/disc/discimagecache.h"
#include "platform/disc/discimagepath.h"
#include "platform/disc/disclibraries.h"
#include "platform/disc/discsourcewalk.h"
#include "platform/profile/sharedfolderfile.h"
#include "platform/zip/zipeventpump.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>


#include <cstdlib>
#include <vector>

// What the events tell about one item of the image.
struct DiscEngine::Item
{
    QString name;
    QString source;
    bool directory = false;
    QDateTime date;
    qint64 size = 0;

    // Copies the details out, so an Item stays usable after its node is gone. Folders and links
    // keep a size of 0 and an empty source, because only file nodes have a stream to ask.
    explicit Item(IsoNode *node)
        : name(QString::fromUtf8(iso_node_get_name(node)))
        , directory(ISO_NODE_IS_DIR(node))
        , date(QDateTime::fromSecsSinceEpoch(iso_node_get_mtime(node)))
    {
        if (!ISO_NODE_IS_FILE(node))
            return;
        IsoFile *file = reinterpret_cast<IsoFile *>(node);
        size = qint64(iso_file_get_size(file));
        source = DiscFileStream::sourcePath(file);
    }
};

namespace {

// libisofs answers 1 for a found name, 0 for a missing one and a negative number for an error;
// callers see the last two alike, as null.
IsoNode *childNamed(IsoDir *folder, const QString &name)
{
    IsoNode *node = nullptr;
    if (iso_dir_get_node(folder, name.toUtf8().constData(), &node) != 1)
        return nullptr;
    return node;
}

// The list must not be empty, as removeLast() needs an element; callers check that first.
QStringList parentParts(QStringList parts)
{
    parts.removeLast();
    return parts;
}

// Whether the data of the file node just added come from the file `written`, as it was
// found when it was added.
bool comesFrom(IsoNode *node, const SharedFolderFile::Identity &written)
{
    if (!written.exists || !ISO_NODE_IS_FILE(node))
        return false;
    unsigned int filesystem = 0;
    dev_t device = 0;
    ino_t inode = 0;
    // Device and inode identify the file itself, so a different file put at the same path is told
    // apart.
    iso_stream_get_id(iso_file_get_stream(reinterpret_cast<IsoFile *>(node)), &filesystem, &device, &inode);
    return quint64(device) == written.device && quint64(inode) == written.inode;
}

} // namespace

DiscEngine::DiscEngine(QObject *parent)
    : QObject(parent)
    , m_reads(std::make_shared<DiscFileReads>())
{
    newImage();
}

DiscEngine::~DiscEngine()
{
    abandon();
    if (m_image)
        iso_image_unref(m_image);
}

// Leaves m_image null when the libraries cannot start or the image cannot be made. The last size
// and the replaced imports belong to the old tree and go with it, while m_settings, with the
// volume label, stays.
void DiscEngine::newImage()
{
    if (m_image)
        iso_image_unref(m_image);
    m_image = nullptr;
    m_lastSizeBlocks = 0;
    m_replacedImports.clear();
    if (!DiscLibraries::ensureInitialised() || iso_image_new("", &m_image) < 0) {
        m_image = nullptr;
        return;
    }
    // A symbolic link on the source side then goes in as the file or folder it points to.
    iso_tree_set_follow_symlinks(m_image, 1);
}

void DiscEngine::setVolumeLabel(const QString &label)
{
    // A longer label is cut, not refused.
    m_settings.volumeLabel = label.left(VolumeLabelMax);
}

// An empty list gives the root. Null means that a name is missing or that a file stands where the
// path needs a folder. m_image must not be null.
IsoNode *DiscEngine::find(const QStringList &parts) const
{
    IsoNode *node = reinterpret_cast<IsoNode *>(iso_image_get_root(m_image));
    for (const QString &name : parts) {
        if (!ISO_NODE_IS_DIR(node))
            return nullptr;
        node = childNamed(reinterpret_cast<IsoDir *>(node), name);
        if (!node)
            return nullptr;
    }
    return node;
}

// Tells in advance whether makeFolder() would meet a file on its way, so callers can refuse before
// the tree changes. The first missing name settles it, since everything below would be new: for
// a/b/c with only a present, the walk ends at b with true; with a file at a/b it gives false.
bool DiscEngine::canHoldFolders(const QStringList &parts) const
{
    IsoDir *folder = iso_image_get_root(m_image);
    for (const QString &name : parts) {
        IsoNode *node = childNamed(folder, name);
        if (!node)
            return true;
        if (!ISO_NODE_IS_DIR(node))
            return false;
        folder = reinterpret_cast<IsoDir *>(node);
    }
    return true;
}

// Without a source this makes a bare folder, otherwise a node from the source path. libisofs
// refuses a name already taken in the parent, so a node being replaced has to give up its name
// first. On failure it returns null and sends no signal.
IsoNode *DiscEngine::addNode(IsoDir *parent, const QString &parentPath, const QString &name,
                             const QString &source, bool directory, const QDateTime &date,
                             qint64 size, const SharedFolderFile::Identity *written)
{
    IsoNode *node = nullptr;
    // Names inside the image are UTF-8, while the source path goes through encodeName() because it
    // has to match the local file system.
    const QByteArray utf8 = name.toUtf8();
    const int result = source.isEmpty()
        ? iso_tree_add_new_dir(parent, utf8.constData(), reinterpret_cast<IsoDir **>(&node))
        : iso_tree_add_new_node(m_image, parent, utf8.constData(),
                                QFile::encodeName(source).constData(), &node);
    if (result < 0)
        return nullptr;
    // Checked before the signal, so a file that was swapped after the caller wrote it leaves the
    // tree again without being announced.
    if (written && !comesFrom(node, *written)) {
        iso_node_remove(node);
        return nullptr;
    }
    // The node watch() returns takes the place of the one passed in; the earlier pointer must not
    // be used after this.
    if (!source.isEmpty() && !(node = DiscFileStream::watch(m_image, node, m_reads)))
        return nullptr;
    emit ISOItemAdded(parentPath, DiscImagePath::child(parentPath, name), name, source, directory,
                      source.isEmpty() ? Clock::now() : date, size);
    return node;
}

// Returns the folder at the path and adds those missing. Existing folders are kept as they are,
// even the last one when a source is given. After a null return, folders made before the failure
// remain in the tree.
IsoDir *DiscEngine::makeFolder(const QStringList &parts, const QString &sourceFolder)
{
    IsoDir *folder = iso_image_get_root(m_image);
    QStringList done;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString parentPath = DiscImagePath::join(done);
        done.append(parts[i]);
        if (IsoNode *node = childNamed(folder, parts[i])) {
            if (!ISO_NODE_IS_DIR(node))
                return nullptr;
            folder = reinterpret_cast<IsoDir *>(node);
            continue;
        }
        // Only the last folder is made from the source. For a/b/c and the source /x/c, a and b are
        // bare, and c takes its attributes from /x/c; libisofs adds that folder without its
        // contents.
        const bool last = i == parts.size() - 1;
        const QString source = last ? sourceFolder : QString();
        // Invalid for a bare folder, for which addNode() announces the present time instead.
        const QDateTime date = QFileInfo(source).lastModified();
        IsoNode *node = addNode(folder, parentPath, parts[i], source, true, date, 0);
        if (!node)
            return nullptr;
        folder = reinterpret_cast<IsoDir *>(node);
    }
    return folder;
}

void DiscEngine::ClearImage()
{
    // Tests only m_busy, so a null m_image does not stop the call and newImage() gets another try.
    if (m_busy)
        return;
    newImage();
    emit ISOImageReset();
}

bool DiscEngine::AddFile(const QString &imagePath, const QString &sourceFile)
{
    return addFile(imagePath, sourceFile, nullptr);
}

bool DiscEngine::AddFile(const QString &imagePath, const QString &sourceFile, const SharedFolderFile::Identity &written)
{
    return addFile(imagePath, sourceFile, &written);
}

bool DiscEngine::addFile(const QString &imagePath, const QString &sourceFile, const SharedFolderFile::Identity *written)
{
    // Reset before the first return, so the count cannot be left over from an earlier call.
    m_skipped = 0;
    if (refused())
        return false;
    const auto parts = DiscImagePath::parts(imagePath);
    QDateTime date;
    qint64 size = 0;
    if (!parts || parts->isEmpty() || !DiscSourceWalk::readFile(sourceFile, &date, &size))
        return false;
    const QStringList folderParts = parentParts(*parts);
    if (!canHoldFolders(folderParts)) {
        ++m_skipped;
        return false;
    }
    // Slots connected to the signals below may call back into the engine; while m_busy is held,
    // ClearImage() does not free the tree in use.
    Busy busy(m_busy);
    const QString path = DiscImagePath::join(*parts);
    IsoNode *existing = find(*parts);
    if (existing && !replaceImported(existing, path, sourceFile)) {
        ++m_skipped;
        return false;
    }
    IsoDir *folder = makeFolder(folderParts);
    IsoNode *node = folder ? addNode(folder, DiscImagePath::join(folderParts), parts->last(), sourceFile,
                                     false, date, size, written)
                           : nullptr;
    // Runs after a failed add too; the null node then shows that nothing took the old one's place.
    if (existing)
        keepReplacement(path, node);
    return node;
}

// Merges the source folder's tree into the image folder. Once the target folder exists the result
// is true, even if some items were passed over; m_skipped tells how many.
bool DiscEngine::AddDirectory(const QString &imageFolder, const QString &sourcePattern)
{
    m_skipped = 0;
    if (refused())
        return false;
    const auto parts = DiscImagePath::parts(imageFolder);
    if (!parts)
        return false;
    // A file imported from the medium in the folder's place may give way to it.
    IsoNode *existing = nullptr;
    if (!canHoldFolders(*parts)) {
        existing = find(*parts);
        // Only a file at the full path can give way. For a/b/c with a file at a/b, find() cannot
        // reach c and returns null.
        if (!existing || !fromMedium(existing))
            return false;
    }
    QString source = sourcePattern;
    source.replace(QLatin1Char('\\'), QLatin1Char('/'));
    for (const QLatin1String wildcard : {QLatin1String("/*.*"), QLatin1String("/*")})
        if (source.endsWith(wildcard)) {
            source.chop(wildcard.size() - 1);
            break;
        }

    Busy busy(m_busy);
    // The whole tree is listed before anything changes, so a folder that cannot be
    // listed leaves the image as it was.
    DiscSourceWalk walk;
    if (!walk.run(source))
        return false;
    const QString targetPath = DiscImagePath::join(*parts);
    // Resolves links and drops the slash left over from the wildcard.
    const QString sourceFolder = QFileInfo(source).canonicalFilePath();
    if (existing && !replaceImported(existing, targetPath, sourceFolder)) {
        m_skipped = 1;
        return false;
    }
    // Starts from what the walk itself passed over; the loop below adds what the image could not
    // take.
    m_skipped = walk.skippedCount();
    IsoDir *target = makeFolder(*parts, sourceFolder);
    if (existing)
        keepReplacement(targetPath, reinterpret_cast<IsoNode *>(target));
    if (!target)
        return false;

    // Maps a folder's path relative to the source to its node in the image, the empty path being
    // the target. The walk has to list a folder before its contents, or the contents find no
    // parent here.
    QHash<QString, IsoDir *> folders{{QString(), target}};
    for (const DiscSourceItem &item : walk.items()) {
        // "sub/a.txt" has its slash at 3, giving the parent "sub" and the name "a.txt". For
        // "a.txt" the index is -1, so the parent is empty and mid(0) keeps the whole name.
        const qsizetype slash = item.relativePath.lastIndexOf(QLatin1Char('/'));
        const QString parentRelative = slash < 0 ? QString() : item.relativePath.left(slash);
        const QString name = item.relativePath.mid(slash + 1);
        IsoDir *parent = folders.value(parentRelative);
        if (!parent) { // its folder was passed over
            // A folder that was passed over never enters the map, so everything beneath it ends up
            // here and is counted item by item.
            ++m_skipped;
            continue;
        }
        const QString parentPath = parentRelative.isEmpty()
            ? targetPath
            : DiscImagePath::child(targetPath, parentRelative);
        const QString path = DiscImagePath::child(parentPath, name);
        IsoNode *taken = childNamed(parent, name);
        // Folder meets folder: the existing node is kept, with no signal, and takes the new
        // contents. Any other clash needs replaceImported() to agree.
        if (taken && item.isDirectory && ISO_NODE_IS_DIR(taken)) {
            folders.insert(item.relativePath, reinterpret_cast<IsoDir *>(taken));
            continue;
        }
        if (taken && !replaceImported(taken, path, item.sourcePath)) {
            ++m_skipped;
            continue;
        }
        IsoNode *node = addNode(parent, parentPath, name, item.sourcePath, item.isDirectory,
                                item.modified, item.size);
        if (taken)
            keepReplacement(path, node);
        if (!node)
            ++m_skipped;
        else if (item.isDirectory)
            folders.insert(item.relativePath, reinterpret_cast<IsoDir *>(node));
    }
    return true;
}

bool DiscEngine::RemoveItem(const QString &imagePath)
{
    if (refused())
        return false;
    const auto parts = DiscImagePath::parts(imagePath);
    if (!parts || parts->isEmpty())
        return false;
    IsoNode *node = find(*parts);
    if (!node)
        return false;
    Busy busy(m_busy);
    // Read before the removal, because iso_node_remove() releases the node and it must not be
    // touched afterwards.
    const bool directory = ISO_NODE_IS_DIR(node);
    if (iso_node_remove(node) < 0)
        return false;
    // One signal stands for a folder and all it held; the contents are not announced separately.
    emit ISOItemRemoved(DiscImagePath::join(*parts), parts->last(), directory);
    return true;
}

bool DiscEngine::RenameFile(const QString &imagePath, const QString &newName)
{
    return rename(imagePath, newName, false);
}

bool DiscEngine::RenameDirectory(const QString &imagePath, const QString &newName)
{
    return rename(imagePath, newName, true);
}

bool DiscEngine::rename(const QString &imagePath, const QString &newName, bool directory)
{
    if (refused() || !DiscImagePath::isValidName(newName))
        return false;
    const auto parts = DiscImagePath::parts(imagePath);
    if (!parts || parts->isEmpty())
        return false;
    IsoNode *node = find(*parts);
    // The kind must match the method called: RenameFile() fails on a folder, and RenameDirectory()
    // on a file.
    if (!node || ISO_NODE_IS_DIR(node) != directory)
        return false;
    IsoDir *parent = iso_node_get_parent(node);
    // Giving an item the name it already has fails as well, since childNamed() then finds the item
    // itself.
    if (childNamed(parent, newName) || iso_node_set_name(node, newName.toUtf8().constData()) < 0)
        return false;
    Busy busy(m_busy);
    const QString oldPath = DiscImagePath::join(*parts);
    const QString newPath = DiscImagePath::join(parentParts(*parts) << newName);
    emit ISOItemRenamed(oldPath, newPath, newName, directory);
    if (directory)
        announceMoves(reinterpret_cast<IsoDir *>(node), oldPath, newPath);
    else
        emit ISODestPathChanged(oldPath, newPath, false);
    return true;
}

// Sends one signal per folder of the subtree, parents first. Files below are not announced, so a
// listener derives their paths from their folder's. The tree already carries the new name, which
// is why the old path is passed down and not read from the nodes.
void DiscEngine::announceMoves(IsoDir *folder, const QString &oldPath, const QString &newPath)
{
    emit ISODestPathChanged(oldPath, newPath, true);
    for (IsoNode *node : childNodes(folder)) {
        if (!ISO_NODE_IS_DIR(node))
            continue;
        const QString name = QString::fromUtf8(iso_node_get_name(node));
        announceMoves(reinterpret_cast<IsoDir *>(node), DiscImagePath::child(oldPath, name),
                      DiscImagePath::child(newPath, name));
    }
}

// Builds paths just as announceNew() does, so a set gathered before the tree grows can be compared
// with it afterwards.
void DiscEngine::collectPaths(IsoDir *folder, const QString &path, QSet<QString> *paths) const
{
    for (IsoNode *node : childNodes(folder)) {
        const QString child = DiscImagePath::child(path, QString::fromUtf8(iso_node_get_name(node)));
        paths->insert(child);
        if (ISO_NODE_IS_DIR(node))
            collectPaths(reinterpret_cast<IsoDir *>(node), child, paths);
    }
}

// Goes by path alone: a node that replaced another under the same name counts as known. Parents
// are announced before their contents.
void DiscEngine::announceNew(IsoDir *folder, const QString &path, const QSet<QString> &known)
{
    for (IsoNode *node : childNodes(folder)) {
        const Item item(node);
        const QString child = DiscImagePath::child(path, item.name);
        if (!known.contains(child))
            emit ISOItemAdded(path, child, item.name, item.source, item.directory, item.date, item.size);
        // Known folders are entered too, since new items may lie inside them.
        if (item.directory)
            announceNew(reinterpret_cast<IsoDir *>(node), child, known);
    }
}

bool DiscEngine::EnumItems(const QString &imageFolder)
{
    if (!m_image)
        return false;
    const auto parts = DiscImagePath::parts(imageFolder);
    IsoNode *node = parts ? find(*parts) : nullptr;
    if (!node || !ISO_NODE_IS_DIR(node))
        return false;
    const QString folderPath = DiscImagePath::join(*parts);
    // All children are copied before the first signal, because a slot may change the folder and
    // leave node pointers stale.
    std::vector<Item> items;
    for (IsoNode *child : childNodes(reinterpret_cast<IsoDir *>(node)))
        items.emplace_back(child);
    for (const Item &item : items)
        emit EnumISOItems(folderPath, DiscImagePath::child(folderPath, item.name), item.name,
                          item.source, item.directory, item.date, item.size);
    return true;
}

qint64 DiscEngine::ImageSizeBlocks()
{
    if (refused())
        return m_lastSizeBlocks;
    const qint64 blocks = DiscIsoWriter::sizeBlocks(m_image, m_settings);
    // A negative result means the size could not be worked out; the last good size is then
    // returned, or 0 if this image has had none.
    if (blocks >= 0)
        m_lastSizeBlocks = blocks;
    return m_lastSizeBlocks;
}

// Adds to the counters without resetting them, so callers start from 0. The folder passed in is
// not counted, which leaves the root out, and whatever is not a folder counts as a file.
void DiscEngine::count(IsoDir *folder, qint64 *files, qint64 *folders) const
{
    for (IsoNode *node : childNodes(folder)) {
        if (ISO_NODE_IS_DIR(node)) {
            ++*folders;
            count(reinterpret_cast<IsoDir *>(node), files, folders);
        } else {
            ++*files;
        }
    }
}

qint64 DiscEngine::ImageFileCount() const
{
    qint64 files = 0;
    qint64 folders = 0;
    if (m_image)
        count(iso_image_get_root(m_image), &files, &folders);
    return files;
}

qint64 DiscEngine::ImageDirectoryCount() const
{
    qint64 files = 0;
    qint64 folders = 0;
    if (m_image)
        count(iso_image_get_root(m_image), &files, &folders);
    return folders;
}

qint64 DiscEngine::BlocksToBytes(qint64 blocks, int mode)
{
    // Mode 1 carries 2048 bytes of data in a block; the image is only written so.
    Q_UNUSED(mode);
    // The mode makes no difference: 1000 blocks give 2,048,000 bytes.
    return blocks * DiscIsoWriter::BlockBytes;
}

bool DiscEngine::SaveImageAsISO(const QString &fileName)
{
    if (refused() || fileName.isEmpty())
        return false;
    // Keeps ClearImage() from dropping m_image if it is called while the write is still reading
    // the tree.
    Busy busy(m_busy);
    m_messages.clear();
    bool ok = false;
    ZipEventPump pump;
    // The lambda writes to `ok` on this stack frame, so run() may return only when the save has
    // ended.
    pump.run([&] { ok = DiscIsoWriter::save(m_image, m_settings, fileName, &m_messages); });
    return ok;
}
