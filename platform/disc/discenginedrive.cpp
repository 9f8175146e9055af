// The drive half of the disc engine: writers, the medium, writing and erasing.

#include "platform/disc/discengine.h"

#include "platform/disc/discburnapi.h"
#include "platform/disc/discfilestream.h"
#include "platform/disc/discimagepath.h"
#include "platform/disc/disclibraries.h"
#include "platform/zip/zipeventpump.h"

#include <QFile>
#include <QMessageBox>
#include <QThread>
#include <QTimer>


#include <vector>

namespace {

constexpr int PollMilliseconds = 100;

// Whether a file node's data lies in an earlier session of the medium.
bool fromMedium(IsoNode *node)
{
    uint32_t lba = 0;
    return !ISO_NODE_IS_DIR(node) && iso_node_get_old_image_lba(node, &lba, 0) == 1;
}

QString sourcePath(IsoNode *node)
{
    return ISO_NODE_IS_FILE(node) ? DiscFileStream::sourcePath(reinterpret_cast<IsoFile *>(node))
                                  : QString();
}

} // namespace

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
    return DiscDevices::list().value(index).identity;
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
    if (m_operation != Operation::None || index < 0 || index >= DeviceCount())
        return false;
    if (index != m_device) {
        m_drive.reset();
        m_imported = false;
    }
    m_device = index;
    return true;
}

bool DiscEngine::holdDrive()
{
    if (m_drive)
        return true;
    const DiscDevice *device = selectedDevice();
    if (!device)
        return false;
    QString error;
    ZipEventPump pump;
    pump.run([&] { m_drive = DiscDrive::grab(*device, &error); });
    if (!m_drive)
        setDeviceErrorData(error);
    return bool(m_drive);
}

DiscMedium DiscEngine::medium()
{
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
    if (!device || code != RewritableDiscs)
        return false;
    if (device->pseudo)
        return true;
    const bool held = bool(m_drive);
    const bool rewritable = holdDrive() && m_drive->writesRewritable();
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
    if (device->pseudo)
        return true;
    if (!holdDrive())
        return false;
    isoburn_drive_release(m_drive->handle(), 1);
    m_drive.reset();
    m_imported = false;
    return true;
}

bool DiscEngine::CloseTray()
{
    // Grabbing a drive loads its tray.
    const bool ok = holdDrive();
    if (m_operation == Operation::None && !m_imported)
        m_drive.reset();
    return ok;
}

bool DiscEngine::MediaReady()
{
    return medium().ready;
}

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

bool DiscEngine::begin(Operation operation)
{
    const DiscDevice *device = selectedDevice();
    if (m_operation != Operation::None || m_busy || !device)
        return false;
    if (!DiscDevices::claim(device->identity))
        return false;
    m_claimed = device->identity;
    if (!holdDrive()) {
        DiscDevices::unclaim(m_claimed);
        m_claimed.clear();
        return false;
    }
    m_operation = operation;
    m_cancelled = false;
    m_started = false;
    m_lastState = -1;
    m_reads->reset();
    m_reportedReads = 0;
    DiscLibraries::takeMessages();
    return true;
}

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
    m_quickErase = quick;
    startPoll();
    return true;
}

bool DiscEngine::CloseSessionOrDisc(bool wholeDisc)
{
    if (m_operation != Operation::None || !holdDrive())
        return false;
    bool ok = false;
    if (m_drive->medium().lastSessionState == 1) {
        burn_write_opts *opts = burn_write_opts_new(m_drive->handle());
        burn_write_opts_set_multi(opts, wholeDisc ? 0 : 1);
        ok = burn_disc_close_damaged(opts, 0) > 0;
        burn_write_opts_free(opts);
    }
    if (!m_imported)
        m_drive.reset();
    return ok;
}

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
    isoburn_read_opts *opts = nullptr;
    isoburn_ropt_new(&opts, 0);
    // The read options start out pretending a blank medium. Rock Ridge names, else
    // Joliet's, else the ISO names.
    isoburn_ropt_set_extensions(opts, isoburn_ropt_noiso1999);
    int result = 0;
    ZipEventPump pump;
    pump.run([&] { result = isoburn_read_image(m_drive->handle(), opts, &imported); });
    isoburn_ropt_destroy(&opts, 0);
    DiscLibraries::takeMessages();
    if (result <= 0 || !imported)
        return true;
    Busy busy(m_busy);
    iso_tree_set_follow_symlinks(imported, 1);
    mergeInto(imported, iso_image_get_root(m_image), iso_image_get_root(imported), QString());
    iso_image_unref(m_image);
    m_image = imported;
    m_imported = true;
    return true;
}

