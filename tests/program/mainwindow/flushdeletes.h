#pragma once

#include <QCoreApplication>
#include <QEvent>

// Deletes the windows that closed and deleted themselves later, and handles what that
// posted.
inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
