/*
 * Forwards the program's drive calls to the backend in use, keeps that backend's scan result for
 * later calls, and records which drive identities are held.
 */
#include "platform/disc/discdrive.h"

#include "platform/disc/discburndrive.h"
#include "platform/zip/zipeventpump.h"

#include <QSet>

namespace {

QSet<QString> g_claimed;

} // namespace

const QList<DiscDevice> &DiscBackend::devices()
{
    if (!m_scanned) {
        // Set before the scan starts, so a call arriving while it runs gets the earlier list
        // instead of starting a second scan.
        m_scanned = true;
        QList<DiscDevice> found;
        ZipEventPump pump;
        pump.run([&] { found = scan(); });
        m_devices = found;
    }
    return m_devices;
}

void DiscDevices::setPseudoDrives(const QStringList &files)
{
    DiscBurnBackend::instance().setPseudoFiles(files);
}

const QList<DiscDevice> &DiscDevices::list()
{
    return backend().devices();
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

bool DiscDevices::connected(const DiscDevice &device)
{
    return backend().connected(device);
}

std::unique_ptr<DiscDrive> DiscDrive::grab(const DiscDevice &device, QString *error)
{
    return DiscDevices::backend().grab(device, error);
}
