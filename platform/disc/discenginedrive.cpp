// The drive half of the disc engine: writers, the medium, writing and erasing.

#include "platform/disc/discengine.h"

#include "platform/disc/discburnapi.h"
#include "platform/disc/discfilestream.h"
#include "platform/dialogs/msgboxstyle.h"
#include "platform/dialogs/systemmessagebox.h"
#include "platform/disc/discimagecache.h"
#include "platform/disc/discimagepath.h"
#include "platform/disc/disclibraries.h"
#include "platform/disc/discsessionreader.h"
#include "platform/profile/sharedfolderfile.h"
#include "platform/zip/zipeventpump.h"
#include "platform/system/shownsize.h"

#include <QFile>
#include <QThread>
#include <QTimer>

namespace {

// Every event of a running operation is raised from this timer's ticks, so progress reaches the
// handlers at most about ten times a second.
constexpr int PollMilliseconds = 100;

// The type is tested before the cast, because only a file node may be treated as an IsoFile.
// Folders, links and special nodes give an empty string.
QString sourcePath(IsoNode *node)
{
    return ISO_NODE_IS_FILE(node) ? DiscFileStream::sourcePath(reinterpret_cast<IsoFile *>(node))
                                  : QString();
}

// A refused write's reason when the disc cannot hold the image: both sizes.
QString discEngineTooSmall(qint64 neededBlocks, qint64 freeBlocks)
{
    // Both counts are cut off at zero before the conversion, so a negative count is shown as
    // nothing free or needed and not as a negative size.
    const QStringList figures = ShownSize::apart({DiscEngine::BlocksToBytes(qMax<qint64>(neededBlocks, 0)),
                                                  DiscEngine::BlocksToBytes(qMax<qint64>(freeBlocks, 0))});
    return QStringLiteral("The disc is too small: the write needs ") + figures[0] + QStringLiteral(", the disc has ") +
           figures[1] + QStringLiteral(" free. Insert a disc with more room, or make the backup smaller.");
}

} // namespace

// The device list is asked anew at each call, so the stored index is checked against its present
// length. Null stands for no selection (-1) as well as for an index past the end. The pointer
// leads into the list and is not the caller's to delete.
const DiscDevice *DiscEngine::selectedDevice() const
{
    const QList<DiscDevice> &devices = DiscDevices::list();
    if (m_device < 0 || m_device >= devices.size())
        return nullptr;
    return &devices[m_device];
}

int DiscEngine::DeviceCount() const
{
    return int(DiscDevices::list().size());
}

QString DiscEngine::DeviceDriveLetter(int index) const
{
    // QList::value() gives a default-made device for an index out of range, so a wrong index needs
    // no test here.
    return DiscDevices::list().value(index).identity;
}

bool DiscEngine::DeviceConnected(int index) const
{
    const QList<DiscDevice> &devices = DiscDevices::list();
    // The bounds are tested first because operator[], unlike value(), must not be given an index
    // outside the list.
    return index >= 0 && index < devices.size() && DiscDevices::connected(devices[index]);
}

QString DiscEngine::DeviceVendor(int index) const
{
    return DiscDevices::list().value(index).vendor;
}

QString DiscEngine::DeviceProduct(int index) const
{
    return DiscDevices::list().value(index).product;
}

bool DiscEngine::SelectDevice(int index)
{
    // Refused during an operation, since poll() goes on using m_drive, which a change of writer
    // would destroy.
    if (m_operation != Operation::None || index < 0 || index >= DeviceCount())
        return false;
    // Choosing the same writer again keeps the held drive and the imported session. Another writer
    // drops both, as the import belongs to the drive it was read through.
    if (index != m_device) {
        m_drive.reset();
        m_imported = false;
    }
    m_device = index;
    return true;
}

