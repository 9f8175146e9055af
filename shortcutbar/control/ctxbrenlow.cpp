#include "shortcutbar/control/ctxbrenlow.h"

ctxBrenlow::ctxBrenlow(QWidget *parent)
    : QWidget(parent)
    , m_oTop(cButton::create())
{
    m_oTop->setClass(ucsBtnClassControl);
    connect(m_oTop.get(), &cButton::GetControl, this, &ctxBrenlow::m_oTop_GetControl, Qt::DirectConnection);
}

ctxBrenlow::~ctxBrenlow()
{
    // The tree is taken apart without selection events: the host hears nothing more.
    m_oSelectedGroup.reset();
    m_oSelectedItem.reset();
    try {
        if (const cButtonsPtr &groups = m_oTop->Items()) {
            groups->Clear();
            m_oTop->releaseItems();
        }
    } catch (...) {
        // The end of the control goes on whatever failed.
    }
    disconnect(m_oTop.get(), nullptr, this, nullptr);
    m_oTop.reset();
}

void ctxBrenlow::m_oTop_GetControl(ctxBrenlow *&oValue)
{
    oValue = this;
}

cButtonsPtr ctxBrenlow::Groups()
{
    return m_oTop->GroupItems();
}

void ctxBrenlow::setSelectedGroup(const cButtonPtr &oValue)
{
    if (oValue == m_oSelectedGroup)
        return;
    m_oSelectedGroup = oValue;
    RefreshControl();
    emit SelGroupChange();
}

void ctxBrenlow::setSelectedItem(const cButtonPtr &oValue)
{
    if (oValue == m_oSelectedItem)
        return;
    m_oSelectedItem = oValue;
    RefreshControl();
    emit SelItemChange();
}

void ctxBrenlow::RefreshControl()
{
    update();
}