// Moves the items that were added by hand into the imported tree. Items of an earlier
// import of the medium make way for the fresh ones; any other collision with an
// imported file is put to the handler.
void DiscEngine::mergeInto(IsoImage *imported, IsoDir *from, IsoDir *to, const QString &path)
{
    for (IsoNode *node : childNodes(from)) {
        const QString name = QString::fromUtf8(iso_node_get_name(node));
        const QString childPath = DiscImagePath::child(path, name);
        if (fromMedium(node))
            continue;
        IsoNode *existing = nullptr;
        iso_dir_get_node(to, iso_node_get_name(node), &existing);
        if (existing && ISO_NODE_IS_DIR(existing) && ISO_NODE_IS_DIR(node)) {
            mergeInto(imported, reinterpret_cast<IsoDir *>(node), reinterpret_cast<IsoDir *>(existing),
                      childPath);
            continue;
        }
        if (existing) {
            const QString source = sourcePath(node);
            const auto answered = m_replacedImports.constFind(childPath);
            bool replace = answered != m_replacedImports.cend() && *answered == source;
            if (!replace) {
                m_inEvent = true;
                emit ReplaceImportedISOFile(childPath, source, name, replace);
                m_inEvent = false;
            }
            if (!replace)
                continue;
            m_replacedImports.insert(childPath, source);
            iso_node_remove(existing);
        }
        iso_node_ref(node);
        iso_node_take(node);
        if (iso_dir_add_node(to, node, ISO_REPLACE_NEVER) < 0)
            iso_node_unref(node);
    }
    Q_UNUSED(imported);
}

bool DiscEngine::StartWrite()
{
    if (!m_image || !begin(Operation::WriteImage))
        return false;
    burn_drive *drive = m_drive->handle();
    const DiscMedium disc = m_drive->medium();
    const qint64 blocks = ImageSizeBlocks();
    if (!disc.ready || (disc.status != 0 && disc.status != 1) || blocks <= 0
        || (CheckFreeSpace && blocks > disc.freeBlocks)) {
        refuse();
        return false;
    }
    // Without an import the session holds the new tree alone, after any the medium
    // holds. After one the drive holds our image already, unless the image was
    // cleared since.
    iso_image_ref(m_image);
    isoburn_attach_image(drive, m_image);
    DiscIsoWriter::applySettings(m_image, m_settings);
    isoburn_imgen_opts *opts = nullptr;
    isoburn_igopt_new(&opts, 0);
    isoburn_igopt_set_level(opts, m_settings.level1Names ? 1 : 3);
    isoburn_igopt_set_extensions(opts, isoburn_igopt_rockridge
                                           | (m_settings.joliet ? isoburn_igopt_joliet : 0));
    isoburn_igopt_set_relaxed(opts, isoburn_igopt_no_force_dots | isoburn_igopt_joliet_longer_paths);
    // A large buffer is filled before the writer starts when the image is cached.
    isoburn_igopt_set_fifo_size(opts, (CacheImage ? 64 : 4) * 1024 * 1024);
    burn_disc *prepared = nullptr;
    const int result = isoburn_prepare_disc(drive, &prepared, opts);
    isoburn_igopt_destroy(&opts, 0);
    if (result <= 0 || !prepared) {
        refuse();
        return false;
    }
    m_disc = prepared;
    burn_write_opts *write = writeOptions(drive, prepared);
    if (!write) {
        isoburn_cancel_prepared_write(drive, nullptr, 0);
        refuse(m_refusal);
        return false;
    }
    isoburn_disc_write(write, prepared);
    burn_write_opts_free(write);
    startPoll();
    return true;
}

