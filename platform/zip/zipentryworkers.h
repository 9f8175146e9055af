#pragma once

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

class ZipArchiveReader;
class ZipEventPump;

// Works on the entries of an archive on several threads, each with a reader of its own,
// while the events of each entry reach the calling thread after those of the entries
// before it, as if they had been worked on one by one. Entries are numbered by their
// place in the work (slots, from 0). Workers run at most a bounded number of slots
// ahead of the first unfinished one, so that what waits to be delivered stays small.
class ZipEntryWorkers
{
public:
    // The work on one slot, on one of the threads.
    using Job = std::function<void(qsizetype slot)>;
    // Makes a thread's job, with that thread's reader (and whatever else it keeps).
    using JobMaker = std::function<Job(const ZipArchiveReader &reader)>;

    // `undelivered`, when above 0: no slot is begun while that many slots before it
    // have events the calling thread has not run yet (events that are large, such as a
    // batch of entries, then wait in the work instead of in memory).
    ZipEntryWorkers(ZipEventPump &pump, const std::atomic_bool &abort, int threads, qsizetype undelivered = 0);

    // The job's thread of the pump: runs a job once for every slot below `count` and
    // returns when all have finished. `reader` is open on the archive; the other
    // threads open it again, as many as the slots' `bytes` (their data, all together)
    // make worth it. After an abort the slots left are finished without work.
    void run(const ZipArchiveReader &reader, qsizetype count, quint64 bytes, const JobMaker &makeJob);

    // A job's thread: the event is delivered after every event of the slots before.
    void post(qsizetype slot, std::function<void()> event);
    // Likewise, and waits until it has run, so that its handlers can answer by reference.
    void call(qsizetype slot, const std::function<void()> &event);
    // A job's thread: waits until every slot up to `last` has finished (slots that work
    // on the same place in the file system keep their order this way).
    void waitForSlotsUpTo(qsizetype last);
    // Any thread: the first slot not finished yet (every slot before it has).
    qsizetype firstUnfinished();
    // Any thread: no slot is begun after this; those left are finished without work, as
    // after an abort.
    void halt() { m_halted = true; }
    bool halted() const { return m_halted; }

private:
    void work(const Job &job);
    void post(qsizetype slot, std::function<void()> event, bool awaited);
    void finish(qsizetype slot);
    // Hands the pump the events of a slot that is next in order, and with a limit on
    // undelivered slots the news that they have run.
    void release(qsizetype slot, std::deque<std::function<void()>> &events, bool awaited);

    // Events of slots after the first unfinished one, held back.
    struct Waiting
    {
        std::deque<std::function<void()>> events;
        bool finished = false;
        bool awaited = false; // a job waits for one of the events
    };

    ZipEventPump &m_pump;
    const std::atomic_bool &m_abort;
    std::atomic_bool m_halted = false;
    const int m_threads;
    const qsizetype m_undeliveredLimit;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    qsizetype m_count = 0;
    qsizetype m_next = 0; // the next slot to hand out
    qsizetype m_first = 0; // the first slot not finished: its events go out at once
    qsizetype m_delivered = 0; // the slots whose events have all run (with a limit)
    std::map<qsizetype, Waiting> m_waiting;
};