// Grabs the selected writer unless it is held already. When the grab fails, m_drive stays null and
// the reason goes to DeviceErrorData; with no writer selected the result is false and the earlier
// error data stay.
bool DiscEngine::holdDrive()
{
    if (m_drive)
        return true;
    const DiscDevice *device = selectedDevice();
    if (!device)
        return false;
    QString error;
    ZipEventPump pump;
    // The lambda fills a local by reference and m_drive is tested right after, so this relies on
    // run() returning only when the grab is over.
    pump.run([&] { m_drive = DiscDrive::grab(*device, &error); });
    if (!m_drive)
        setDeviceErrorData(error);
    return bool(m_drive);
}

// Takes a fresh reading from the drive at each call, or gives a default DiscMedium when the drive
// cannot be held. The one-value queries below go through here, so with no drive held each of them
// costs a grab of its own.
DiscMedium DiscEngine::medium()
{
    // Noted before holdDrive(), because afterwards m_drive is set whether this call grabbed it or
    // found it held.
    const bool held = bool(m_drive);
    if (!holdDrive())
        return DiscMedium();
    const DiscMedium result = m_drive->medium();
    if (!held && m_operation == Operation::None)
        m_drive.reset(); // a held drive locks other programs out
    return result;
}

int DiscEngine::MaxWriteSpeed()
{
    return medium().maxSpeed;
}

bool DiscEngine::SupportsCapability(int code)
{
    constexpr int RewritableDiscs = 7;
    const DiscDevice *device = selectedDevice();
    // One code is answered; any other gives false, as does a missing selection.
    if (!device || code != RewritableDiscs)
        return false;
    // Answered from the device entry alone, without grabbing the drive.
    if (device->pseudo)
        return true;
    const bool held = bool(m_drive);
    const bool rewritable = holdDrive() && m_drive->writesRewritable();
    // As in medium(), a drive grabbed just for this question is let go, but not while an operation
    // needs it. The answer was taken beforehand.
    if (!held && m_operation == Operation::None)
        m_drive.reset();
    return rewritable;
}

bool DiscEngine::BurnProofSupported()
{
    return medium().burnProof;
}

bool DiscEngine::EjectTray()
{
    const DiscDevice *device = selectedDevice();
    if (!device || m_operation != Operation::None)
        return false;
    // Counts as ejected with nothing done: a held drive and an import stay as they are.
    if (device->pseudo)
        return true;
    if (!holdDrive())
        return false;
    m_drive->eject();
    m_drive.reset();
    // The import goes with the drive, since its medium has just been put out and the next write
    // must not count on appending to it.
    m_imported = false;
    return true;
}

bool DiscEngine::CloseTray()
{
    // Grabbing a drive loads its tray.
    const bool ok = holdDrive();
    // After an import the drive must stay held, because the next write grows the session that was
    // read through it.
    if (m_operation == Operation::None && !m_imported)
        m_drive.reset();
    return ok;
}

bool DiscEngine::MediaReady()
{
    return medium().ready;
}

// Of these codes, 0 is a blank medium. StartWrite() takes 0 and 1, ImportPreviousSession() takes 1
// and 2, and WriteDiscFromISO() takes a code other than 0 only on an overwriteable medium.
int DiscEngine::DiscStatus()
{
    return medium().status;
}

int DiscEngine::DiscType()
{
    return medium().type;
}

bool DiscEngine::DiscIsRewritable()
{
    return medium().rewritable;
}

bool DiscEngine::DiscIsOverwriteable()
{
    return medium().overwriteable;
}

int DiscEngine::SessionCount()
{
    return medium().sessions;
}

int DiscEngine::LastSessionState()
{
    return medium().lastSessionState;
}

qint64 DiscEngine::FreeBlocks(int mode)
{
    Q_UNUSED(mode); // mode 1 only: 2048 bytes a block
    return medium().freeBlocks;
}

