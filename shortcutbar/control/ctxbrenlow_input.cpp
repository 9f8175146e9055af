/*
 * Turns Qt's mouse, key, leave and tooltip events into the control's own events and into changes
 * of hover, press, selection and scroll offset. The Qt overrides convert positions, buttons and
 * keys, then call the UserControl_ handlers, which raise the host's event before they touch any
 * state. A button click takes two steps: the press stores the button in m_oPressed, and the
 * release must find that same button again. Mouse and keyboard share m_oSelectedGroup,
 * m_oSelectedItem and m_lGroupOffset, so a change to one path shows in the other.
 */
#include "shortcutbar/control/ctxbrenlow.h"
#include "shortcutbar/control/ctxbrenlow_p.h"

#include "platform/ole/controlinput.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>

using namespace BrenlowControl;

namespace {

// Windows virtual-key numbers, the form in which UserControl_KeyDown gets its KeyCode.
constexpr qint16 VkPageUp = 33;
constexpr qint16 VkPageDown = 34;
constexpr qint16 VkUp = 38;
constexpr qint16 VkDown = 40;

// Collections count from 1, so the first item is Item(1) and the last is Item(Count()). An empty
// group gives null, which callers must test; oGroup itself must not be null.
cButtonPtr firstItem(const cButtonPtr &oGroup)
{
    const cButtonsPtr oItems = oGroup->GroupItems();
    return oItems->Count() > 0 ? oItems->Item(1) : nullptr;
}

cButtonPtr lastItem(const cButtonPtr &oGroup)
{
    const cButtonsPtr oItems = oGroup->GroupItems();
    return oItems->Count() > 0 ? oItems->Item(oItems->Count()) : nullptr;
}

} // namespace

// --- mouse ---------------------------------------------------------------------------------

void ctxBrenlow::UserControl_MouseDown(qint16 Button, qint16 Shift, float X, float Y)
{
    emit MouseDown(Button, Shift, X, Y);
    if (!(Button & ControlInput::LeftButton))
        return;
    // A press over nothing presses nothing.
    UcsHitTestEnum eHit = ucsHitGroupButton;
    // eHit starts as a plain button hit, so a hit test that fails leads to the refresh below and
    // not to scrolling.
    cButtonPtr oBtn;
    skipFailure([&] { eHit = HitTest(wholeTwips(X), wholeTwips(Y), oBtn); });
    m_oPressed = oBtn;
    m_oOver = m_oPressed;
    if (eHit == ucsHitScrollupArrow || eHit == ucsHitScrolldownArrow) {
        // 1 stands for the up arrow and 2 for the down arrow. It is set before the animation so
        // that the frames can show it.
        m_lScrollBtnState = eHit == ucsHitScrollupArrow ? 1 : 2;
        qint32 lItemHeight = 0;
        qint32 lIconWidth = 0;
        qint32 lIconHeight = 0;
        skipFailure([&] { pvGetItemInfo(m_oSelectedGroup, lItemHeight, lIconWidth, lIconHeight); });
        skipFailure([&] {
            // One arrow press scrolls by m_lScrollItemsCount items. With a height of 300, a count
            // of 3 and an offset of 1200, up aims at 300 and down at 2100. If the item height
            // could not be read it stays 0 and the list keeps its place.
            const qint32 lDistance = mul(lItemHeight, m_lScrollItemsCount);
            pvAnimateGroup(eHit == ucsHitScrollupArrow ? sub(m_lGroupOffset, lDistance)
                                                       : add(m_lGroupOffset, lDistance));
        });
        // The arrow keeps its pushed look until the next refresh.
        m_lScrollBtnState = 0;
    } else {
        skipFailure([&] { RefreshControl(); });
    }
}

void ctxBrenlow::UserControl_MouseMove(qint16 Button, qint16 Shift, float X, float Y)
{
    emit MouseMove(Button, Shift, X, Y);
    cButtonPtr oBtn;
    skipFailure([&] { HitTest(wholeTwips(X), wholeTwips(Y), oBtn); });
    // Moves within one button end here, so a repaint happens only when the hovered button changes.
    // Null counts as a value too: going from a button to empty space passes this test and
    // refreshes.
    if (oBtn == m_oOver)
        return;
    m_oOver = oBtn;
    // Moving onto nothing leaves the tip as it was.
    if (m_oOver)
        skipFailure([&] { ApiTooltipText(m_oOver->TooltipText()); });
    skipFailure([&] { RefreshControl(); });
}

