#include "program/disc/discdialog.h"

#include "platform/dialogs/msgboxstyle.h"
#include "platform/disc/discengine.h"
#include "program/ui/designplace.h"
#include "program/ui/mmanipulatemsgbox.h"

#include <QCloseEvent>
#include <QCoreApplication>

DiscDialog::DiscDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
{
    setFont(DesignPlace::classicFont(font()));
}

void DiscDialog::detach()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_events))
        QObject::disconnect(connection);
    m_events.clear();
    mobjCDR = nullptr;
}

void DiscDialog::message(const QString &text, int style, QWidget *hiddenOwner)
{
    MManipulateMsgBox::MessageBox(isVisible() ? this : hiddenOwner, text, MsgBoxStyle::OKOnly | style,
                                  QCoreApplication::applicationName(), true);
}

// Escape, the close box and closing from code all come here while the dialog is on show.
void DiscDialog::reject()
{
    if (Form_Unload())
        return;
    QDialog::reject();
    deleteLater();
}

void DiscDialog::closeEvent(QCloseEvent *event)
{
    // On show, QDialog's handling runs reject(), and ignores the close when the dialog
    // is still shown afterwards.
    if (isVisible()) {
        QDialog::closeEvent(event);
    } else if (Form_Unload()) {
        event->ignore();
    } else {
        event->accept();
        deleteLater();
    }
}
