#include "platform/disc/discburndrive.h"

#include "platform/disc/discburnapi.h"
#include "platform/disc/disclibraries.h"

#include <QFileInfo>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

// How long a write's thread is given, once the drive reports idle, to finish with it.
constexpr unsigned long WriteThreadTailMilliseconds = 200;

QString text(const char *chars, int size)
{
    return QString::fromLatin1(chars, qstrnlen(chars, size)).trimmed();
}

DiscDevice pseudoDevice(const QString &file)
{
    DiscDevice device;
    const QFileInfo info(file);
    device.identity = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    device.address = QStringLiteral("stdio:") + device.identity;
    device.pseudo = true;
    return device;
}

int cdType(burn_drive *drive)
{
    char discType[80] = {};
    char bar[9] = {};
    unsigned int id = 0;
    int appCode = 0;
    int valid = 0;
    if (burn_disc_get_cd_info(drive, discType, &id, bar, &appCode, &valid) <= 0 || !(valid & 1))
        return 255;
    const QByteArray kind(discType);
    if (kind.startsWith("CD-DA"))
        return 0;
    if (kind.startsWith("CD-I"))
        return 16;
    if (kind.startsWith("CD-ROM XA"))
        return 32;
    return 255;
}

// Speeds of 1x in kB/s of the medium families.
double unitSpeed(int profile)
{
    if (profile >= 0x08 && profile <= 0x0a)
        return 176.4;
    if (profile >= 0x40 && profile <= 0x43)
        return 4495.5;
    return 1385.0;
}

class BurnDrive : public DiscDrive
{
public:
    BurnDrive(const DiscDevice &device, burn_drive_info *infos)
        : DiscDrive(device)
        , m_infos(infos)
    {
    }

    ~BurnDrive() override
    {
        if (m_closer.joinable())
            m_closer.join();
        if (m_disc)
            burn_disc_free(m_disc);
        if (m_fifo)
            burn_source_free(m_fifo);
        if (!m_released)
            isoburn_drive_release(handle(), 0);
        burn_drive_info_free(m_infos);
    }

    DiscMedium medium() const override;
    QString vendor() const override { return text(m_infos[0].vendor, sizeof m_infos[0].vendor); }
    QString product() const override { return text(m_infos[0].product, sizeof m_infos[0].product); }

    bool writesRewritable() const override
    {
        return device().pseudo || m_infos[0].write_cdrw || m_infos[0].write_dvdram;
    }

    void eject() override
    {
        if (!m_released)
            isoburn_drive_release(handle(), 1);
        m_released = true;
    }

    bool startClose(bool wholeDisc) override;
    Iso_Image *importSession() override;
    bool startImageWrite(Iso_Image *image, const DiscWriteSettings &settings,
                         QString *refusal) override;
    bool startFileWrite(int image, qint64 size, const DiscWriteSettings &settings,
                        QString *refusal) override;
    void startErase(bool quick) override { isoburn_disc_erase(handle(), quick ? 1 : 0); }
    DiscDriveState state(DiscProgress *progress) override;
    void cancel() override
    {
        m_cancelled = true;
        burn_drive_cancel(handle());
    }
    DiscOutcome finish(bool activate) override;

private:
    burn_drive *handle() const { return m_infos[0].drive; }
    // The write settings for `disc`; null when the drive cannot write it.
    burn_write_opts *writeOptions(burn_disc *disc, const DiscWriteSettings &settings,
                                  QString *refusal);

    // Runs `write`, again while libburn refuses it because the thread of a cancelled
    // run is still winding down (which goes on for a while after the drive reports
    // idle). False when that lasts too long.
    bool submit(const std::function<void()> &write, QString *refusal);

    // A cancelled write's thread goes on after the drive reports idle and ends with
    // "Burn run failed": that message is awaited (briefly) so that it is this run's
    // and never the next write's.
    void awaitCancelledRunsEnd(QStringList *errors, int *code);

    // How full the fifo of the write under way is, in percent; 0 without one.
    int fifoUsed() const;

