#pragma once

#include <functional>

class QMimeData;
class QObject;

// Acts on a drop once its event has returned to the desktop, so that what the drop opens
// (a message, a modal window) never runs inside the drop. The action gets the drop's
// addresses; nothing happens when the context has gone meanwhile.
namespace QueuedDrop {

void act(QObject *context, const QMimeData *data, std::function<void(const QMimeData &data)> action);

} // namespace QueuedDrop