void ctxBrenlow::UserControl_MouseUp(qint16 Button, qint16 Shift, float X, float Y)
{
    emit MouseUp(Button, Shift, X, Y);
    if (m_oOver && (!(Button & ControlInput::LeftButton) || !m_oOver->Visible()))
        return;
    // A release over nothing is no click, whatever was hovered or pressed before.
    {
        cButtonPtr oBtn;
        skipFailure([&] { HitTest(wholeTwips(X), wholeTwips(Y), oBtn); });
        m_oOver = oBtn;
    }
    // Pressing on one button and releasing on another gives no click, since both ends must be the
    // same object.
    if (m_oOver && m_oOver == m_oPressed) {
        // The local copy keeps hold of the clicked button while the host's handler and the steps
        // below may change m_oOver.
        const cButtonPtr oClicked = m_oOver;
        skipFailure([&] { emit ButtonClick(oClicked); });
        m_oPressed.reset();
        // An item is selected and scrolled into view, and a group that is not open is switched to.
        // A click on the open group does nothing beyond ButtonClick.
        if (oClicked->Class() == ucsBtnClassItem) {
            skipFailure([&] { setSelectedItem(oClicked); });
            skipFailure([&] { EnsureVisible(oClicked, true); });
        } else if (oClicked != m_oSelectedGroup) {
            pvSwitchGroup(oClicked);
        }
    } else {
        m_oPressed.reset();
    }
    // Selecting, scrolling or switching may have moved the buttons under a still pointer, so the
    // hover is looked up again at the same point.
    cButtonPtr oOver;
    skipFailure([&] { HitTest(wholeTwips(X), wholeTwips(Y), oOver); });
    m_oOver = oOver;
    skipFailure([&] { RefreshControl(); });
}

// Opens oGroup, which must not be null, with an animation. The new group is stored before
// SelGroupChange, so the host already sees it as the open one while the old one lives on in oPrev
// for the frames.
void ctxBrenlow::pvSwitchGroup(const cButtonPtr &oGroup)
{
    // What the window should show now is shown before anything changes.
    skipFailure([&] {
        if (!m_bPersistentValid)
            repaint();
    });
    const cButtonPtr oPrev = m_oSelectedGroup;
    m_oSelectedGroup = oGroup;
    skipFailure([&] { emit SelGroupChange(); });
    // The offset must be reset before EnsureVisible, which may scroll on from here to the selected
    // item; resetting it later would lose that scroll.
    m_lGroupOffset = 0;
    skipFailure([&] {
        if (m_oSelectedItem && m_oSelectedItem->Parent() == m_oSelectedGroup)
            EnsureVisible(m_oSelectedItem, false);
    });
    // The frames run from the old group towards the new one; with the new group below
    // the old one they are painted in reverse.
    bool bDownwards = false;
    skipFailure([&] { bDownwards = oPrev && oPrev->Index() < oGroup->Index(); });
    const qint32 lSteps = m_lAnimationSteps;
    // With 4 steps the frames run 1, 2, 3, 4, or 4, 3, 2, 1 when bDownwards is set. With 0 steps
    // the loop is skipped and only the closing frame is shown.
    for (qint32 lStep = 1; lStep <= lSteps; ++lStep) {
        QElapsedTimer frameTimer;
        // Started before the painting, so the wait can take the time spent on the frame into
        // account.
        frameTimer.start();
        skipFailure([&] { pvShowFrame(bDownwards ? lSteps + 1 - lStep : lStep, oPrev); });
        waitFrameEnd(frameTimer);
    }
    skipFailure([&] { pvShowFrame(0, m_oSelectedGroup); });
}

// Works without a hit test of its own: the button is the one the last move, press or release left
// in m_oOver.
void ctxBrenlow::UserControl_DblClick()
{
    emit DblClick();
    if (m_oOver)
        emit ButtonDblClick(m_oOver);
}

void ctxBrenlow::mousePressEvent(QMouseEvent *event)
{
    entryPoint("UserControl_MouseDown", [&] {
        if (event->button() == Qt::LeftButton)
            m_bClickPending = true;
        // Press and release pass the one button that changed, while a move passes all the buttons
        // held.
        UserControl_MouseDown(ControlInput::buttons(event->button()), ControlInput::shiftState(event->modifiers()),
                              twips(event->position().x()), twips(event->position().y()));
    });
}