std::unique_ptr<DiscSessionReader> DiscEngine::lastSession()
{
    const DiscDevice *device = selectedDevice();
    const DiscMedium disc = medium();
    // A negative start means there is no session to read. The device is looked up before medium()
    // but tested here, so all refusals give the same null.
    if (!device || !disc.ready || disc.lastSessionStart < 0)
        return nullptr;
    std::unique_ptr<DiscSessionReader> reader;
    ZipEventPump pump;
    // The reader opens the writer by its identity and not through m_drive, which medium() may have
    // let go by now.
    pump.run([&] { reader = std::make_unique<DiscSessionReader>(device->identity, disc.lastSessionStart); });
    // An unusable reader is turned into null, so callers have one thing to test.
    if (!reader->isValid())
        return nullptr;
    return reader;
}

QString DiscEngine::DiscVolumeId()
{
    const std::unique_ptr<DiscSessionReader> session = lastSession();
    return session ? session->volumeId() : QString();
}

bool DiscEngine::ListDiscRoot(QStringList *names)
{
    const std::unique_ptr<DiscSessionReader> session = lastSession();
    // A null list is allowed: the call then just tells whether a session can be read. On failure
    // the caller's list is left as it was.
    if (session && names)
        *names = session->rootNames();
    return bool(session);
}

bool DiscEngine::ListDiscFiles(QStringList *paths)
{
    const std::unique_ptr<DiscSessionReader> session = lastSession();
    if (session && paths)
        *paths = session->filePaths();
    return bool(session);
}

std::unique_ptr<QIODevice> DiscEngine::OpenDiscFile(const QString &imagePath)
{
    const std::unique_ptr<DiscSessionReader> session = lastSession();
    // The reader is destroyed when this method returns, so the device handed out must not depend
    // on it.
    return session ? session->open(imagePath) : nullptr;
}

// The common start of writing, erasing and closing: claims the writer, holds the drive and resets
// what the last operation left. After a true result the writer stays claimed and the engine
// occupied, so a caller that gives up later must go through refuse() or release().
bool DiscEngine::begin(Operation operation)
{
    // An operation refused from here on says its own reason, or none.
    m_deviceErrorData.clear();
    const DiscDevice *device = selectedDevice();
    if (m_operation != Operation::None || m_busy || !device)
        return false;
    if (!DiscDevices::claim(device->identity))
        return false;
    // A copy of the identity is kept so that release() gives back exactly what was claimed,
    // without asking the device list again.
    m_claimed = device->identity;
    // m_operation is not set yet, so just the claim is undone here, and the error text from
    // holdDrive() stays readable.
    if (!holdDrive()) {
        DiscDevices::unclaim(m_claimed);
        m_claimed.clear();
        return false;
    }
    // From here on medium() and its callers no longer let the drive go.
    m_operation = operation;
    m_cancelled = false;
    m_started = false;
    m_stage = WriteStage::None;
    m_progress = DiscProgress();
    m_closeDisc = CloseDiscAfterWrite;
    m_reads->reset();
    m_reportedReads = 0;
    // Messages left by earlier calls are taken out now, so that refuse() gathers those of this
    // operation.
    DiscLibraries::takeMessages();
    return true;
}

// The timer is made once and belongs to the engine. The first tick comes from the event loop, so
// the starting method has returned before the operation's first event is raised.
void DiscEngine::startPoll()
{
    if (!m_poll) {
        m_poll = new QTimer(this);
        m_poll->setInterval(PollMilliseconds);
        connect(m_poll, &QTimer::timeout, this, &DiscEngine::poll);
    }
    m_poll->start();
}

bool DiscEngine::EraseDisc(bool quick)
{
    if (!begin(Operation::Erase))
        return false;
    const DiscMedium disc = m_drive->medium();
    if (!disc.ready || !disc.rewritable) {
        refuse();
        return false;
    }
    // Only noted here: announce() starts the erase after the ErasingDisc handlers have returned.
    m_quickErase = quick;
    startPoll();
    return true;
}