// The write settings for `disc`; null when the drive cannot write it (the reasons in
// m_refusal).
burn_write_opts *DiscEngine::writeOptions(burn_drive *drive, burn_disc *disc)
{
    burn_write_opts *write = burn_write_opts_new(drive);
    burn_write_opts_set_perform_opc(write, 0);
    // Overwriteable media and pseudo-drives carry their sessions in the image itself.
    const bool emulated = isoburn_needs_emulation(drive) > 0;
    burn_write_opts_set_multi(write, CloseDiscAfterWrite || emulated ? 0 : 1);
    burn_write_opts_set_simulate(write, SimulateWrite ? 1 : 0);
    burn_write_opts_set_underrun_proof(write, m_burnProof ? 1 : 0);
    char reasons[BURN_REASONS_LEN] = {};
    if (burn_write_opts_auto_write_type(write, disc, reasons, 0) == BURN_WRITE_NONE) {
        m_refusal = QString::fromLocal8Bit(reasons);
        burn_write_opts_free(write);
        return nullptr;
    }
    // Speeds are asked in kB/s: 1x of a CD is 176.4 kB/s; 0 is the drive's fastest.
    burn_drive_set_speed(drive, 0, m_writeSpeed > 0 ? int(m_writeSpeed * 176.4) : 0);
    return write;
}

bool DiscEngine::WriteDiscFromISO(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0
        || file.size() % DiscIsoWriter::BlockBytes != 0 || !begin(Operation::WriteFile))
        return false;
    file.close();
    burn_drive *drive = m_drive->handle();
    const DiscMedium disc = m_drive->medium();
    // The image is made for its own first block: it goes on a blank medium, or from the
    // start of an overwriteable one.
    const bool overwrite = isoburn_needs_emulation(drive) > 0;
    const qint64 blocks = file.size() / DiscIsoWriter::BlockBytes;
    if (!disc.ready || (disc.status != 0 && !overwrite)
        || (CheckFreeSpace && disc.status == 0 && blocks > disc.freeBlocks)) {
        refuse();
        return false;
    }
    burn::burn_source *data = burn_file_source_new(QFile::encodeName(fileName).constData(), nullptr);
    burn::burn_source *fifo = data ? burn_fifo_source_new(data, 2048, (CacheImage ? 32768 : 2048), 0)
                             : nullptr;
    if (data)
        burn_source_free(data);
    if (!fifo) {
        refuse();
        return false;
    }
    burn_disc *target = burn_disc_create();
    burn_session *session = burn_session_create();
    burn_track *track = burn_track_create();
    burn_disc_add_session(target, session, BURN_POS_END);
    burn_track_define_data(track, 0, 0, 1, BURN_MODE1);
    burn_track_set_source(track, fifo);
    burn_session_add_track(session, track, BURN_POS_END);
    burn_source_free(fifo);
    burn_track_free(track);
    burn_session_free(session);
    m_disc = target;

    burn_write_opts *write = writeOptions(drive, target);
    if (write && overwrite)
        burn_write_opts_set_start_byte(write, 0);
    if (!write) {
        refuse(m_refusal);
        return false;
    }
    burn_disc_write(write, target);
    burn_write_opts_free(write);
    startPoll();
    return true;
}

void DiscEngine::CancelWrite()
{
    if (m_operation == Operation::None || m_cancelled)
        return;
    m_cancelled = true;
    if (m_started)
        burn_drive_cancel(m_drive->handle());
}

void DiscEngine::AboutBox()
{
    int major = 0, minor = 0, micro = 0;
    burn_version(&major, &minor, &micro);
    const QString burnVersion = QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(micro);
    iso_lib_version(&major, &minor, &micro);
    const QString isoVersion = QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(micro);
    isoburn_version(&major, &minor, &micro);
    const QString isoburnVersion = QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(micro);
    QMessageBox::about(nullptr, tr("Disc engine"),
                       tr("Writes discs with libburn %1, libisofs %2 and libisoburn %3.")
                           .arg(burnVersion, isoVersion, isoburnVersion));
}

// Raises an event with the poll held off: handlers may open modal boxes.
template<typename Emit>
void DiscEngine::raise(Emit emitter)
{
    const bool held = m_inEvent;
    m_inEvent = true;
    emitter();
    m_inEvent = held;
}