    burn_drive_info *m_infos;
    burn_disc *m_disc = nullptr;
    // The fifo of an ISO file's write; an image's write has libisoburn's.
    burn::burn_source *m_fifo = nullptr;
    // Errors reported while the write was started.
    QStringList m_startErrors;
    int m_startCode = 0;
    bool m_imageWrite = false;
    bool m_cancelled = false;
    bool m_released = false;
    // A close runs on a thread of its own: libburn's call waits for the drive.
    std::thread m_closer;
    std::atomic<bool> m_closing{false};
    bool m_closed = false;
};

DiscMedium BurnDrive::medium() const
{
    DiscMedium medium;
    burn_drive *drive = handle();
    switch (isoburn_disc_get_status(drive)) {
    case BURN_DISC_BLANK:
        medium.status = 0;
        break;
    case BURN_DISC_APPENDABLE:
        medium.status = 1;
        break;
    case BURN_DISC_FULL:
        medium.status = 2;
        break;
    case BURN_DISC_EMPTY:
    case BURN_DISC_UNREADY:
        return medium;
    default:
        medium.status = 3;
    }
    medium.ready = true;
    medium.type = cdType(drive);
    medium.rewritable = isoburn_disc_erasable(drive) > 0;
    medium.overwriteable = isoburn_needs_emulation(drive) > 0;
    if (isoburn_toc_disc *toc = isoburn_toc_drive_get_disc(drive)) {
        int count = 0;
        isoburn_toc_disc_get_sessions(toc, &count);
        medium.sessions = count;
        if (count > 0)
            medium.lastSessionState = isoburn_toc_disc_get_incmpl_sess(toc) > 0 ? 1 : 3;
        isoburn_toc_disc_free(toc);
    }
    int start = 0;
    if ((medium.status == 1 || medium.status == 2) && isoburn_disc_get_msc1(drive, &start) > 0)
        medium.lastSessionStart = start;
    burn_write_opts *opts = burn_write_opts_new(drive);
    medium.burnProof = burn_write_opts_set_underrun_proof(opts, 1) == 1;
    if (medium.status == 0 || medium.status == 1)
        medium.freeBlocks = qint64(isoburn_disc_available_space(drive, opts)) / 2048;
    burn_write_opts_free(opts);
    int profile = 0;
    char profileName[80] = {};
    burn_disc_get_profile(drive, &profile, profileName);
    if (!device().pseudo)
        medium.maxSpeed = int(burn_drive_get_write_speed(drive) / unitSpeed(profile));
    DiscLibraries::takeMessages();
    return medium;
}

bool BurnDrive::startClose(bool wholeDisc)
{
    if (medium().lastSessionState != 1 || m_closer.joinable())
        return false;
    m_closing = true;
    m_closer = std::thread([this, wholeDisc] {
        burn_write_opts *opts = burn_write_opts_new(handle());
        burn_write_opts_set_multi(opts, wholeDisc ? 0 : 1);
        m_closed = burn_disc_close_damaged(opts, 0) > 0;
        burn_write_opts_free(opts);
        m_closing = false;
    });
    return true;
}

Iso_Image *BurnDrive::importSession()
{
    IsoImage *imported = nullptr;
    isoburn_read_opts *opts = nullptr;
    isoburn_ropt_new(&opts, 0);
    // The read options start out pretending a blank medium. Rock Ridge names, else
    // Joliet's, else the ISO names.
    isoburn_ropt_set_extensions(opts, isoburn_ropt_noiso1999);
    const int result = isoburn_read_image(handle(), opts, &imported);
    isoburn_ropt_destroy(&opts, 0);
    DiscLibraries::takeMessages();
    if (result > 0)
        return imported;
    if (imported)
        iso_image_unref(imported);
    return nullptr;
}

