#pragma once

#include <QString>

#include <functional>

// Holds the first open of a file or folder by any process (fanotify) until the test has
// done its part.
class OpenGate
{
public:
    explicit OpenGate(const QString &file);
    ~OpenGate();
    OpenGate(const OpenGate &) = delete;
    OpenGate &operator=(const OpenGate &) = delete;

    // Why opens cannot be held; empty when they can.
    QString unusable() const { return m_why; }

    // Waits up to `milliseconds` for the first open, runs `meanwhile` while it is held,
    // then lets it and every later open go. Whether the open came.
    bool holdFirstOpen(int milliseconds, const std::function<void()> &meanwhile);

private:
    void release();

    int m_fd = -1;
    QString m_why;
};
