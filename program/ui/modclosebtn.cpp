#include "program/ui/modclosebtn.h"

#include <QDialog>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace modCloseBtn {

namespace {

// Present on a window while its close is off: greys the close button and refuses
// close requests (and a dialog's Escape, which closes it too); gives the window its
// flags back when it goes.
class CloseSwitchOff : public QObject
{
    Q_OBJECT

public:
    explicit CloseSwitchOff(QWidget &window)
        : QObject(&window)
        , m_window(window)
        , m_flags(window.windowFlags())
    {
        setFlags((m_flags & ~Qt::WindowCloseButtonHint) | Qt::CustomizeWindowHint);
        window.installEventFilter(this);
    }

    ~CloseSwitchOff() override
    {
        m_window.removeEventFilter(this);
        setFlags(m_flags);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != &m_window)
            return false;
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::KeyPress && qobject_cast<QDialog *>(&m_window)
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            return true;
        }
        return false;
    }

private:
    // Changes the window's decorations in place: QWidget::setWindowFlags would hide a
    // shown window.
    void setFlags(Qt::WindowFlags flags)
    {
        m_window.overrideWindowFlags(flags);
        if (QWindow *handle = m_window.windowHandle())
            handle->setFlags(flags);
    }

    QWidget &m_window;
    Qt::WindowFlags m_flags;
};

} // namespace

void EnableCloseButton(QWidget *hWnd, bool Enable)
{
    if (!hWnd || !hWnd->isWindow())
        return;
    auto *off = hWnd->findChild<CloseSwitchOff *>(QString(), Qt::FindDirectChildrenOnly);
    if (Enable)
        delete off;
    else if (!off)
        new CloseSwitchOff(*hWnd);
}

} // namespace modCloseBtn

#include "modclosebtn.moc"