burn_write_opts *BurnDrive::writeOptions(burn_disc *disc, const DiscWriteSettings &settings,
                                         QString *refusal)
{
    burn_drive *drive = handle();
    burn_write_opts *write = burn_write_opts_new(drive);
    burn_write_opts_set_perform_opc(write, 0);
    // Overwriteable media and pseudo-drives carry their sessions in the image itself.
    const bool emulated = isoburn_needs_emulation(drive) > 0;
    burn_write_opts_set_multi(write, settings.closeDisc || emulated ? 0 : 1);
    burn_write_opts_set_simulate(write, settings.simulate ? 1 : 0);
    burn_write_opts_set_underrun_proof(write, settings.burnProof ? 1 : 0);
    char reasons[BURN_REASONS_LEN] = {};
    if (burn_write_opts_auto_write_type(write, disc, reasons, 0) == BURN_WRITE_NONE) {
        *refusal = QString::fromLocal8Bit(reasons);
        burn_write_opts_free(write);
        return nullptr;
    }
    // Speeds are asked in kB/s: 1x of a CD is 176.4 kB/s; 0 is the drive's fastest.
    burn_drive_set_speed(drive, 0, settings.speed > 0 ? int(settings.speed * 176.4) : 0);
    return write;
}

bool BurnDrive::startImageWrite(Iso_Image *image, const DiscWriteSettings &settings,
                                QString *refusal)
{
    burn_drive *drive = handle();
    // After an import the drive holds this image already; otherwise the session holds
    // the new tree alone, after any the medium holds.
    iso_image_ref(image);
    isoburn_attach_image(drive, image);
    DiscIsoWriter::applySettings(image, settings.image);
    isoburn_imgen_opts *opts = nullptr;
    isoburn_igopt_new(&opts, 0);
    isoburn_igopt_set_level(opts, settings.image.level1Names ? 1 : 3);
    isoburn_igopt_set_extensions(opts, isoburn_igopt_rockridge
                                           | (settings.image.joliet ? isoburn_igopt_joliet : 0));
    isoburn_igopt_set_relaxed(opts, isoburn_igopt_no_force_dots | isoburn_igopt_joliet_longer_paths);
    // A large buffer is filled before the writer starts when the image is cached.
    isoburn_igopt_set_fifo_size(opts, (settings.cacheImage ? 64 : 4) * 1024 * 1024);
    burn_disc *prepared = nullptr;
    const int result = isoburn_prepare_disc(drive, &prepared, opts);
    isoburn_igopt_destroy(&opts, 0);
    if (result <= 0 || !prepared)
        return false;
    m_disc = prepared;
    burn_write_opts *write = writeOptions(prepared, settings, refusal);
    if (!write) {
        isoburn_cancel_prepared_write(drive, nullptr, 0);
        return false;
    }
    m_imageWrite = true;
    const bool started = submit([&] { isoburn_disc_write(write, prepared); }, refusal);
    burn_write_opts_free(write);
    if (!started) {
        m_imageWrite = false;
        isoburn_cancel_prepared_write(drive, nullptr, 0);
    }
    return started;
}

void BurnDrive::awaitCancelledRunsEnd(QStringList *errors, int *code)
{
    constexpr qint64 LimitMilliseconds = 3000;
    const auto ended = [errors] {
        return std::any_of(errors->cbegin(), errors->cend(), [](const QString &line) {
            return line.endsWith(QLatin1String("Burn run failed"));
        });
    };
    QElapsedTimer waited;
    waited.start();
    while (!ended() && waited.elapsed() < LimitMilliseconds) {
        QThread::msleep(20);
        DiscLibraries::takeMessages(nullptr, errors, *code ? nullptr : code);
    }
}

bool BurnDrive::submit(const std::function<void()> &write, QString *refusal)
{
    constexpr int StillBusy = 0x20102;
    constexpr qint64 BusyLimitMilliseconds = 60000;
    QElapsedTimer waited;
    waited.start();
    bool waitedForEarlierRun = false;
    for (;;) {
        write();
        m_startErrors.clear();
        m_startCode = 0;
        DiscLibraries::takeMessages(nullptr, &m_startErrors, &m_startCode);
        if (m_startCode != StillBusy) {
            // The earlier run's last word arrives as it ends: it is not this run's.
            if (waitedForEarlierRun
                && m_startErrors.removeIf([](const QString &line) {
                       return line.endsWith(QLatin1String("Burn run failed"));
                   }) > 0
                && m_startErrors.isEmpty())
                m_startCode = 0;
            return true;
        }
        waitedForEarlierRun = true;
        if (waited.elapsed() > BusyLimitMilliseconds) {
            *refusal = m_startErrors.join(QLatin1Char('\n'));
            return false;
        }
        QThread::msleep(100);
    }
}

