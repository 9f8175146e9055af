/*
 * Carries one node's properties, its links in the tree and its part in the selection. Control
 * recurses through Parent up to the root, where the GetControl signal supplies the control;
 * Selected, setSelected and the repaint requests depend on that path. Caption, visibility, icons
 * and icon style repaint through pvPaintControl, while key, tag, tooltip text and class are just
 * stored. GroupItems makes the child collection when first asked, and Index searches the parent's
 * collection for this button.
 */
#include "shortcutbar/control/cbutton.h"

#include "shortcutbar/control/cbuttons.h"
#include "shortcutbar/control/ctxbrenlow.h"
#include "shortcutbar/format/brenlowerror.h"

namespace {

constexpr const char *ButtonModule = "cButton";

} // namespace

cButton::cButton(Private) {}

// GroupItems and setSelected call shared_from_this, which needs a shared pointer that already owns
// the button.
cButtonPtr cButton::create()
{
    return std::make_shared<cButton>(Private{});
}

void cButton::setCaption(const QString &sValue)
{
    m_sCaption = sValue;
    pvPaintControl();
}

void cButton::setVisible(bool sValue)
{
    m_Visible = sValue;
    pvPaintControl();
}

void cButton::setSmallIcon(const OlePicture &oValue)
{
    m_imgSmallIcon = oValue;
    pvPaintControl();
}

void cButton::setLargeIcon(const OlePicture &oValue)
{
    m_imgLargeIcon = oValue;
    pvPaintControl();
}

qint32 cButton::Index()
{
    return BrenlowError::guarded(ButtonModule, "Index", [&]() -> qint32 {
        const cButtonPtr parent = Parent();
        if (!parent)
            return 0;
        const cButtonsPtr siblings = parent->GroupItems();
        const qint32 count = siblings->Count();
        for (qint32 i = 1; i <= count; ++i) {
            if (siblings->Item(i).get() == this)
                return i;
        }
        // A button that has its parent but is not yet in the list, as during cButtons::pvAdd, gets
        // the place after the last: 4 with three siblings.
        return count + 1;
    });
}

void cButton::setKey(const QString &sValue)
{
    m_sKey = sValue;
}

bool cButton::Selected()
{
    return BrenlowError::guarded(ButtonModule, "Selected", [&] {
        const ctxBrenlow *control = Control();
        if (!control)
            return false;
        switch (m_eClass) {
        case ucsBtnClassItem: return control->SelectedItem().get() == this;
        case ucsBtnClassGroup: return control->SelectedGroup().get() == this;
        case ucsBtnClassControl: return true;
        }
        // Reached for a class value outside the three, which cButtons::pvLoad can set from stored
        // data.
        return false;
    });
}

void cButton::setSelected(bool bValue)
{
    BrenlowError::guarded(ButtonModule, "Selected", [&] {
        ctxBrenlow *control = Control();
        if (!control)
            return;
        const cButtonPtr parent = Parent();
        if (!bValue) {
            // The selection moves to the first sibling; it never becomes empty here.
            if (parent) {
                const cButtonsPtr siblings = parent->GroupItems();
                // The first sibling may be this very button, which then ends up selected.
                if (siblings->Count() >= 1)
                    siblings->Item(1)->setSelected(true);
            }
            return;
        }
        if (parent)
            parent->setSelected(true);
        if (m_eClass == ucsBtnClassItem)
            control->setSelectedItem(shared_from_this());
        else if (m_eClass == ucsBtnClassGroup)
            control->setSelectedGroup(shared_from_this());
    });
}

void cButton::setTag(const QVariant &oValue)
{
    m_vTag = oValue;
}

void cButton::setTooltipText(const QString &sValue)
{
    m_sTooltipText = sValue;
}

cButtonsPtr cButton::GroupItems()
{
    if (!m_cItems) {
        m_cItems = cButtons::create();
        // The root (2) gets a collection of groups (1), a group gets items (0). An item has no
        // class below it, so its collection keeps the class it was made with. A later setClass
        // does not reach a collection already made.
        if (m_eClass > 0)
            m_cItems->setClass(UcsButtonClassType(m_eClass - 1));
        m_cItems->setParent(shared_from_this());
    }
    return m_cItems;
}

void cButton::setClass(UcsButtonClassType eValue)
{
    m_eClass = eValue;
}

ctxBrenlow *cButton::Control()
{
    return BrenlowError::guarded(ButtonModule, "Control", [&] {
        if (const cButtonPtr parent = Parent())
            return parent->Control();
        ctxBrenlow *control = nullptr;
        // The slot writes through a reference to a local, so it must run within the emit, by
        // direct connection. With no slot connected the result stays null.
        emit GetControl(control);
        return control;
    });
}

void cButton::setIconsType(UcsIconStyle eValue)
{
    m_eIconsType = eValue;
    pvPaintControl();
}

void cButton::pvPaintControl()
{
    try {
        if (ctxBrenlow *control = Control())
            control->RefreshControl();
    } catch (...) {
        // A repaint request never fails its caller.
    }
}
