#include "platform/dialogs/closingkey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

namespace {

// How long the rest of a closing key is waited for: a key held longer acts again.
constexpr int TailMilliseconds = 1500;

// Swallows the repeats and the release of one key, then removes itself.
class KeyTail : public QObject
{
public:
    explicit KeyTail(int key) : QObject(qApp), m_key(key)
    {
        qApp->installEventFilter(this);
        QTimer::singleShot(TailMilliseconds, this, &KeyTail::finish);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != m_key)
            return false;
        if (key->isAutoRepeat())
            return true;
        finish();
        // A fresh press of the key is the user's next one; the release ends the tail.
        return event->type() == QEvent::KeyRelease;
    }

private:
    void finish()
    {
        qApp->removeEventFilter(this);
        deleteLater();
    }

    int m_key;
};

} // namespace

ClosingKey::ClosingKey(QWidget &dialog) : m_dialog(dialog)
{
    qApp->installEventFilter(this);
}

ClosingKey::~ClosingKey()
{
    qApp->removeEventFilter(this);
    if (m_key != 0)
        new KeyTail(m_key);
}

bool ClosingKey::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || (widget != &m_dialog && !m_dialog.isAncestorOf(widget)))
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->isAutoRepeat())
        return false;
    if (event->type() == QEvent::KeyPress)
        m_key = key->key();
    else if (key->key() == m_key)
        m_key = 0;
    return false;
}