bool BurnDrive::startFileWrite(int image, qint64 size, const DiscWriteSettings &settings,
                               QString *refusal)
{
    // The source closes its descriptor when it goes.
    const int own = ::fcntl(image, F_DUPFD_CLOEXEC, 0);
    burn::burn_source *data = own >= 0 ? burn_fd_source_new(own, -1, off_t(size)) : nullptr;
    if (!data && own >= 0)
        ::close(own);
    burn::burn_source *fifo = data ? burn_fifo_source_new(data, 2048, (settings.cacheImage ? 32768 : 2048), 0)
                             : nullptr;
    if (data)
        burn_source_free(data);
    if (!fifo)
        return false;
    burn_disc *target = burn_disc_create();
    burn_session *session = burn_session_create();
    burn_track *track = burn_track_create();
    burn_disc_add_session(target, session, BURN_POS_END);
    burn_track_define_data(track, 0, 0, 1, BURN_MODE1);
    burn_track_set_source(track, fifo);
    burn_session_add_track(session, track, BURN_POS_END);
    // Our reference keeps the fifo to be asked how full it is.
    m_fifo = fifo;
    burn_track_free(track);
    burn_session_free(session);
    m_disc = target;

    burn_write_opts *write = writeOptions(target, settings, refusal);
    if (!write)
        return false;
    // The image is made for its own first block: on an overwriteable medium it goes
    // to the start.
    if (isoburn_needs_emulation(handle()) > 0)
        burn_write_opts_set_start_byte(write, 0);
    const bool started = submit([&] { burn_disc_write(write, target); }, refusal);
    burn_write_opts_free(write);
    return started;
}

DiscDriveState BurnDrive::state(DiscProgress *progress)
{
    if (m_closer.joinable())
        return m_closing ? DiscDriveState::ClosingSession : DiscDriveState::Idle;
    burn_progress now{};
    const burn_drive_status status = burn_drive_get_status(handle(), &now);
    if (progress) {
        progress->track = now.track + 1;
        progress->blocks = now.sectors;
        progress->blocksWritten = now.sector;
        progress->bufferUsed = now.buffer_capacity > 0
            ? int(100 - (100 * qint64(now.buffer_available)) / qint64(now.buffer_capacity))
            : 0;
        progress->fifoUsed = fifoUsed();
    }
    switch (status) {
    case BURN_DRIVE_IDLE:
        return DiscDriveState::Idle;
    case BURN_DRIVE_WRITING:
        return DiscDriveState::Writing;
    case BURN_DRIVE_WRITING_PREGAP:
    case BURN_DRIVE_WRITING_LEADIN:
    case BURN_DRIVE_WRITING_LEADOUT:
        return DiscDriveState::WritingOther;
    case BURN_DRIVE_CLOSING_TRACK:
        return DiscDriveState::ClosingTrack;
    case BURN_DRIVE_CLOSING_SESSION:
        return DiscDriveState::ClosingSession;
    case BURN_DRIVE_ERASING:
        return DiscDriveState::Erasing;
    default:
        return DiscDriveState::Starting;
    }
}

int BurnDrive::fifoUsed() const
{
    int size = 0;
    int freeBytes = 0;
    char *status = nullptr;
    int result = -1;
    if (m_fifo)
        result = burn_fifo_inquire_status(m_fifo, &size, &freeBytes, &status);
    else if (m_imageWrite)
        result = isoburn_get_fifo_status(handle(), &size, &freeBytes, &status);
    if (result < 0 || size <= 0)
        return 0;
    return int(100 - (100 * qint64(qBound(0, freeBytes, size))) / qint64(size));
}

