#include "program/mainwindow/filedrop.h"

#include "platform/system/nativename.h"
#include "program/store/runstate.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

// The local files among the drag's addresses, in order.
QStringList localFiles(const QMimeData *data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl &url : data->urls())
        if (const QString file = NativeName::localFile(url); !file.isEmpty())
            files << file;
    return files;
}

} // namespace

void FileDrop::watch(QWidget *widget)
{
    widget->installEventFilter(this);
}

void FileDrop::unwatch(QWidget *widget)
{
    widget->removeEventFilter(this);
}

bool FileDrop::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    auto *drop = static_cast<QDropEvent *>(event);
    const auto *widget = qobject_cast<QWidget *>(watched);
    const QStringList files = localFiles(drop->mimeData());
    if (RunState::bBakNow || !widget || !widget->acceptDrops() || files.isEmpty()) {
        drop->ignore();
        return true;
    }
    drop->acceptProposedAction();
    // Acted on once the drop has returned to the desktop: what the files open (a
    // question, a modal window) never runs inside the drop.
    if (type == QEvent::Drop)
        QMetaObject::invokeMethod(this, [this, files] { emit dropped(files); }, Qt::QueuedConnection);
    return true;
}
