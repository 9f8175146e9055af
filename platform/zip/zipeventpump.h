#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

class QEventLoop;

// Runs work on a background thread while the calling (user-interface) thread waits in
// a local event loop, and delivers on that thread, in order, the events the work posts.
// Handlers may process events themselves: delivery never nests. While work runs, what
// it posts is delivered in batches a few milliseconds apart, so that a stream of small
// events does not wake the calling thread for each; a delivery takes only what was
// posted before it began, so that window messages are handled between batches.
class ZipEventPump : public QObject
{
public:
    // Any thread. `now`: wakes the calling thread at once rather than at the next batch.
    void post(std::function<void()> event, bool now = false);
    // The job's thread: delivers the event after those posted before it and waits
    // until it has run, so that its handlers can answer by reference.
    void call(std::function<void()> event);
    // The job's thread: hands `post` the event, wrapped so that this returns once it
    // has run (also when a handler throws).
    static void await(std::function<void()> event, const std::function<void(std::function<void()>)> &post);
    // Returns when the job has ended and every event it posted has been delivered.
    void run(const std::function<void()> &job);

private:
    void deliver();
    // Puts events a delivery did not reach back in front and schedules the next delivery
    // when any wait.
    void requeue(std::deque<std::function<void()>> &undelivered);

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_queue;
    bool m_scheduled = false;
    bool m_delivering = false;
    bool m_batching = false; // run() delivers in batches
    QEventLoop *m_loop = nullptr;
};
