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
    for (;;) {
        std::function<void()> event;
        {
            std::lock_guard lock(m_mutex);
            if (m_queue.empty()) {
                m_scheduled = false;
                break;
            }
            event = std::move(m_queue.front());
            m_queue.pop_front();
        }
        try {
            event();
        } catch (...) {
            m_delivering = false;
            throw;
        }
    }
    m_delivering = false;
}