bool DiscEngine::CloseSessionOrDisc(bool wholeDisc)
{
    if (!begin(Operation::Close))
        return false;
    // Unlike an erase, closing starts at once, and the first poll merely announces it.
    if (!m_drive->startClose(wholeDisc)) {
        refuse();
        return false;
    }
    // Overrides the value begin() took from CloseDiscAfterWrite, so that the event raised,
    // ClosingDisc or ClosingSession, matches the argument.
    m_closeDisc = wholeDisc;
    startPoll();
    return true;
}

// The result is true on every path, even when nothing was imported; AppendsSession() tells whether
// a session joined the image.
bool DiscEngine::ImportPreviousSession()
{
    if (m_operation != Operation::None || m_busy || !m_image)
        return true;
    // The drive reads a session into the image it holds, which after an import is
    // ours: a fresh grab gives it a fresh one, and our tree is merged into that.
    if (m_imported) {
        m_drive.reset();
        m_imported = false;
    }
    if (!holdDrive())
        return true;
    const DiscMedium disc = m_drive->medium();
    if (disc.status != 1 && disc.status != 2)
        return true;
    IsoImage *imported = nullptr;
    ZipEventPump pump;
    pump.run([&] { imported = m_drive->importSession(); });
    if (!imported)
        return true;
    Busy busy(m_busy);
    // Taken before the merge, which moves nodes out of the old image. With /Data/a.txt added by
    // hand and /Data/b.txt on the disc, the set holds /Data and /Data/a.txt, so announceNew()
    // reports b.txt alone.
    QSet<QString> known;
    collectPaths(iso_image_get_root(m_image), QStringLiteral("/"), &known);
    // The setting belongs to the image object, and this fresh one is about to take the place of
    // m_image.
    iso_tree_set_follow_symlinks(imported, 1);
    mergeInto(iso_image_get_root(m_image), iso_image_get_root(imported), QString());
    // Comes after the merge, since dropping the old image frees whatever is still in it: items of
    // an earlier import and those the handler turned down.
    iso_image_unref(m_image);
    m_image = imported;
    m_imported = true;
    // What the disc brought joins the image as an addition does.
    announceNew(iso_image_get_root(m_image), QStringLiteral("/"), known);
    return true;
}

// Moves the items that were added by hand into the imported tree. Items of an earlier
// import of the medium make way for the fresh ones; any other collision with an
// imported file is put to the handler.
void DiscEngine::mergeInto(IsoDir *from, IsoDir *to, const QString &path)
{
    for (IsoNode *node : childNodes(from)) {
        const QString name = QString::fromUtf8(iso_node_get_name(node));
        const QString childPath = DiscImagePath::child(path, name);
        // Folders never count as coming from the medium, so the recursion still finds files added
        // by hand inside an imported folder.
        if (fromMedium(node))
            continue;
        IsoNode *existing = nullptr;
        iso_dir_get_node(to, iso_node_get_name(node), &existing);
        if (existing && ISO_NODE_IS_DIR(existing) && ISO_NODE_IS_DIR(node)) {
            mergeInto(reinterpret_cast<IsoDir *>(node), reinterpret_cast<IsoDir *>(existing), childPath);
            continue;
        }
        if (existing) {
            const QString source = sourcePath(node);
            const auto answered = m_replacedImports.constFind(childPath);
            // An earlier yes holds only for the same source. If /Data/a.txt was replaced from one
            // file before, that file goes in again unasked, while another source at the same path
            // puts the question anew.
            const bool replace = (answered != m_replacedImports.cend() && *answered == source)
                || askReplace(childPath, source, name);
            if (!replace)
                continue;
            m_replacedImports.insert(childPath, source);
            // The old node has to go first, because ISO_REPLACE_NEVER refuses a name that is
            // taken.
            iso_node_remove(existing);
        }
        // Taken from its folder, the node's one reference is ours until the new folder has it.
        iso_node_take(node);
        if (iso_dir_add_node(to, node, ISO_REPLACE_NEVER) < 0)
            iso_node_unref(node);
    }
}

