/*
 * Finds what lies under a point and scrolls the open group's list. HitTest and the scrolling
 * methods work on one layout: group buttons down to the open one at the top, the others at the
 * bottom, and between them the open group's items, shifted up by m_lGroupOffset pixels.
 * EnsureVisible picks a new offset and stores it or hands it to pvAnimateGroup, which goes there
 * frame by frame and has pvFixGroupOffset clamp each frame.
 */
#include "shortcutbar/control/ctxbrenlow.h"
#include "shortcutbar/control/ctxbrenlow_p.h"

using namespace BrenlowControl;

namespace {

// The arrows are tested over a strip this wide at the list's right edge, and are
// this tall at its top and bottom.
constexpr qint32 ArrowStripWidth = 20;
constexpr qint32 ArrowHeight = 16;
constexpr qint32 ListInset = 4;

bool between(qint32 value, qint32 low, qint32 high)
{
    return value >= low && value <= high;
}

} // namespace

// The last selected group wins. Without groups it still returns 1, so HitTest compares the result
// with the count.
qint32 ctxBrenlow::pvOpenGroupIndex()
{
    // With no group selected the first group is the one drawn open.
    qint32 lIdx = 1;
    const cButtonsPtr oGroups = Groups();
    for (qint32 i = 1; i <= oGroups->Count(); ++i)
        if (oGroups->Item(i)->Selected())
            lIdx = i;
    return lIdx;
}

// Takes x and y in twips and tests group buttons, then arrows, then items. A point on none of them
// also returns ucsHitGroupButton, with oBtn left as the caller passed it; an arrow resets oBtn.
UcsHitTestEnum ctxBrenlow::HitTest(qint32 x, qint32 y, cButtonPtr &oBtn)
{
    return BrenlowError::guarded(Module, "HitTest", [&]() -> UcsHitTestEnum {
        x /= TwipsPerPixel;
        y /= TwipsPerPixel;
        const qint32 lWidth = width();
        qint32 lTop = 0;
        qint32 lBottom = height();
        const cButtonsPtr oGroups = Groups();
        const qint32 lCount = oGroups->Count();
        // With a group height of 20 the pitch is 21: the first button takes rows 0 to 20, the next
        // starts at 21.
        const qint32 lPitch = add(m_lGroupHeight, 1);
        // The stacks as painted: groups up to the open one at the top, the rest below.
        const qint32 lOpen = pvOpenGroupIndex();

        for (qint32 i = 1; i <= std::min(lOpen, lCount); ++i) {
            if (between(x, 1, lWidth - 1) && between(y, lTop, add(lTop, m_lGroupHeight))) {
                oBtn = oGroups->Item(i);
                return ucsHitGroupButton;
            }
            lTop = add(lTop, lPitch);
        }
        for (qint32 i = lCount; i > lOpen; --i) {
            lBottom = sub(lBottom, lPitch);
            if (between(x, 1, lWidth - 2) && between(y, lBottom, add(lBottom, m_lGroupHeight))) {
                oBtn = oGroups->Item(i);
                return ucsHitGroupButton;
            }
        }

        if (lBottom <= lTop || lOpen > lCount)
            return ucsHitGroupButton;
        lTop = add(lTop, ListInset);
        lBottom = sub(lBottom, ListInset);
        if (!between(x, ListInset, lWidth - ListInset) || !between(y, lTop, lBottom))
            return ucsHitGroupButton;

        const cButtonPtr oGroup = oGroups->Item(lOpen);
        qint32 lItemHeight = 0;
        qint32 lIconWidth = 0;
        qint32 lIconHeight = 0;
        pvGetItemInfo(oGroup, lItemHeight, lIconWidth, lIconHeight);
        const cButtonsPtr oItems = oGroup->GroupItems();
        const qint32 lItems = oItems->Count();
        const qint32 lListHeight = mul(lItems, lItemHeight);
        const qint32 lVisible = sub(lBottom, lTop);

        // The arrows lie over the items, so they are tested first; otherwise the item beneath
        // would be hit.
        if (x >= lWidth - ArrowStripWidth && lListHeight > lVisible) {
            if (y < add(lTop, ArrowHeight) && m_lGroupOffset > 0) {
                oBtn.reset();
                return ucsHitScrollupArrow;
            }
            if (sub(lListHeight, m_lGroupOffset) >= lVisible && y >= sub(lBottom, ArrowHeight)) {
                oBtn.reset();
                return ucsHitScrolldownArrow;
            }
        }

        // With lTop 25, an offset of 30 and items 20 high the list starts at -5, and y = 40 falls
        // in item 3 (35 to 54). The exclusive upper bound keeps neighbouring items from sharing a
        // row.
        const qint32 lListTop = sub(lTop, m_lGroupOffset);
        for (qint32 i = 1; i <= lItems; ++i) {
            if (y >= add(lListTop, mul(i - 1, lItemHeight)) && y < add(lListTop, mul(i, lItemHeight))) {
                oBtn = oItems->Item(i);
                return ucsHitItemButton;
            }
        }
        return ucsHitGroupButton;
    });
}

