#include "platform/disc/discdrive.h"

#include "platform/disc/discburnapi.h"
#include "platform/disc/disclibraries.h"
#include "platform/zip/zipeventpump.h"

#include <QFileInfo>
#include <QSet>
#include <QThread>


namespace {

QStringList g_pseudoFiles;
QList<DiscDevice> g_devices;
bool g_scanned = false;
QSet<QString> g_claimed;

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

QList<DiscDevice> scan(const QStringList &pseudoFiles)
{
    QList<DiscDevice> devices;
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
    for (const QString &file : pseudoFiles) {
        DiscDevice device = pseudoDevice(file);
        // The inquiry of a pseudo-drive: grabbed for a moment, like any drive.
        if (auto drive = DiscDrive::grab(device, nullptr)) {
            device.vendor = drive->vendor();
            device.product = drive->product();
        }
        devices.append(device);
    }
    DiscLibraries::takeMessages();
    return devices;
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

} // namespace

void DiscDevices::setPseudoDrives(const QStringList &files)
{
    g_pseudoFiles = files;
    g_scanned = false;
}

const QList<DiscDevice> &DiscDevices::list()
{
    if (!g_scanned && DiscLibraries::ensureInitialised()) {
        g_scanned = true;
        QList<DiscDevice> devices;
        const QStringList files = g_pseudoFiles;
        ZipEventPump pump;
        pump.run([&] { devices = scan(files); });
        g_devices = devices;
    }
    return g_devices;
}

bool DiscDevices::claim(const QString &identity)
{
    if (g_claimed.contains(identity))
        return false;
    g_claimed.insert(identity);
    return true;
}

void DiscDevices::unclaim(const QString &identity)
{
    g_claimed.remove(identity);
}

DiscDrive::DiscDrive(const DiscDevice &device, burn_drive_info *infos)
    : m_device(device)
    , m_infos(infos)
{
}

std::unique_ptr<DiscDrive> DiscDrive::grab(const DiscDevice &device, QString *error)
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
    return std::unique_ptr<DiscDrive>(new DiscDrive(device, infos));
}

DiscDrive::~DiscDrive()
{
    isoburn_drive_release(m_infos[0].drive, 0);
    burn_drive_info_free(m_infos);
}

QString DiscDrive::vendor() const
{
    return text(m_infos[0].vendor, sizeof m_infos[0].vendor);
}

QString DiscDrive::product() const
{
    return text(m_infos[0].product, sizeof m_infos[0].product);
}

bool DiscDrive::writesRewritable() const
{
    return m_device.pseudo || m_infos[0].write_cdrw || m_infos[0].write_dvdram;
}

burn_drive *DiscDrive::handle() const
{
    return m_infos[0].drive;
}

DiscMedium DiscDrive::medium() const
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
    if (isoburn_toc_disc *toc = isoburn_toc_drive_get_disc(drive)) {
        int count = 0;
        isoburn_toc_disc_get_sessions(toc, &count);
        medium.sessions = count;
        if (count > 0)
            medium.lastSessionState = isoburn_toc_disc_get_incmpl_sess(toc) > 0 ? 1 : 3;
        isoburn_toc_disc_free(toc);
    }
    burn_write_opts *opts = burn_write_opts_new(drive);
    medium.burnProof = burn_write_opts_set_underrun_proof(opts, 1) == 1;
    if (medium.status == 0 || medium.status == 1)
        medium.freeBlocks = qint64(isoburn_disc_available_space(drive, opts)) / 2048;
    burn_write_opts_free(opts);
    int profile = 0;
    char profileName[80] = {};
    burn_disc_get_profile(drive, &profile, profileName);
    if (!m_device.pseudo)
        medium.maxSpeed = int(burn_drive_get_write_speed(drive) / unitSpeed(profile));
    DiscLibraries::takeMessages();
    return medium;
}
