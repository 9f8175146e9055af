/*
 * Uses a fanotify permission group, under which the kernel blocks an opener until an answer is
 * written or the group is closed. The constructor sets the watch, holdFirstOpen() answers, and
 * release() ends the group.
 */
#include "tests/program/run/opengate.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

OpenGate::OpenGate(const QString &file)
{
    m_fd = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY);
    if (m_fd < 0) {
        m_why = QStringLiteral("fanotify cannot hold opens here: ") + QString::fromLocal8Bit(strerror(errno));
        return;
    }
    // FAN_ONDIR is needed for opens of a folder to be reported.
    if (fanotify_mark(m_fd, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_ONDIR, AT_FDCWD, QFile::encodeName(file).constData()) != 0)
        m_why = QStringLiteral("fanotify cannot watch the file: ") + QString::fromLocal8Bit(strerror(errno));
}

OpenGate::~OpenGate()
{
    release();
}

bool OpenGate::holdFirstOpen(int milliseconds, const std::function<void()> &meanwhile)
{
    // After a failed fanotify_init the descriptor is -1, which poll ignores, so the call times out
    // and returns false.
    pollfd watched{m_fd, POLLIN, 0};
    if (::poll(&watched, 1, milliseconds) != 1)
        return false;
    alignas(fanotify_event_metadata) char buffer[4096];
    const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
    bool held = false;
    auto *event = reinterpret_cast<fanotify_event_metadata *>(buffer);
    for (ssize_t left = length; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
        if ((event->mask & FAN_OPEN_PERM) && !held) {
            held = true;
            // The callback must not open the watched file itself: only this thread answers, so it
            // would wait forever.
            meanwhile();
        }
        // One read may bring several events; each needs its own answer, matched by its descriptor.
        const fanotify_response answer{event->fd, FAN_ALLOW};
        [[maybe_unused]] const ssize_t written = ::write(m_fd, &answer, sizeof answer);
        ::close(event->fd);
    }
    release();
    return held;
}

void OpenGate::release()
{
    // Opens still held are let go with the group.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