// Needs the rendered control format for its border width. A height of 300, three groups of 20 and
// a border of 1 give 300 - 63 - 10 + 1 = 228.
qint32 ctxBrenlow::pvGroupVisibleHeight()
{
    // H - (gh + 1) * n - 2 * (b + 4) + 1: the list between the stacks, inside its inset.
    const qint32 lBorder = rendered(m_oRendContrl).BorderSize();
    return add(sub(sub(height(), mul(add(m_lGroupHeight, 1), Groups()->Count())), mul(2, add(lBorder, ListInset))),
               1);
}

void ctxBrenlow::EnsureVisible(const cButtonPtr &oBtn, bool bAnimate)
{
    BrenlowError::guarded(Module, "EnsureVisible", [&] {
        if (!oBtn || oBtn->Class() != ucsBtnClassItem || !oBtn->Parent())
            return;
        // The item as this control's own tree holds it.
        const cButtonPtr oGroup = Groups()->Item(oBtn->Parent()->Index());
        const cButtonPtr oItem = oGroup->GroupItems()->Item(oBtn->Index());
        // m_lGroupOffset is a single value applied to whichever group is open, so the item's group
        // is opened before the offset is worked out.
        if (SelectedGroup() != oItem->Parent())
            setSelectedGroup(oItem->Parent());

        qint32 lItemHeight = 0;
        qint32 lIconWidth = 0;
        qint32 lIconHeight = 0;
        pvGetItemInfo(oItem->Parent(), lItemHeight, lIconWidth, lIconHeight);
        const qint32 lGroupVisibleHeight = m_oRendContrl ? pvGroupVisibleHeight() : 0;
        const qint32 lIndex = oItem->Index();

        const auto moveTo = [&](qint32 lOffset) {
            if (bAnimate)
                pvAnimateGroup(lOffset);
            else
                m_lGroupOffset = lOffset;
        };
        // First the item's bottom edge into view, then its top edge, which wins.
        qint32 lOffset = pvMax(sub(mul(lIndex, lItemHeight), lGroupVisibleHeight), 0);
        // With items 20 high and 70 pixels visible, item 5 ends at 100 and needs an offset of at
        // least 30; it starts at 80, so a larger offset comes back to 80. From 30 to 80 nothing
        // moves.
        if (m_lGroupOffset < lOffset)
            moveTo(lOffset);
        lOffset = mul(lIndex - 1, lItemHeight);
        if (lOffset < m_lGroupOffset)
            moveTo(lOffset);
    });
}

// Keeps the offset between 0 and list height minus visible height: ten items of 20 with 70 visible
// allow 130. A list shorter than its space gives a negative limit, which counts as 0.
void ctxBrenlow::pvFixGroupOffset()
{
    if (!m_oSelectedGroup)
        return;
    if (m_lGroupOffset < 0) {
        m_lGroupOffset = 0;
        return;
    }
    qint32 lItemHeight = 0;
    qint32 lIconWidth = 0;
    qint32 lIconHeight = 0;
    skipFailure([&] { pvGetItemInfo(m_oSelectedGroup, lItemHeight, lIconWidth, lIconHeight); });
    qint32 lItems = 0;
    skipFailure([&] { lItems = m_oSelectedGroup->GroupItems()->Count(); });
    // Without rendered formats (after a re-measure, until the next paint) the limit is 0.
    qint32 lMaxOffset = 0;
    skipFailure([&] { lMaxOffset = sub(mul(lItems, lItemHeight), pvGroupVisibleHeight()); });
    if (m_lGroupOffset > lMaxOffset)
        m_lGroupOffset = pvMax(lMaxOffset, 0);
}

void ctxBrenlow::pvAnimateGroup(qint32 lToGroupOffset)
{
    // A pending paint first, so the animation starts from what the window should show.
    skipFailure([&] {
        if (!m_bPersistentValid)
            repaint();
    });
    const qint32 lGroupOffset = m_lGroupOffset;
    const qint32 lSteps = m_lAnimationSteps;
    // Each offset is worked out from the starting one, not from the frame before, so rounding does
    // not add up: 0 to 30 in 4 steps passes 15 at step 2 and ends at 120 / 4 = 30.
    for (qint32 lStep = 1; lStep <= lSteps; ++lStep) {
        QElapsedTimer frameTimer;
        frameTimer.start();
        skipFailure([&] {
            m_lGroupOffset = add(lGroupOffset, quot(mul(sub(lToGroupOffset, lGroupOffset), lStep), lSteps));
        });
        skipFailure([&] { pvFixGroupOffset(); });
        skipFailure([&] { pvShowFrame(0, nullptr); });
        waitFrameEnd(frameTimer);
    }
}
