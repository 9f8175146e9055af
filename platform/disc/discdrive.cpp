#include "platform/disc/discdrive.h"

#include "platform/disc/discburndrive.h"
#include "platform/zip/zipeventpump.h"

#include <QSet>

namespace {

DiscBackend *g_backend = nullptr;
QList<DiscDevice> g_devices;
bool g_scanned = false;
QSet<QString> g_claimed;

DiscBackend &backend()
{
    return g_backend ? *g_backend : DiscBurnBackend::instance();
}

} // namespace

void DiscDevices::setPseudoDrives(const QStringList &files)
{
    DiscBurnBackend::instance().setPseudoFiles(files);
    g_scanned = false;
}

void DiscDevices::setBackend(DiscBackend *backend)
{
    g_backend = backend;
    g_scanned = false;
}

const QList<DiscDevice> &DiscDevices::list()
{
    if (!g_scanned) {
        g_scanned = true;
        QList<DiscDevice> devices;
        DiscBackend &source = backend();
        ZipEventPump pump;
        pump.run([&] { devices = source.scan(); });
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

bool DiscDevices::connected(const DiscDevice &device)
{
    return backend().connected(device);
}

std::unique_ptr<DiscDrive> DiscDrive::grab(const DiscDevice &device, QString *error)
{
    return backend().grab(device, error);
}
