#include "platform/zip/zipentryworkers.h"

#include "platform/system/processpriority.h"
#include "platform/zip/ziparchivereader.h"
#include "platform/zip/zipeventpump.h"
#include "platform/zip/zipresult.h"

#include <thread>
#include <vector>

namespace {

// How far workers may run ahead of the first unfinished slot: enough for many small
// entries to pass a large one, little enough to bound the events held back.
constexpr qsizetype MaxAhead = 4096;
// Another reader is worth opening for this much data per entry of the archive (its
// opening costs about as much as working through that much).
constexpr quint64 BytesPerEntryForAReader = 4 << 10;
// How often a waiting worker looks at the abort flag.
constexpr auto WorkerAbortPoll = std::chrono::milliseconds(20);

} // namespace

ZipEntryWorkers::ZipEntryWorkers(ZipEventPump &pump, const std::atomic_bool &abort, int threads,
                                 qsizetype undelivered)
    : m_pump(pump)
    , m_abort(abort)
    , m_threads(std::max(1, threads))
    , m_undeliveredLimit(undelivered)
{
}

void ZipEntryWorkers::run(const ZipArchiveReader &reader, qsizetype count, quint64 bytes, const JobMaker &makeJob)
{
    m_count = count;
    // Each further reader reads the whole central directory again.
    const quint64 worth = bytes / std::max<quint64>(1, reader.entryCount() * BytesPerEntryForAReader);
    const qsizetype threads = qsizetype(std::min<quint64>({quint64(m_threads), quint64(std::max<qsizetype>(count, 1)), worth + 1}));
    std::vector<std::thread> others;
    for (qsizetype i = 1; i < threads; ++i) {
        others.emplace_back([this, &reader, &makeJob] {
            ProcessPriority::applyToCurrentThread();
            ZipArchiveReader own;
            if (own.openAnother(reader) == ZipResult::Success)
                work(makeJob(own));
        });
    }
    work(makeJob(reader));
    for (std::thread &thread : others)
        thread.join();
}

void ZipEntryWorkers::work(const Job &job)
{
    for (;;) {
        qsizetype slot = 0;
        {
            std::unique_lock lock(m_mutex);
            // The slots before the next one are running or finished, their events on the
            // way to the calling thread: delivered, they let the next one begin.
            while (m_next < m_count && !m_abort && !m_halted
                   && (m_next - m_first >= MaxAhead
                       || (m_undeliveredLimit > 0 && m_next - m_delivered >= m_undeliveredLimit)))
                m_changed.wait_for(lock, WorkerAbortPoll);
            if (m_next >= m_count)
                return;
            slot = m_next++;
        }
        if (!m_abort && !m_halted)
            job(slot);
        finish(slot);
    }
}

void ZipEntryWorkers::post(qsizetype slot, std::function<void()> event)
{
    post(slot, std::move(event), false);
}

void ZipEntryWorkers::post(qsizetype slot, std::function<void()> event, bool awaited)
{
    std::lock_guard lock(m_mutex);
    if (slot == m_first) {
        m_pump.post(std::move(event), awaited);
        return;
    }
    Waiting &waiting = m_waiting[slot];
    waiting.events.push_back(std::move(event));
    waiting.awaited = waiting.awaited || awaited;
}

void ZipEntryWorkers::call(qsizetype slot, const std::function<void()> &event)
{
    ZipEventPump::await(event, [&](std::function<void()> wrapped) { post(slot, std::move(wrapped), true); });
}

void ZipEntryWorkers::waitForSlotsUpTo(qsizetype last)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_first > last; });
}

qsizetype ZipEntryWorkers::firstUnfinished()
{
    std::lock_guard lock(m_mutex);
    return m_first;
}

void ZipEntryWorkers::finish(qsizetype slot)
{
    {
        std::lock_guard lock(m_mutex);
        if (slot != m_first) {
            m_waiting[slot].finished = true;
            return;
        }
        std::deque<std::function<void()>> none;
        release(slot, none, false);
        // The next slots' events go out in order; those of finished slots close them.
        for (++m_first; !m_waiting.empty() && m_waiting.begin()->first == m_first;) {
            auto next = m_waiting.begin();
            const bool finished = next->second.finished;
            if (finished)
                release(next->first, next->second.events, next->second.awaited);
            else
                for (std::function<void()> &event : next->second.events)
                    m_pump.post(std::move(event), next->second.awaited);
            m_waiting.erase(next);
            if (!finished)
                break;
            ++m_first;
        }
    }
    m_changed.notify_all();
}

void ZipEntryWorkers::release(qsizetype slot, std::deque<std::function<void()>> &events, bool awaited)
{
    for (std::function<void()> &event : events)
        m_pump.post(std::move(event), awaited);
    if (m_undeliveredLimit == 0)
        return;
    // At once rather than with the next round of events: the work may be waiting for it.
    m_pump.post(
        [this, slot] {
            {
                std::lock_guard lock(m_mutex);
                m_delivered = slot + 1;
            }
            m_changed.notify_all();
        },
        true);
}
