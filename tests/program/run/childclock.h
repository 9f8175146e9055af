#pragma once

#include <QDateTime>
#include <QString>

class ChildProgram;

// The wall clock of the built program the child runs, which the test moves: a library of
// the tests preloaded into the program puts its clock ahead of the system's, or behind,
// by what this holds. Made before the program starts; the clock runs as the system's until
// moved. The program's timers run on untouched.
class ChildClock
{
public:
    explicit ChildClock(ChildProgram &child);
    ~ChildClock();
    ChildClock(const ChildClock &) = delete;
    ChildClock &operator=(const ChildClock &) = delete;

    // Why the program's clock cannot be moved here; empty when it can.
    QString unusable() const;
    // Moves the program's clock to the instant, from where it runs on; whether it moved.
    bool moveTo(const QDateTime &instant);
    // What the program's clock shows now.
    QDateTime now() const;

private:
    bool write(qint64 aheadMilliseconds);

    ChildProgram &m_child;
    QString m_file;
    QString m_why;
    qint64 m_ahead = 0;
};
