#include "platform/zip/zipeventpump.h"

#include "platform/system/processpriority.h"

#include <QEventLoop>

#include <future>
#include <thread>

void ZipEventPump::post(std::function<void()> event)
{
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(event));
        wake = !m_scheduled;
        m_scheduled = true;
    }
    if (wake)
        QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
}

void ZipEventPump::call(std::function<void()> event)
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
    bool finished = false;
    std::thread worker([&] {
        ProcessPriority::applyToCurrentThread();
        job();
        post([&] {
            finished = true;
            loop.quit();
        });
    });
    while (!finished)
        loop.exec();
    worker.join();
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