// libisofs gives 1 for a node whose data were read from an earlier session and 0 for one added
// since. Since folders are ruled out, replaceImported() never removes one.
bool DiscEngine::fromMedium(IsoNode *node)
{
    uint32_t lba = 0;
    return !ISO_NODE_IS_DIR(node) && iso_node_get_old_image_lba(node, &lba, 0) == 1;
}

bool DiscEngine::askReplace(const QString &path, const QString &newSource, const QString &name)
{
    // The handler answers through this reference, so it must be connected directly. With no
    // handler, or one that leaves it alone, the answer is no.
    bool replace = false;
    m_inEvent = true;
    emit ReplaceImportedISOFile(path, newSource, name, replace);
    m_inEvent = false;
    return replace;
}

bool DiscEngine::replaceImported(IsoNode *existing, const QString &path, const QString &newSource)
{
    // The name is copied first: removing the node frees it, and the event below still needs the
    // name.
    const QString name = QString::fromUtf8(iso_node_get_name(existing));
    if (!fromMedium(existing) || !askReplace(path, newSource, name))
        return false;
    iso_node_remove(existing);
    emit ISOItemRemoved(path, name, false);
    return true;
}

void DiscEngine::keepReplacement(const QString &path, IsoNode *node)
{
    // A null node means the addition failed, and then there is no answer to keep. mergeInto()
    // compares the stored source with that of the node it moves.
    if (node)
        m_replacedImports.insert(path, sourcePath(node));
}

bool DiscEngine::StartWrite()
{
    if (!m_image || !begin(Operation::WriteImage))
        return false;
    const DiscMedium disc = m_drive->medium();
    const qint64 blocks = ImageSizeBlocks();
    // Besides an unready or unsuitable medium, an image without a positive size is refused, before
    // the drive is given anything.
    if (!disc.ready || (disc.status != 0 && disc.status != 1) || blocks <= 0) {
        refuse();
        return false;
    }
    // An exact fit passes. An image of 360000 blocks on a disc with 350000 free is refused, with
    // 737280000 and 716800000 bytes as the sizes to show.
    if (CheckFreeSpace && blocks > disc.freeBlocks) {
        refuse(discEngineTooSmall(blocks, disc.freeBlocks));
        return false;
    }
    m_progress.blocks = blocks;
    // With a cache the drive is not started here but by pollCache(), once all is copied. A refusal
    // by the drive therefore comes as a false result without a cache, and as a WriteError event
    // with one.
    if (CacheImage) {
        m_cache = std::make_unique<DiscImageCache>(m_image, m_reads);
        m_caching = true;
    } else {
        QString refusal;
        if (!startImageWrite(&refusal)) {
            refuse(refusal);
            return false;
        }
    }
    startPoll();
    return true;
}

bool DiscEngine::startImageWrite(QString *refusal)
{
    bool started = false;
    ZipEventPump pump;
    pump.run([&] { started = m_drive->startImageWrite(m_image, writeSettings(), refusal); });
    return started;
}

// The values are read when the drive is started. For a cached image that is after the caching, not
// when StartWrite() was called.
DiscWriteSettings DiscEngine::writeSettings() const
{
    DiscWriteSettings settings;
    settings.image = m_settings;
    settings.simulate = SimulateWrite;
    settings.closeDisc = CloseDiscAfterWrite;
    settings.burnProof = m_burnProof;
    settings.speed = m_writeSpeed;
    settings.cacheImage = CacheImage;
    return settings;
}

