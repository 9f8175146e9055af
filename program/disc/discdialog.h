#pragma once

#include "platform/disc/discengine.h"

#include <QDialog>
#include <QList>
#include <QPointer>

// A small dialog that works on a disc engine its caller hands it: it receives the
// engine's events beside the window that owns the engine, through connections of its
// own that are dropped when it unloads, and keeps no engine of its own. Closing it
// (the close box, Escape, close()) asks Form_Unload first, which may refuse; a dialog
// that closes is unloaded: deleted once control returns to the event loop.
class DiscDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DiscDialog(QWidget *parent = nullptr);

protected:
    // The engine the dialog works on; null once it is dropped.
    DiscEngine *engine() const { return mobjCDR; }
    // Works on `engine` from now on, receiving its events through `connect`, which
    // makes the dialog's connections to it.
    template<typename Connect>
    void attach(DiscEngine *engine, Connect connect)
    {
        detach();
        mobjCDR = engine;
        if (engine)
            m_events = connect(engine);
    }
    // Drops the engine and the connections to it.
    void detach();

    // One of the dialog's messages (an OK box, the style's icon), titled with the
    // program's title and centred over its owner: the dialog, or `hiddenOwner` while the
    // dialog is not on show (the message box routine shows its owner first).
    void message(const QString &text, int style, QWidget *hiddenOwner);

    // Whether the dialog may close now; drops what it must. True when it refuses.
    virtual bool Form_Unload() = 0;

    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    QPointer<DiscEngine> mobjCDR;
    QList<QMetaObject::Connection> m_events;
};
