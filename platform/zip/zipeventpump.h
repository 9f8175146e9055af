#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

class QEventLoop;

// Runs work on a background thread while the calling (user-interface) thread waits in
// a local event loop, and delivers on that thread, in order, the events the work posts.
// Handlers may process events themselves: delivery never nests.
class ZipEventPump : public QObject
{
public:
    // Any thread.
    void post(std::function<void()> event);
    // The job's thread: delivers the event after those posted before it and waits
    // until it has run, so that its handlers can answer by reference.
    void call(std::function<void()> event);
    // Returns when the job has ended and every event it posted has been delivered.
    void run(const std::function<void()> &job);

private:
    void deliver();

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_queue;
    bool m_scheduled = false;
    bool m_delivering = false;
    QEventLoop *m_loop = nullptr;
};