void ctxBrenlow::mouseMoveEvent(QMouseEvent *event)
{
    if (m_hWndTooltip && event->buttons() == Qt::NoButton)
        m_hWndTooltip->pointerMoved(this, event->position().toPoint());
    entryPoint("UserControl_MouseMove", [&] {
        UserControl_MouseMove(ControlInput::buttons(event->buttons()), ControlInput::shiftState(event->modifiers()),
                              twips(event->position().x()), twips(event->position().y()));
    });
}

void ctxBrenlow::mouseReleaseEvent(QMouseEvent *event)
{
    entryPoint("UserControl_MouseUp", [&] {
        UserControl_MouseUp(ControlInput::buttons(event->button()), ControlInput::shiftState(event->modifiers()),
                            twips(event->position().x()), twips(event->position().y()));
    });
    // The left button pressed and released on the control is a click.
    if (event->button() != Qt::LeftButton)
        return;
    // The flag is cleared on every left release, also outside the control, so a later release
    // cannot use up an old press. Click follows MouseUp and needs only the control's area, not a
    // button under the pointer.
    const bool bClick = std::exchange(m_bClickPending, false) && rect().contains(event->position().toPoint());
    if (bClick)
        entryPoint("UserControl_Click", [&] { emit Click(); });
}

void ctxBrenlow::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a left double click is handled as a press after the events.
    if (event->button() == Qt::LeftButton)
        entryPoint("UserControl_DblClick", [&] { UserControl_DblClick(); });
    // This sets m_bClickPending and m_oPressed again, so the release that follows can give a
    // second Click and ButtonClick.
    mousePressEvent(event);
}

void ctxBrenlow::leaveEvent(QEvent *)
{
    if (m_hWndTooltip)
        m_hWndTooltip->pointerLeft();
    // The pointer left: the move handling runs once for a point outside the control.
    entryPoint("UserControl_MouseMove", [&] {
        // The pointer can still lie within the rectangle, for instance when another window covers
        // the control. The point (-1, -1) then makes sure the move handling sees a place outside.
        QPointF ptOutside = mapFromGlobal(QCursor::pos());
        if (rect().contains(ptOutside.toPoint()))
            ptOutside = QPointF(-1, -1);
        UserControl_MouseMove(ControlInput::buttons(QGuiApplication::mouseButtons()),
                              ControlInput::shiftState(QGuiApplication::keyboardModifiers()), twips(ptOutside.x()),
                              twips(ptOutside.y()));
    });
}

// --- keyboard ------------------------------------------------------------------------------

cButtonPtr ctxBrenlow::pvKeyGroupMove(bool bUp)
{
    // Returns the item to select next, or null if there is none; m_oSelectedGroup must be set.
    // With the second of three groups open, up opens the first at its last item and down opens the
    // third at its first. Past either end the open group stays and its outermost item is returned.
    const cButtonsPtr oGroups = Groups();
    const qint32 lIndex = m_oSelectedGroup->Index();
    const bool bAtEnd = bUp ? lIndex < 2 : lIndex >= oGroups->Count();
    if (bAtEnd)
        return bUp ? firstItem(m_oSelectedGroup) : lastItem(m_oSelectedGroup);
    const cButtonPtr oNext = oGroups->Item(bUp ? lIndex - 1 : lIndex + 1);
    // A hidden neighbour stops the move; the groups beyond it are not tried.
    if (!oNext->Visible())
        return nullptr;
    // The lines below read m_oSelectedGroup and so rely on this call to have made oNext the open
    // group. If that group is empty, it stays open and null is returned.
    oNext->setSelected(true);
    const cButtonPtr oBtn = bUp ? lastItem(m_oSelectedGroup) : firstItem(m_oSelectedGroup);
    if (!oBtn)
        return nullptr;
    oBtn->setSelected(true);
    if (bUp) {
        // The list scrolled to its end (the refresh keeps the offset in range).
        qint32 lItemHeight = 0;
        qint32 lIconWidth = 0;
        qint32 lIconHeight = 0;
        pvGetItemInfo(oBtn->Parent(), lItemHeight, lIconWidth, lIconHeight);
        m_lGroupOffset = mul(oBtn->Parent()->GroupItems()->Count(), lItemHeight);
    } else {
        m_lGroupOffset = 0;
    }
    return oBtn;
}

