#include "program/ui/mmanipulatemsgbox.h"

#include "platform/dialogs/msgboxstyle.h"
#include "platform/dialogs/systemmessagebox.h"
#include "platform/ole/componenterror.h"
#include "program/store/windowplace.h"
#include "program/ui/desktopscreen.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace MManipulateMsgBox {

namespace {

// The longest automatic close that a signed 32-bit count of milliseconds holds.
constexpr int MaxAutoCloseSeconds = 2147483;

QRect screenRect(const QWidget &widget)
{
    const QScreen *screen = DesktopScreen::screenOf(&widget);
    return screen ? screen->geometry() : QRect();
}

QRect ownerRect(const QWidget &owner)
{
    if (owner.isWindow())
        return owner.frameGeometry();
    return QRect(owner.mapToGlobal(QPoint(0, 0)), owner.size());
}

// A message box that places itself over its owner when it is first shown, once Qt has
// given it its final size.
class CentredBox : public QMessageBox
{
public:
    CentredBox(QWidget *owner, bool centred) : QMessageBox(owner), m_owner(owner), m_centred(centred) {}

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        if (!m_centred)
            return;
        m_centred = false;
        move(centredPosition(ownerRect(*m_owner), frameGeometry().size(), screenRect(*m_owner)));
    }

private:
    QWidget *m_owner;
    bool m_centred;
};

// The owner's window shown to hold the box: one that nobody placed yet stands in the
// middle of the screen it belongs to (its owner's or the main window's), not where the
// pointer happens to be.
void restore(QWidget &owner)
{
    QWidget *window = owner.window();
    if (window->isHidden() && !window->testAttribute(Qt::WA_Moved))
        WindowPlace::centre(*window);
    window->showNormal();
    window->activateWindow();
}

QString defaultCaption()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

} // namespace

QPoint centredPosition(const QRect &owner, const QSize &box, const QRect &screen)
{
    int x = owner.left() + owner.width() / 2 - box.width() / 2;
    int y = owner.top() + owner.height() / 2 - box.height() / 2;
    x = qMax(x, screen.left());
    y = qMax(y, screen.top());
    if (x + box.width() > screen.left() + screen.width())
        x = screen.left() + screen.width() - box.width();
    if (y + box.height() > screen.top() + screen.height())
        y = screen.top() + screen.height() - box.height();
    return {x, y};
}

int MessageBox(QWidget *hWnd, const QString &lpText, int wType, const QString &lpCaption, bool lbCentered,
               const QString &lpCheckBoxText, bool *CheckboxReturn, int lAutoCloseSeconds)
{
    if (CheckboxReturn)
        *CheckboxReturn = false;
    if (lAutoCloseSeconds > MaxAutoCloseSeconds)
        throw ComponentError(6, QStringLiteral("Overflow"), QStringLiteral("MManipulateMsgBox"));
    if (hWnd)
        restore(*hWnd);

    const bool centred = hWnd && lbCentered;
    CentredBox box(hWnd, centred);
    MsgBoxStyle::apply(box, lpText, lpCaption.isEmpty() ? defaultCaption() : lpCaption, wType);
    if (centred && !lpCheckBoxText.isEmpty())
        box.setCheckBox(new QCheckBox(lpCheckBoxText, &box));
    if (hWnd && lAutoCloseSeconds > 0)
        QTimer::singleShot(lAutoCloseSeconds * 1000, &box, [&box] { box.close(); });

    const int answer = SystemMessageBox::run(box, wType);
    if (CheckboxReturn && box.checkBox())
        *CheckboxReturn = box.checkBox()->isChecked();
    return answer;
}

int MessageBoxWithButton(QWidget *hWnd, const QString &lpText, int wType, QMessageBox::StandardButton extra,
                         const QString &extraText)
{
    if (hWnd)
        restore(*hWnd);
    CentredBox box(hWnd, hWnd != nullptr);
    MsgBoxStyle::apply(box, lpText, defaultCaption(), wType);
    box.addButton(extra)->setText(extraText);
    return SystemMessageBox::run(box, wType);
}

} // namespace MManipulateMsgBox