bool DiscEngine::WriteDiscFromISO(const QString &fileName)
{
    // The file looked at is the file written, whatever takes its name meanwhile.
    QFile file;
    if (!SharedFolderFile::openForReading(file, fileName))
        return false;
    const qint64 size = file.size();
    // The file's size is tested before begin(), so an empty file or one that does not end on a
    // block boundary never claims the writer.
    if (size <= 0 || size % DiscIsoWriter::BlockBytes != 0 || !begin(Operation::WriteFile))
        return false;
    const DiscMedium disc = m_drive->medium();
    // The image is made for its own first block: it goes on a blank medium, or from the
    // start of an overwriteable one.
    const qint64 blocks = size / DiscIsoWriter::BlockBytes;
    if (!disc.ready || (disc.status != 0 && !disc.overwriteable)) {
        refuse();
        return false;
    }
    // Free space counts on a blank medium only. One that is overwritten from its start is not
    // limited by what its present content leaves free.
    if (CheckFreeSpace && disc.status == 0 && blocks > disc.freeBlocks) {
        refuse(discEngineTooSmall(blocks, disc.freeBlocks));
        return false;
    }
    m_progress.blocks = blocks;
    QString refusal;
    bool started = false;
    ZipEventPump pump;
    // The drive gets the open descriptor, not the name. The local file object closes it when this
    // method returns, long before the write ends, so the drive has to keep a descriptor of its
    // own.
    pump.run([&] { started = m_drive->startFileWrite(file.handle(), size, writeSettings(), &refusal); });
    if (!started) {
        refuse(refusal);
        return false;
    }
    startPoll();
    return true;
}

void DiscEngine::CancelWrite()
{
    // Closing a session cannot be stopped.
    if (m_operation == Operation::None || m_operation == Operation::Close || m_cancelled)
        return;
    // This only asks for the stop; the closing event comes from a later poll. While caching, the
    // request goes to the cache, and once started, to the drive. For a write before its first poll
    // the flag is all there is, and announce() passes it on.
    m_cancelled = true;
    if (m_caching)
        m_cache->cancel();
    else if (m_started)
        m_drive->cancel();
}

void DiscEngine::AboutBox()
{
    int major = 0, minor = 0, micro = 0;
    // The libraries are asked at run time, so the numbers are those of the versions loaded, not of
    // the headers built against.
    burn_version(&major, &minor, &micro);
    const QString burnVersion = QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(micro);
    iso_lib_version(&major, &minor, &micro);
    const QString isoVersion = QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(micro);
    isoburn_version(&major, &minor, &micro);
    const QString isoburnVersion = QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(micro);
    SystemMessageBox::show(nullptr,
                           tr("Writes discs with libburn %1, libisofs %2 and libisoburn %3.")
                               .arg(burnVersion, isoVersion, isoburnVersion),
                           MsgBoxStyle::Information, tr("Disc engine"));
}

// Raises an event with the poll held off: handlers may open modal boxes.
template<typename Emit>
void DiscEngine::raise(Emit emitter)
{
    // The former value is put back instead of false, so that an event raised inside another one's
    // handler does not let poll() in while the outer handler still runs.
    const bool held = m_inEvent;
    m_inEvent = true;
    emitter();
    m_inEvent = held;
}

void DiscEngine::poll()
{
    // A handler with an open box lets the timer tick on; such ticks end here and raise no events
    // out of order.
    if (m_inEvent || m_operation == Operation::None)
        return;
    // The first tick does nothing but announce. The drive's state is asked from the next one on,
    // when an erase has been started too.
    if (!m_started) {
        m_started = true;
        announce();
        return;
    }
    if (m_caching) {
        pollCache();
        return;
    }
    reportReads();
    // Tested again because handlers have just run.
    if (m_inEvent || m_operation == Operation::None)
        return;
    DiscProgress progress;
    const DiscDriveState state = m_drive->state(&progress);
    // A report without a block count does not replace the last one, so TrackWriteStart can still
    // tell the planned length.
    if (progress.blocks > 0)
        m_progress = progress;
    switch (state) {
    case DiscDriveState::Idle:
        finish();
        return;
    case DiscDriveState::Writing:
        // Going back to None makes the next track raise TrackWriteStart again: the stages run
        // Track, ClosingTrack, None, Track.
        if (m_stage == WriteStage::ClosingTrack) // the next track
            m_stage = WriteStage::None;
        if (m_stage < WriteStage::Track) {
            reachStage(WriteStage::Track);
        } else {
            raise([&] { emit TrackWriteStatus(progress.track, progress.blocksWritten, progress.bufferUsed); });
            if (m_operation != Operation::None)
                raise([&] { emit ReadBufferStatus(progress.fifoUsed); });
        }
        break;
    case DiscDriveState::ClosingTrack:
        reachStage(WriteStage::ClosingTrack);
        break;
    case DiscDriveState::ClosingSession:
        reachStage(WriteStage::Closing);
        break;
    default:
        break;
    }
}

