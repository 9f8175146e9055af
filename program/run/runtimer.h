#pragma once

#include <QtGlobal>

#include <optional>

// How long something has gone on, read on the steady clock of platform/clock, never on the
// wall clock: whatever the wall clock does meanwhile (set back or on by hand or by a time
// sync, the change to or from summer time), a span measured here is the time that passed.
// Every span of a run is measured by one: the run's duration, the elapsed time its progress
// shows and the time of work its estimate is made from, and the time a completion notice
// waited for the user.
class RunTimer
{
public:
    // Starts (again) now.
    void start();
    // Not started again.
    void reset();
    bool isStarted() const { return m_start.has_value(); }
    // The milliseconds since start(); 0 when not started.
    qint64 milliseconds() const;
    // The whole seconds from start() to `leftOut` milliseconds before now, as a clock's
    // seconds count them: the boundaries of seconds passed (0.8 s from x.1 s is none, 0.2 s
    // from x.9 s one). 0 when not started, or when the span left is none.
    qint64 seconds(qint64 leftOut = 0) const;

private:
    std::optional<qint64> m_start;
};
