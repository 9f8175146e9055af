#include "program/ui/queueddrop.h"

#include <QMimeData>
#include <QObject>

#include <memory>

namespace QueuedDrop {

void act(QObject *context, const QMimeData *data, std::function<void(const QMimeData &data)> action)
{
    // The drop's own data lives only as long as its event.
    auto kept = std::make_shared<QMimeData>();
    if (data && data->hasUrls())
        kept->setUrls(data->urls());
    QMetaObject::invokeMethod(context, [kept, action = std::move(action)] { action(*kept); }, Qt::QueuedConnection);
}

} // namespace QueuedDrop