// If the first state seen is ClosingSession, the loop climbs from None through all three stages:
// TrackWriteStart with ReadBufferStatus, ClosingTrack, then ClosingSession or ClosingDisc. A stage
// already reached raises nothing.
void DiscEngine::reachStage(WriteStage stage)
{
    while (m_stage < stage) {
        m_stage = WriteStage(int(m_stage) + 1);
        const DiscProgress track = m_progress;
        switch (m_stage) {
        case WriteStage::Track:
            raise([&] { emit TrackWriteStart(track.track, track.blocks); });
            // Every track reports its fifo at least once, however short it is.
            raise([&] { emit ReadBufferStatus(track.fifoUsed); });
            break;
        case WriteStage::ClosingTrack:
            raise([&] { emit ClosingTrack(track.track); });
            break;
        default:
            raise([this] {
                if (m_closeDisc)
                    emit ClosingDisc();
                else
                    emit ClosingSession();
            });
            break;
        }
    }
}

void DiscEngine::announce()
{
    switch (m_operation) {
    case Operation::Erase:
        raise([this] { emit ErasingDisc(); });
        if (m_operation != Operation::None)
            m_drive->startErase(m_quickErase);
        return;
    case Operation::Close:
        m_stage = WriteStage::ClosingTrack; // no track is written
        reachStage(WriteStage::Closing);
        return;
    default:
        raise([this] { emit PreparingToWrite(); });
        // For a cached image CreatingDirectories waits until the cache is whole. A write from an
        // ISO file raises neither event, as it has no folder tree to lay out.
        if (m_caching && m_operation != Operation::None)
            raise([this] { emit CachingTrack(1, m_cache->blocks()); });
        else if (m_operation == Operation::WriteImage)
            raise([this] { emit CreatingDirectories(); });
        // A cancel before this first poll found m_started still false and only set the flag, so
        // the drive is told now. A cache was told directly.
        if (!m_caching && m_cancelled && m_operation != Operation::None)
            m_drive->cancel();
    }
}

void DiscEngine::pollCache()
{
    // Read before the reports and the block count. If the cache ended between them, reading it
    // later would close the operation without the last figures having been raised.
    const bool done = m_cache->done();
    reportReads();
    if (m_inEvent || m_operation == Operation::None)
        return;
    raise([this] { emit CachingTrackStatus(m_cache->blocksCached()); });
    if (!done || m_inEvent || m_operation == Operation::None)
        return;
    // The cache can no longer be stopped; a cancel from here on stops the drive.
    const QString cacheError = m_cache->error();
    // A cancel comes before any error, and an unreadable file (code 2) before the cache's own
    // error (code 0). A refusal by the drive further down has code 3.
    if (m_cancelled)
        endUnwritten([this] { emit WritingCancelled(); });
    else if (m_reads->failed())
        endUnwritten([this] { emit WriteError(2, 0); });
    else if (!cacheError.isEmpty()) {
        setDeviceErrorData(cacheError);
        endUnwritten([this] { emit WriteError(0, 0); });
    } else {
        raise([this] { emit CreatingDirectories(); });
        if (m_operation == Operation::None)
            return;
        QString refusal;
        m_inEvent = true; // no poll while the drive takes the image
        const bool started = startImageWrite(&refusal);
        m_inEvent = false;
        m_caching = false;
        if (!started) {
            // Releases the engine before the event, so that the handler finds the reason in
            // DeviceErrorData and may start a new operation.
            refuse(refusal);
            raise([this] { emit WriteError(3, 0); });
        } else if (m_cancelled) {
            m_drive->cancel();
        }
    }
}

