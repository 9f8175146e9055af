#include "platform/zip/zipeventpump.h"

#include "platform/system/processpriority.h"

#include <QEventLoop>
#include <QTimer>

#include <future>
#include <thread>

namespace {

constexpr int BatchMilliseconds = 10;

} // namespace

void ZipEventPump::post(std::function<void()> event, bool now)
{
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(event));
        wake = !m_scheduled && (now || !m_batching);
        m_scheduled = m_scheduled || wake;
    }
    if (wake)
        QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
}

void ZipEventPump::call(std::function<void()> event)
{
    await(std::move(event), [this](std::function<void()> wrapped) { post(std::move(wrapped), true); });
}

void ZipEventPump::await(std::function<void()> event, const std::function<void(std::function<void()>)> &post)
{
    std::promise<void> done;
    post([&] {
        // Set also when a handler throws, so that the job goes on to its end.
        struct Done
        {
            std::promise<void> &done;
            ~Done() { done.set_value(); }
        } signal{done};
        event();
    });
    done.get_future().wait();
}

void ZipEventPump::run(const std::function<void()> &job)
{
    QEventLoop loop;
    m_loop = &loop;
    QTimer batches;
    batches.setInterval(BatchMilliseconds);
    QObject::connect(&batches, &QTimer::timeout, this, [this] { deliver(); });
    batches.start();
    {
        std::lock_guard lock(m_mutex);
        m_batching = true;
    }
    bool finished = false;
    std::thread worker([&] {
        ProcessPriority::applyToCurrentThread();
        job();
        post([&] {
            finished = true;
            loop.quit();
        }, true);
    });
    while (!finished)
        loop.exec();
    worker.join();
    {
        std::lock_guard lock(m_mutex);
        m_batching = false;
    }
    m_loop = nullptr;
}

void ZipEventPump::deliver()
{
    if (m_delivering)
        return; // the outer delivery goes on once the handler returns
    m_delivering = true;
    // Only what waits now: what the work posts meanwhile waits for the next delivery, so
    // that window messages are handled in between however fast the work posts.
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(m_mutex);
        batch.swap(m_queue);
        m_scheduled = false;
    }
    while (!batch.empty()) {
        std::function<void()> event = std::move(batch.front());
        batch.pop_front();
        try {
            event();
        } catch (...) {
            requeue(batch);
            m_delivering = false;
            throw;
        }
    }
    m_delivering = false;
    requeue(batch);
}

void ZipEventPump::requeue(std::deque<std::function<void()>> &undelivered)
{
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        // Events not yet delivered go before those posted since.
        m_queue.insert(m_queue.begin(), std::make_move_iterator(undelivered.begin()),
                       std::make_move_iterator(undelivered.end()));
        undelivered.clear();
        // While work runs, the batches' timer delivers them.
        wake = !m_queue.empty() && !m_scheduled && !m_batching;
        m_scheduled = m_scheduled || wake;
    }
    if (wake)
        QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
}
