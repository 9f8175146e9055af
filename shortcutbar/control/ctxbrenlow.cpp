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

void ctxBrenlow::pvSetSelection(cButtonPtr &field, const cButtonPtr &oValue, void (ctxBrenlow::*changed)())
{
    if (oValue == field)
        return;
    field = oValue;
    RefreshControl();
    emit(this->*changed)();
}

void ctxBrenlow::setSelectedGroup(const cButtonPtr &oValue)
{
    pvSetSelection(m_oSelectedGroup, oValue, &ctxBrenlow::SelGroupChange);
}

void ctxBrenlow::setSelectedItem(const cButtonPtr &oValue)
{
    pvSetSelection(m_oSelectedItem, oValue, &ctxBrenlow::SelItemChange);
}

void ctxBrenlow::RefreshControl()
{
    update();
}