void DiscEngine::poll()
{
    if (m_inEvent || m_operation == Operation::None)
        return;
    burn_drive *drive = m_drive->handle();
    if (!m_started) {
        m_started = true;
        if (m_operation == Operation::Erase) {
            raise([this] { emit ErasingDisc(); });
            if (m_operation == Operation::None)
                return;
            isoburn_disc_erase(drive, m_quickErase ? 1 : 0);
        } else {
            raise([this] { emit PreparingToWrite(); });
            if (m_cancelled)
                burn_drive_cancel(drive);
        }
        return;
    }
    reportReads();
    if (m_inEvent || m_operation == Operation::None)
        return;
    burn_progress progress{};
    const burn_drive_status state = burn_drive_get_status(drive, &progress);
    const bool changed = int(state) != m_lastState;
    m_lastState = int(state);
    switch (state) {
    case BURN_DRIVE_IDLE:
        finish();
        return;
    case BURN_DRIVE_WRITING:
    case BURN_DRIVE_WRITING_PREGAP:
    case BURN_DRIVE_WRITING_LEADIN:
    case BURN_DRIVE_WRITING_LEADOUT:
        if (changed && state == BURN_DRIVE_WRITING)
            raise([&] { emit TrackWriteStart(progress.track + 1, qint64(progress.sectors)); });
        else if (state == BURN_DRIVE_WRITING) {
            const int used = progress.buffer_capacity > 0
                ? int(100 - (100 * progress.buffer_available) / progress.buffer_capacity)
                : 0;
            raise([&] { emit TrackWriteStatus(progress.track + 1, qint64(progress.sector), used); });
        }
        break;
    case BURN_DRIVE_CLOSING_TRACK:
        if (changed)
            raise([&] { emit ClosingTrack(progress.track + 1); });
        break;
    case BURN_DRIVE_CLOSING_SESSION:
        if (changed)
            raise([this] {
                if (CloseDiscAfterWrite)
                    emit ClosingDisc();
                else
                    emit ClosingSession();
            });
        break;
    default:
        break;
    }
}

void DiscEngine::reportReads()
{
    const qint64 opened = m_reads->opened();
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
    if (m_disc)
        burn_disc_free(m_disc);
    m_disc = nullptr;
    m_drive.reset();
    m_imported = false;
    m_operation = Operation::None;
    DiscDevices::unclaim(m_claimed);
    m_claimed.clear();
}

void DiscEngine::refuse(const QString &reason)
{
    QStringList errors;
    DiscLibraries::takeMessages(nullptr, &errors);
    if (!reason.isEmpty())
        errors.prepend(reason);
    setDeviceErrorData(errors.join(QLatin1Char('\n')));
    release();
}

void DiscEngine::finish()
{
    burn_drive *drive = m_drive->handle();
    const Operation operation = m_operation;
    // Blanking an overwriteable medium or a pseudo-drive only invalidates its image,
    // at once; the grab keeps the medium's former state until the drive is grabbed
    // again. A failed blanking cancels the run, and so does a refused write.
    bool ok = isoburn_drive_wrote_well(drive) > 0;
    if (operation == Operation::WriteImage)
        isoburn_sync_after_write(drive, nullptr, 0);
    // A write the library refused leaves the drive idle and "well written": its
    // messages tell.
    QStringList errors;
    int code = 0;
    if (DiscLibraries::takeMessages(nullptr, &errors, &code))
        ok = false;
    const bool fileError = m_reads->failed() || !errors.filter(QStringLiteral("ERRFILE")).isEmpty();
    // A session with a file that could not be read is never made the medium's last.
    if (ok && !fileError && operation == Operation::WriteImage && !SimulateWrite
        && isoburn_activate_session(drive) <= 0) {
        ok = false;
        DiscLibraries::takeMessages(nullptr, &errors, &code);
    }
    setDeviceErrorData(errors.join(QLatin1Char('\n')));
    const bool cancelled = m_cancelled;
    reportReads();
    release();
    if (cancelled && operation != Operation::Erase)
        raise([this] { emit WritingCancelled(); });
    else if (fileError)
        raise([this] { emit WriteError(2, 0); });
    else if (!ok)
        raise([&] { emit WriteError(3, code); });
    else if (operation == Operation::Erase)
        raise([this] { emit EraseComplete(); });
    else
        raise([this] { emit WritingComplete(); });
}

void DiscEngine::abandon()
{
    if (m_operation != Operation::None && m_started) {
        burn_drive_cancel(m_drive->handle());
        while (burn_drive_get_status(m_drive->handle(), nullptr) != BURN_DRIVE_IDLE)
            QThread::msleep(50);
    }
    release();
}
