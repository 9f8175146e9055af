#include "platform/zip/zipeventpump.h"

#include "platform/system/processpriority.h"

#include <QEventLoop>

#include <condition_variable>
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

void ZipEventPump::call(const std::function<void()> &event)
{
    std::mutex mutex;
    std::condition_variable ran;
    bool done = false;
    post([&] {
        struct Done
        {
            std::mutex &mutex;
            std::condition_variable &ran;
            bool &done;
            ~Done()
            {
                std::lock_guard lock(mutex);
                done = true;
                ran.notify_one();
            }
        } signal{mutex, ran, done}; // also when the handler throws
        event();
    });
    std::unique_lock lock(mutex);
    ran.wait(lock, [&] { return done; });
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