template<typename Emit>
void DiscEngine::endUnwritten(Emit emitter)
{
    DiscLibraries::takeMessages();
    // Comes before the event so that the handler finds the engine free. The cache is gone by then,
    // so an emitter must not use it.
    release();
    raise(emitter);
}

void DiscEngine::reportReads()
{
    const qint64 opened = m_reads->opened();
    // Only the latest count is told: if it went from 3 to 7 since the last poll, there is one
    // ReadingFile with 7.
    if (opened != m_reportedReads) {
        m_reportedReads = opened;
        raise([&] { emit ReadingFile(opened); });
    }
    for (const DiscFileReads::Failure &failure : m_reads->takeFailures())
        raise([&] { emit TrackFileError(failure.code, failure.file); });
}

void DiscEngine::release()
{
    if (m_poll)
        m_poll->stop();
    m_caching = false;
    m_cache.reset();
    // A closed session leaves an import as it was: the next write still grows it.
    if (m_operation != Operation::Close || !m_imported) {
        // After a write or an erase the import is over, and the session must be imported again
        // before another write can append.
        m_drive.reset();
        m_imported = false;
    }
    m_operation = Operation::None;
    DiscDevices::unclaim(m_claimed);
    m_claimed.clear();
}

void DiscEngine::refuse(const QString &reason)
{
    QStringList errors;
    DiscLibraries::takeMessages(nullptr, &errors);
    // The given reason stands first, with the libraries' errors below it, one a line.
    if (!reason.isEmpty())
        errors.prepend(reason);
    setDeviceErrorData(errors.join(QLatin1Char('\n')));
    release();
}

void DiscEngine::finish()
{
    // Copied because release() sets m_operation back to None before the closing event is chosen.
    const Operation operation = m_operation;
    // A session with a file that could not be read is never made the medium's last.
    const DiscOutcome outcome = m_drive->finish(!SimulateWrite && !m_reads->failed());
    // A read error counts whether the image's files reported it or the libraries did in their
    // messages.
    const bool fileError = m_reads->failed()
        || !outcome.errors.filter(QStringLiteral("ERRFILE")).isEmpty();
    setDeviceErrorData(outcome.errors.join(QLatin1Char('\n')));
    const bool cancelled = m_cancelled;
    reportReads();
    release();
    // The first case that fits gives the one closing event. A cancelled erase is not reported as
    // cancelled but by its outcome.
    if (cancelled && operation != Operation::Erase)
        raise([this] { emit WritingCancelled(); });
    else if (fileError)
        raise([this] { emit WriteError(2, 0); });
    else if (!outcome.ok)
        raise([&] { emit WriteError(3, outcome.code); });
    else if (operation == Operation::Erase)
        raise([this] { emit EraseComplete(); });
    else {
        // The drive may have gone idle before a poll saw its last stages, so they are made up for
        // here, on success only. A close operation has reached this stage already and raises
        // nothing twice.
        reachStage(WriteStage::Closing);
        raise([this] { emit WritingComplete(); });
    }
}

void DiscEngine::abandon()
{
    if (m_operation != Operation::None && m_started && !m_caching) {
        m_drive->cancel();
        // Blocks the calling thread, asking every 50 milliseconds, until the drive is idle. No
        // events are raised on the way, and only then is the drive finished and let go.
        while (m_drive->state(nullptr) != DiscDriveState::Idle)
            QThread::msleep(50);
        m_drive->finish(false);
    }
    release();
}