DiscOutcome BurnDrive::finish(bool activate)
{
    if (m_closer.joinable()) {
        m_closer.join();
        DiscOutcome outcome{m_closed, 0, {}};
        if (DiscLibraries::takeMessages(nullptr, &outcome.errors, &outcome.code))
            outcome.ok = false;
        return outcome;
    }
    burn_drive *drive = handle();
    // libburn reports a write idle a moment before its write thread has put back the
    // drive's own buffer: activating the session in that moment writes through a
    // buffer the thread then swaps away. The thread is given time to get past it.
    if (m_disc)
        QThread::msleep(WriteThreadTailMilliseconds);
    DiscOutcome outcome{true, m_startCode, m_startErrors};
    // Blanking an overwriteable medium or a pseudo-drive only invalidates its image,
    // at once; the grab keeps the medium's former state until the drive is grabbed
    // again. A failed blanking cancels the run, and so does a refused write.
    outcome.ok = isoburn_drive_wrote_well(drive) > 0 && outcome.ok;
    if (m_imageWrite)
        isoburn_sync_after_write(drive, nullptr, 0);
    // A write the library refused leaves the drive idle and "well written": its
    // messages tell.
    if (DiscLibraries::takeMessages(nullptr, &outcome.errors, outcome.code ? nullptr : &outcome.code)
        || !m_startErrors.isEmpty())
        outcome.ok = false;
    if (m_cancelled && m_disc) {
        awaitCancelledRunsEnd(&outcome.errors, &outcome.code);
        outcome.ok = false;
    }
    m_cancelled = false;
    m_startErrors.clear();
    m_startCode = 0;
    if (outcome.ok && activate && m_imageWrite && isoburn_activate_session(drive) <= 0) {
        outcome.ok = false;
        DiscLibraries::takeMessages(nullptr, &outcome.errors, &outcome.code);
    }
    m_imageWrite = false;
    if (m_disc)
        burn_disc_free(m_disc);
    m_disc = nullptr;
    if (m_fifo)
        burn_source_free(m_fifo);
    m_fifo = nullptr;
    return outcome;
}

} // namespace

DiscBurnBackend &DiscBurnBackend::instance()
{
    static DiscBurnBackend backend;
    return backend;
}

QList<DiscDevice> DiscBurnBackend::scan()
{
    QList<DiscDevice> devices;
    if (!DiscLibraries::ensureInitialised())
        return devices;
    burn_drive_info *infos = nullptr;
    unsigned int count = 0;
    // The scan runs on a thread of libburn's own and must be asked until it is over;
    // until then the library refuses to write or erase on any drive.
    int scanned = 0;
    while ((scanned = burn_drive_scan(&infos, &count)) == 0)
        QThread::msleep(10);
    if (scanned > 0) {
        for (unsigned int i = 0; i < count; ++i) {
            char address[BURN_DRIVE_ADR_LEN] = {};
            if (burn_drive_get_adr(&infos[i], address) <= 0)
                continue;
            DiscDevice device;
            device.address = QString::fromLocal8Bit(address);
            device.identity = QFileInfo(device.address).canonicalFilePath();
            if (device.identity.isEmpty())
                device.identity = device.address;
            device.vendor = text(infos[i].vendor, sizeof infos[i].vendor);
            device.product = text(infos[i].product, sizeof infos[i].product);
            devices.append(device);
        }
        burn_drive_info_free(infos);
    }
    for (const QString &file : m_pseudoFiles) {
        DiscDevice device = pseudoDevice(file);
        // The inquiry of a pseudo-drive: grabbed for a moment, like any drive.
        if (auto drive = grab(device, nullptr)) {
            device.vendor = drive->vendor();
            device.product = drive->product();
        }
        devices.append(device);
    }
    DiscLibraries::takeMessages();
    return devices;
}

bool DiscBurnBackend::connected(const DiscDevice &device) const
{
    return QFileInfo::exists(device.identity);
}

std::unique_ptr<DiscDrive> DiscBurnBackend::grab(const DiscDevice &device, QString *error)
{
    if (!DiscLibraries::ensureInitialised())
        return nullptr;
    burn_drive_info *infos = nullptr;
    QByteArray address = device.address.toLocal8Bit();
    // bit0: load the tray.
    if (isoburn_drive_aquire(&infos, address.data(), 1) <= 0 || !infos) {
        QStringList lines;
        DiscLibraries::takeMessages(&lines);
        if (error)
            *error = lines.join(QLatin1Char('\n'));
        return nullptr;
    }
    return std::make_unique<BurnDrive>(device, infos);
}
