#include "platform/system/locallistener.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Connections the system queues while none is being taken.
constexpr int Backlog = 50;
// How long to wait after the process ran short of descriptors or memory.
constexpr int RestTime = 100;

bool fillAddress(sockaddr_un &address, const QByteArray &path)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return false;
    memcpy(address.sun_path, path.constData(), path.size());
    return true;
}

} // namespace

LocalListener::LocalListener(std::function<void(int descriptor)> take, QObject *parent)
    : QObject(parent)
    , m_take(std::move(take))
{
}

LocalListener::~LocalListener()
{
    if (m_descriptor < 0)
        return;
    ::close(m_descriptor);
    QFile::remove(m_path);
}

bool LocalListener::listen(const QString &path)
{
    if (m_descriptor >= 0)
        return false;
    // The socket is made in a folder of its own that only this user can enter, given
    // its access there and then moved over the path, so that nobody else can connect
    // to it at any moment.
    QTemporaryDir folder(path);
    if (!folder.isValid())
        return false;
    const QByteArray made = QFile::encodeName(folder.filePath(QStringLiteral("s")));
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address;
    if (!fillAddress(address, made) || name.size() >= qsizetype(sizeof address.sun_path))
        return false;
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return false;
    if (::bind(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::chmod(made.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(descriptor, Backlog) != 0
        || ::rename(made.constData(), name.constData()) != 0) {
        ::close(descriptor);
        return false;
    }
    m_descriptor = descriptor;
    m_path = path;
    m_notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &LocalListener::acceptOne);
    updateNotifier();
    return true;
}

void LocalListener::setAccepting(bool accepting)
{
    m_accepting = accepting;
    updateNotifier();
}

void LocalListener::acceptOne()
{
    // One connection at a time, so that the event loop reads the ones already taken in
    // between.
    const int descriptor = ::accept4(m_descriptor, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (descriptor >= 0) {
        m_take(descriptor);
        return;
    }
    switch (errno) {
    case EAGAIN:
    case EINTR:
    case ECONNABORTED:
        return;
    default:
        // Out of descriptors or memory: the connection stays queued until then.
        m_resting = true;
        updateNotifier();
        QTimer::singleShot(RestTime, this, [this] {
            m_resting = false;
            updateNotifier();
        });
    }
}

void LocalListener::updateNotifier()
{
    if (m_notifier)
        m_notifier->setEnabled(m_accepting && !m_resting);
}