void ctxBrenlow::UserControl_KeyDown(qint16 KeyCode, qint16 Shift)
{
    emit KeyDown(KeyCode, Shift);
    if (!m_oSelectedGroup)
        return;
    qint32 lKey = KeyCode;
    qint32 lShift = Shift;
    // The page keys act as Ctrl with an arrow, whatever modifiers are really held.
    if (lKey == VkPageDown || lKey == VkPageUp) {
        lKey = lKey == VkPageDown ? VkDown : VkUp;
        lShift = ControlInput::CtrlMask;
    }
    cButtonPtr oBtn;
    if (lKey == VkUp || lKey == VkDown) {
        const bool bUp = lKey == VkUp;
        if (lShift == 0) {
            // With nothing selected, up and down both start at the open group's first item.
            if (!m_oSelectedItem) {
                oBtn = firstItem(m_oSelectedGroup);
            } else {
                // Within the group that holds the selected item, which need not be open.
                const cButtonPtr oParent = m_oSelectedItem->Parent();
                if (!oParent)
                    BrenlowError::raiseObjectNotSet(Module, "UserControl_KeyDown");
                const qint32 lIndex = m_oSelectedItem->Index();
                const cButtonsPtr oSiblings = oParent->GroupItems();
                const bool bAtEnd = bUp ? lIndex < 2 : lIndex >= oSiblings->Count();
                // Changing lShift sends the key on to the group move below, which is why that test
                // comes second and is no else branch. With 5 siblings, down on item 5 moves to
                // another group, while down on item 3 goes to item 4.
                if (bAtEnd) {
                    lShift = ControlInput::CtrlMask;
                } else {
                    const cButtonPtr oNext = oSiblings->Item(bUp ? lIndex - 1 : lIndex + 1);
                    if (oNext->Visible())
                        oBtn = oNext;
                }
            }
        }
        if (lShift == ControlInput::CtrlMask)
            oBtn = pvKeyGroupMove(bUp);
    }
    if (oBtn) {
        oBtn->setSelected(true);
        EnsureVisible(oBtn, true);
    } else {
        m_lGroupOffset = 0;
    }
}

void ctxBrenlow::keyPressEvent(QKeyEvent *event)
{
    entryPoint("UserControl_KeyDown", [&] {
        UserControl_KeyDown(ControlInput::keyCode(event->key()), ControlInput::shiftState(event->modifiers()));
    });
    const QString sText = event->text();
    // Keys without text, such as the arrows, raise no KeyPress. Only the first UTF-16 unit is
    // passed: A gives 65, and units above 32767 turn negative in the 16-bit number.
    if (!sText.isEmpty())
        entryPoint("UserControl_KeyPress", [&] {
            qint16 KeyAscii = qint16(sText.at(0).unicode());
            emit KeyPress(KeyAscii);
        });
}

void ctxBrenlow::keyReleaseEvent(QKeyEvent *event)
{
    entryPoint("UserControl_KeyUp", [&] {
        qint16 KeyCode = ControlInput::keyCode(event->key());
        qint16 Shift = ControlInput::shiftState(event->modifiers());
        emit KeyUp(KeyCode, Shift);
    });
}

// --- tooltips ------------------------------------------------------------------------------

void ctxBrenlow::pvCreateTooltipWindow()
{
    m_hWndTooltip = std::make_unique<BarTooltip>();
}

// A tool not yet registered is added with whatever text comes, a registered one gets the new text,
// and an empty text removes it. Until pvCreateTooltipWindow has run, the call does nothing.
void ctxBrenlow::ApiTooltipText(const QString &sValue)
{
    if (!m_hWndTooltip)
        return;
    // The tool covers the whole control at its size of now.
    const QRect rcTool(0, 0, width(), height());
    if (!m_hWndTooltip->registered())
        m_hWndTooltip->add(sValue, rcTool);
    else if (!sValue.isEmpty())
        m_hWndTooltip->update(sValue, rcTool);
    else
        m_hWndTooltip->remove();
}

bool ctxBrenlow::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    // When no tip can be shown, one still on screen from QToolTip is hidden and the event is
    // ignored. True is returned either way, so QWidget's own tooltip handling never runs.
    if (!m_hWndTooltip || !m_hWndTooltip->show(this, help->pos(), help->globalPos())) {
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}
