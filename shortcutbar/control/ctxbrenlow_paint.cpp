/*
 * Draws the bar into the persistent image and has the window show it. pvShowFrame starts a frame;
 * pvPaintControl stacks the group headers from both ends of the control and gives the space left
 * between them to the open group's items, or to two groups while one replaces the other. Headers
 * and items take their formats from a cache of rendered formats, which is filled when its control
 * format is null. Layout edges are left, top, right and bottom, the last two exclusive.
 */
#include "shortcutbar/control/ctxbrenlow.h"
#include "shortcutbar/control/ctxbrenlow_p.h"

#include "shortcutbar/format/cmemdc.h"

#include <cmath>

using namespace BrenlowControl;

namespace {

constexpr OleColor White = 0xFFFFFFu;
constexpr qint32 ScrollArrowSize = 16;

// How a button shows: pressed while the pointer is on it, hovered (also when pressed
// while the pointer is elsewhere), selected or normal.
enum class ButtonLook { Pressed, Hover, Selected, Normal };

// The order of the tests decides. While a button is held no other one shows as hovered: with A
// pressed and the pointer moved onto B, A gives Hover and B falls through to Selected or Normal.
ButtonLook buttonLook(const cButtonPtr &oBtn, const cButtonPtr &oPressed, const cButtonPtr &oOver,
                      const cButtonPtr &oSelected)
{
    if (oBtn == oPressed)
        return oBtn == oOver ? ButtonLook::Pressed : ButtonLook::Hover;
    if (oBtn == oOver && !oPressed)
        return ButtonLook::Hover;
    if (oBtn == oSelected)
        return ButtonLook::Selected;
    return ButtonLook::Normal;
}

// The text layout flags of the format's alignments; an alignment outside the three
// known ones has none and is an error.
qint32 alignmentFlags(const cFormatDef &oFmt)
{
    const qint32 lHor = oFmt.HorAlignment();
    const qint32 lVert = oFmt.VertAlignment();
    if (lHor < ucsFhaLeft || lHor > ucsFhaRight || lVert < ucsFvaTop || lVert > ucsFvaBottom)
        throw ComponentError(5, QStringLiteral("Invalid procedure call or argument"));
    // The horizontal value is used unchanged as a text flag and the vertical one is scaled by
    // DT_VCENTER, so renumbering either enumeration would change the layout.
    return lHor | (lVert * cMemDC::DT_VCENTER);
}

// An undefined setting counts as sunken; only an explicit false gives a raised border.
bool sunken(const cFormatDef &oFmt)
{
    return oFmt.BorderSunken() != ucsTriFalse;
}

// A picture's side in whole pixels, as a double (the layout rounds its differences).
double pictureSide(qint32 lHimetric)
{
    return cMemDC::pvHM2Pix(lHimetric);
}

} // namespace

// Each derived format is rendered on an already rendered parent, so the order runs from the
// control format to the normal formats and then to their states. The results wait in locals, so an
// error on the way leaves the previous cache untouched.
void ctxBrenlow::pvRenderFormats()
{
    // Built together: a pass renders all of them or none.
    const cFormatDefPtr oContrl = m_oFmtContrl->Render();
    const cFormatDefPtr oGrpNrm = m_oFmtGrpNrm->Render(oContrl);
    const cFormatDefPtr oItmNrm = m_oFmtItmNrm->Render(oContrl);
    const cFormatDefPtr oItmNrmLrg = m_oFmtItmLrg->Render(oContrl);
    const cFormatDefPtr oSIcNrm = m_oFmtSIcNrm->Render(oContrl);
    const cFormatDefPtr oLIcNrm = m_oFmtLIcNrm->Render(oContrl);
    const cFormatDefPtr oGrpHvr = m_oFmtGrpHvr->Render(oGrpNrm);
    const cFormatDefPtr oGrpPrs = m_oFmtGrpPrs->Render(oGrpNrm);
    const cFormatDefPtr oGrpSel = m_oFmtGrpSel->Render(oGrpNrm);
    const cFormatDefPtr oItmHvr = m_oFmtItmHvr->Render(oItmNrm);
    // The same live format is rendered again on the large-icon parent, as the result depends on
    // the parent; pressed and selected items follow the same pattern.
    const cFormatDefPtr oItmHvrLrg = m_oFmtItmHvr->Render(oItmNrmLrg);
    const cFormatDefPtr oItmPrs = m_oFmtItmPrs->Render(oItmNrm);
    const cFormatDefPtr oItmPrsLrg = m_oFmtItmPrs->Render(oItmNrmLrg);
    const cFormatDefPtr oItmSel = m_oFmtItmSel->Render(oItmNrm);
    const cFormatDefPtr oItmSelLrg = m_oFmtItmSel->Render(oItmNrmLrg);
    const cFormatDefPtr oSIcHvr = m_oFmtSIcHvr->Render(oSIcNrm);
    const cFormatDefPtr oSIcPrs = m_oFmtSIcPrs->Render(oSIcNrm);
    const cFormatDefPtr oSIcSel = m_oFmtSIcSel->Render(oSIcNrm);
    const cFormatDefPtr oLIcHvr = m_oFmtLIcHvr->Render(oLIcNrm);
    const cFormatDefPtr oLIcPrs = m_oFmtLIcPrs->Render(oLIcNrm);
    const cFormatDefPtr oLIcSel = m_oFmtLIcSel->Render(oLIcNrm);
    m_oRendGrpNrm = oGrpNrm;
    m_oRendGrpHvr = oGrpHvr;
    m_oRendGrpPrs = oGrpPrs;
    m_oRendGrpSel = oGrpSel;
    m_oRendItmNrm = oItmNrm;
    m_oRendItmNrmLrg = oItmNrmLrg;
    m_oRendItmHvr = oItmHvr;
    m_oRendItmHvrLrg = oItmHvrLrg;
    m_oRendItmPrs = oItmPrs;
    m_oRendItmPrsLrg = oItmPrsLrg;
    m_oRendItmSel = oItmSel;
    m_oRendItmSelLrg = oItmSelLrg;
    m_oRendSIcNrm = oSIcNrm;
    m_oRendSIcHvr = oSIcHvr;
    m_oRendSIcPrs = oSIcPrs;
    m_oRendSIcSel = oSIcSel;
    m_oRendLIcNrm = oLIcNrm;
    m_oRendLIcHvr = oLIcHvr;
    m_oRendLIcPrs = oLIcPrs;
    m_oRendLIcSel = oLIcSel;
    // Last: it marks the whole cache valid.
    m_oRendContrl = oContrl;
}

// Paints one complete frame. A step of 0 is the bar at rest; a positive step is a stage of the
// slide between two groups, in which oPrevSlected still counts as open beside the selected group.
void ctxBrenlow::pvPaintControl(qint32 lStep, const cButtonPtr &oPrevSlected)
{
    BrenlowError::guarded(Module, "pvPaintControl", [&] {
        // This one pointer stands for the whole cache; null means that all the formats must be
        // rendered again.
        if (!m_oRendContrl)
            pvRenderFormats();
        cFormatDef &oContrl = *m_oRendContrl;

        cMemDC oMemDC;
        // The surface draws straight into the persistent image's device context.
        oMemDC.Init(width(), height(), 0, hDC());
        qint32 lLeft = 0;
        qint32 lTop = 0;
        qint32 lRight = oMemDC.Width();
        qint32 lBottom = oMemDC.Height();
        // The control's border is always sunken, whatever its format says.
        pvPaintBorder(oMemDC, lLeft, lTop, lRight, lBottom, oContrl.Border(), true, 0, oContrl.BorderColor());
        pvFillGradient(oMemDC, lLeft, lTop, lRight, lBottom, oContrl.BackGradient());
        oMemDC.SetClipRect(lLeft, lTop, lRight, lBottom);
        oMemDC.setBackStyle(cMemDC::BS_TRANSPARENT);

        const cButtonsPtr oGroups = Groups();
        const qint32 lCount = oGroups->Count();
        const auto group = [&](qint32 lIdx) { return oGroups->Item(lIdx); };
        const auto isOpen = [&](const cButtonPtr &oGroup) {
            return oGroup->Selected() || (oPrevSlected && oGroup == oPrevSlected);
        };
        // The separator rows take the live control format's background.
        const cGradientDef &oRowGradient = m_oFmtContrl->BackGradient();
        const qint32 lPitch = add(m_lGroupHeight, 1);

        // The bottom stack first, so that the top stack covers it where they meet.
        qint32 lIdx = lCount;
        // Stops short of group 1, which therefore belongs to the top stack even when no group is
        // open.
        while (lIdx > 1) {
            const cButtonPtr oGroup = group(lIdx);
            if (isOpen(oGroup))
                break;
            // The edge moves up before anything is drawn. With lBottom 200 and a pitch of 20, the
            // separator fills row 180 and the header rows 181 to 199.
            lBottom = sub(lBottom, lPitch);
            pvFillGradient(oMemDC, lLeft, lBottom, lRight, add(lBottom, 1), oRowGradient);
            pvPaintGroup(oMemDC, lLeft, add(lBottom, 1), lRight, add(add(lBottom, 1), m_lGroupHeight), oGroup);
            --lIdx;
        }
        const qint32 lBtmIdx = lIdx;

        // The top stack; its first separator row lies above the inner rectangle.
        lTop = sub(lTop, 1);
        // Ends at the uppermost open group with lTop just below its header. With an inner top of 1
        // and a pitch of 20, lTop starts at 0, the first header fills rows 1 to 19 and lTop
        // becomes 20.
        for (lIdx = 1; lIdx <= lBtmIdx; ++lIdx) {
            const cButtonPtr oGroup = group(lIdx);
            pvFillGradient(oMemDC, lLeft, lTop, lRight, add(lTop, 1), oRowGradient);
            pvPaintGroup(oMemDC, lLeft, add(lTop, 1), lRight, add(add(lTop, 1), m_lGroupHeight), oGroup);
            lTop = add(lTop, lPitch);
            if (isOpen(oGroup))
                break;
        }
        // The loop ran out without an open group, so the index steps back and group 1 shows its
        // items although it is not selected. With no groups it becomes 0 and the checks below skip
        // the items.
        if (lIdx > lBtmIdx)
            lIdx = lBtmIdx;

        // During a group switch the two groups share the item area.
        const qint32 lBetween = mul(sub(lBtmIdx, lIdx), lPitch);
        qint32 lMiddle = lBottom;
        // The step divides the free height, not counting the headers in between. With lTop 20,
        // lBottom 220, two headers of pitch 20 between, 5 animation steps and step 3, lMiddle is
        // 20 + 160 * 3 / 6 = 100: upper items end there, the headers reach 140 and the lower items
        // fill the rest. The added 1 also keeps the divisor above zero when the step count is 0.
        if (lIdx < lBtmIdx)
            lMiddle = add(lTop, quot(mul(sub(sub(lBottom, lTop), lBetween), lStep), add(m_lAnimationSteps, 1)));

        // A slide shifts the items through the same offset as scrolling, so arrows chosen by that
        // offset would mislead before the bar is at rest.
        const bool bHideArrows = lStep > 0;
        if (lTop < lBottom && lIdx >= 1 && lIdx <= lCount) {
            // The upper items move up by the height of the lower area, so they travel with the
            // divider: in the example above, 220 - 100 - 40 = 80 is added to the scroll offset. At
            // rest the added terms are 0.
            const qint32 lOffsetTop = sub(add(m_lGroupOffset, sub(lBottom, lMiddle)), lBetween);
            pvPaintGroupItems(oMemDC, lLeft, lTop, lRight, lMiddle, group(lIdx), lOffsetTop, bHideArrows);
        }
        if (lIdx < lBtmIdx) {
            lTop = lMiddle;
            // pvPaintGroupItems may have narrowed the clip to the upper area, so it is set anew
            // for what lies below the divider.
            oMemDC.SetClipRect(lLeft, lMiddle, lRight, lBottom);
            for (qint32 lBetweenIdx = lIdx + 1; lBetweenIdx <= lBtmIdx; ++lBetweenIdx) {
                pvPaintGroup(oMemDC, lLeft, add(lTop, 1), lRight, add(add(lTop, 1), m_lGroupHeight),
                             group(lBetweenIdx));
                lTop = add(lTop, lPitch);
            }
            if (lTop < lBottom && lBtmIdx >= 1 && lBtmIdx <= lCount)
                pvPaintGroupItems(oMemDC, lLeft, lTop, lRight, lBottom, group(lBtmIdx), 0, bHideArrows);
        }
        oMemDC.SetClipRect(-1);
    });
}

// Draws a border and moves the caller's four edges inwards, so that what is painted next starts
// inside it. A caller that still needs the outer rectangle must pass copies.
void ctxBrenlow::pvPaintBorder(cMemDC &oMemDC, qint32 &LeftX, qint32 &TopY, qint32 &RightX, qint32 &BottomY,
                               UcsFormatBorderStyle Border, bool bSunken, qint32 DblOffset, OleColor clrBorder)
{
    BrenlowError::guarded(Module, "pvPaintBorder", [&] {
        cMemDC::NormalizeRect(LeftX, TopY, RightX, BottomY);
        qint32 lOffset = 0;
        switch (Border) {
        case ucsFbdFixed:
            oMemDC.FrameRect(LeftX, TopY, RightX, BottomY, clrBorder);
            lOffset = 1;
            break;
        case ucsFbdSingle3D: {
            const OleColor clrLeftTop = bSunken ? clrBorder : White;
            const OleColor clrRightBottom = bSunken ? White : clrBorder;
            oMemDC.DrawLine(LeftX, TopY, RightX, TopY, clrLeftTop);
            oMemDC.DrawLine(LeftX, TopY, LeftX, BottomY, clrLeftTop);
            oMemDC.DrawLine(LeftX, sub(BottomY, 1), RightX, sub(BottomY, 1), clrRightBottom);
            oMemDC.DrawLine(sub(RightX, 1), TopY, sub(RightX, 1), BottomY, clrRightBottom);
            lOffset = 1;
            break;
        }
        case ucsFbdDouble3D:
            // DblOffset starts the edge outside the rectangle on the left and top. Group headers
            // use 1, which puts the upper line on the separator row: for edges 10 and 100 drawing
            // starts at 9 and the inner range becomes 11 to 99.
            oMemDC.DrawEdge(sub(LeftX, DblOffset), sub(TopY, DblOffset), RightX, BottomY,
                            bSunken ? cMemDC::EDGE_SUNKEN : cMemDC::EDGE_RAISED, cMemDC::BF_RECT);
            lOffset = sub(2, DblOffset);
            break;
        default:
            break;
        }
        LeftX = add(LeftX, lOffset);
        TopY = add(TopY, lOffset);
        RightX = sub(RightX, lOffset);
        BottomY = sub(BottomY, lOffset);
    });
}

// A gradient type without a case of its own draws nothing, so whatever was painted before stays
// visible there.
void ctxBrenlow::pvFillGradient(cMemDC &oMemDC, qint32 LeftX, qint32 TopY, qint32 RightX, qint32 BottomY,
                                const cGradientDef &oGrad)
{
    BrenlowError::guarded(Module, "pvFillGradient", [&] {
        // The surface's fills read reversed edges as "to the surface's side": an empty
        // rectangle (a control too small for what it holds) fills nothing.
        if (RightX <= LeftX || BottomY <= TopY)
            return;
        switch (oGrad.GradientType()) {
        case ucsGrdSolid:
            oMemDC.FillRect(LeftX, TopY, RightX, BottomY, oGrad.Color());
            break;
        case ucsGrdHorizontal:
        case ucsGrdVertical:
            oMemDC.FillGradient(LeftX, TopY, RightX, BottomY, oGrad.Color(), oGrad.SecondColor(),
                                oGrad.GradientType() == ucsGrdVertical);
            break;
        case ucsGrdBlend:
            // The dotted fill takes its colours from the surface's text and background colours and
            // leaves both changed. Callers must therefore set their text colour after filling, not
            // before.
            oMemDC.setForeColor(oGrad.Color());
            oMemDC.setBackColor(oGrad.SecondColor());
            oMemDC.FillRect(LeftX, TopY, RightX, BottomY, cMemDC::NoColor, oMemDC.DotBrush());
            break;
        default:
            break;
        }
    });
}

void ctxBrenlow::pvPaintGroup(cMemDC &oMemDC, qint32 LeftX, qint32 TopY, qint32 RightX, qint32 BottomY,
                              const cButtonPtr &oBtn)
{
    BrenlowError::guarded(Module, "pvPaintGroup", [&] {
        if (!oBtn->Visible())
            return;
        const cFormatDefPtr *oFmtRef = &m_oRendGrpNrm;
        switch (buttonLook(oBtn, m_oPressed, m_oOver, m_oSelectedGroup)) {
        case ButtonLook::Pressed: oFmtRef = &m_oRendGrpPrs; break;
        case ButtonLook::Hover: oFmtRef = &m_oRendGrpHvr; break;
        case ButtonLook::Selected: oFmtRef = &m_oRendGrpSel; break;
        case ButtonLook::Normal: break;
        }
        cFormatDef &oFmt = rendered(*oFmtRef);
        pvFillGradient(oMemDC, LeftX, TopY, RightX, BottomY, oFmt.BackGradient());
        pvPaintBorder(oMemDC, LeftX, TopY, RightX, BottomY, oFmt.Border(), sunken(oFmt), 1, oFmt.BorderColor());
        oMemDC.setFont(oFmt.Font());
        oMemDC.setForeColor(oFmt.ForeColor());
        const qint32 lAlign = alignmentFlags(oFmt);
        const qint32 P = oFmt.Padding();
        // Padding shrinks the caption box from both sides, while the offset moves both edges the
        // same way and keeps its size. Edges 11 and 99 with padding 3 and offset 1 give 15 and 97.
        oMemDC.DrawText(oBtn->Caption(), add(add(LeftX, P), oFmt.OffsetX()), add(add(TopY, P), oFmt.OffsetY()),
                        add(sub(RightX, P), oFmt.OffsetX()), add(sub(BottomY, P), oFmt.OffsetY()),
                        lAlign | cMemDC::DT_WORDBREAK | cMemDC::DT_SINGLELINE | cMemDC::DT_WORD_ELLIPSIS);
    });
}

// Paints a group's items shifted up by lOffsetTop pixels. An invisible group, or an area with no
// height left after the inset, paints nothing and leaves the clip as it was.
void ctxBrenlow::pvPaintGroupItems(cMemDC &oMemDC, qint32 lLeft, qint32 lTop, qint32 lRight, qint32 lBottom,
                                   const cButtonPtr &oGroup, qint32 lOffsetTop, bool bHideArrows)
{
    BrenlowError::guarded(Module, "pvPaintGroupItems", [&] {
        if (!oGroup->Visible())
            return;
        qint32 lItemHeight = 0;
        qint32 lIconW = 0;
        qint32 lIconH = 0;
        pvGetItemInfo(oGroup, lItemHeight, lIconW, lIconH);
        constexpr qint32 Inset = 4;
        lTop = add(lTop, Inset);
        lLeft = add(lLeft, Inset);
        lRight = sub(lRight, Inset);
        lBottom = sub(lBottom, Inset);
        if (lTop >= lBottom)
            return;
        oMemDC.SetClipRect(lLeft, lTop, lRight, lBottom);

        const bool bSmall = oGroup->IconsType() == ucsIcsSmallIcons;
        // The first item may start above the area: a top of 24 and an offset of 30 give -6, and
        // with a height of 40 that item still shows its last 10 rows.
        qint32 lItmTop = sub(lTop, lOffsetTop);
        for (const cButtonPtr &oBtn : *oGroup->GroupItems()) {
            // Items wholly above the area are passed over.
            if (add(lItmTop, lItemHeight) > lTop)
                pvPaintItem(oMemDC, lLeft, lItmTop, lRight, add(lItmTop, lItemHeight), oBtn, lIconW, lIconH,
                            bSmall ? oBtn->SmallIcon() : oBtn->LargeIcon());
            lItmTop = add(lItmTop, lItemHeight);
            // The comparison is strict: a last item ending exactly at lBottom fits and brings no
            // down arrow. If another item of positive height follows, it is clipped away and then
            // brings the arrow.
            if (lItmTop > lBottom) {
                if (!bHideArrows)
                    pvPaintScrollArrow(oMemDC, Gdi::rectFromEdges(lRight - ScrollArrowSize, lBottom - ScrollArrowSize,
                                                                  lRight, lBottom),
                                       Gdi::DfcsScrollDown, m_lScrollBtnState & 2);
                break;
            }
        }
        if (lOffsetTop > 0 && !bHideArrows)
            pvPaintScrollArrow(oMemDC, Gdi::rectFromEdges(lRight - ScrollArrowSize, lTop, lRight, lTop + ScrollArrowSize),
                               Gdi::DfcsScrollUp, m_lScrollBtnState & 1);
    });
}

void ctxBrenlow::pvPaintScrollArrow(cMemDC &oMemDC, const QRect &rcArrow, qint32 lKind, bool bPushed)
{
    Gdi::drawFrameControl(oMemDC.hdc(), rcArrow, Gdi::DfcScroll,
                          lKind | (bPushed ? Gdi::DfcsFlat | Gdi::DfcsPushed : 0));
}

// Places the icon first and gives the caption what remains. The edges are this call's own copies,
// and the icon's alignment moves them inwards before the caption is drawn.
void ctxBrenlow::pvPaintItem(cMemDC &oMemDC, qint32 LeftX, qint32 TopY, qint32 RightX, qint32 BottomY,
                             const cButtonPtr &oBtn, qint32 lIconW, qint32 lIconH, const OlePicture &oIcon)
{
    BrenlowError::guarded(Module, "pvPaintItem", [&] {
        const cButtonPtr oGroup = oBtn->Parent();
        const bool bSmall = oGroup && oGroup->IconsType() == ucsIcsSmallIcons;
        const cFormatDefPtr *oFmtRef = nullptr;
        const cFormatDefPtr *oFmtIconRef = nullptr;
        switch (buttonLook(oBtn, m_oPressed, m_oOver, m_oSelectedItem)) {
        case ButtonLook::Pressed:
            oFmtRef = bSmall ? &m_oRendItmPrs : &m_oRendItmPrsLrg;
            oFmtIconRef = bSmall ? &m_oRendSIcPrs : &m_oRendLIcPrs;
            break;
        case ButtonLook::Hover:
            oFmtRef = bSmall ? &m_oRendItmHvr : &m_oRendItmHvrLrg;
            oFmtIconRef = bSmall ? &m_oRendSIcHvr : &m_oRendLIcHvr;
            break;
        case ButtonLook::Selected:
            oFmtRef = bSmall ? &m_oRendItmSel : &m_oRendItmSelLrg;
            oFmtIconRef = bSmall ? &m_oRendSIcSel : &m_oRendLIcSel;
            break;
        case ButtonLook::Normal:
            oFmtRef = bSmall ? &m_oRendItmNrm : &m_oRendItmNrmLrg;
            oFmtIconRef = bSmall ? &m_oRendSIcNrm : &m_oRendLIcNrm;
            break;
        }
        cFormatDef &oFmt = rendered(*oFmtRef);
        cFormatDef &oFmtIcon = rendered(*oFmtIconRef);

        pvFillGradient(oMemDC, LeftX, TopY, RightX, BottomY, oFmt.BackGradient());
        {
            // The border gets copies because the layout below starts from the outer edges and adds
            // the border size itself; moved edges would count it twice.
            qint32 l = LeftX, t = TopY, r = RightX, b = BottomY;
            pvPaintBorder(oMemDC, l, t, r, b, oFmt.Border(), sunken(oFmt), 0, oFmt.BorderColor());
        }
        const qint32 BS = oFmt.BorderSize();
        const qint32 P = oFmt.Padding();
        const qint32 IP = oFmtIcon.Padding();
        const bool bSameRow = oFmt.VertAlignment() == oFmtIcon.VertAlignment();
        // True when icon and caption share a column but not a row, or when the icon is centred. A
        // centred icon never narrows the caption; at most it takes height from it.
        const bool bResizeNeeded = (oFmt.HorAlignment() == oFmtIcon.HorAlignment() && !bSameRow)
                                || oFmtIcon.HorAlignment() == ucsFhaCenter;

        // The icon's column; the caption gives up its width only beside it.
        qint32 lIconX = 0;
        switch (oFmtIcon.HorAlignment()) {
        case ucsFhaCenter:
            lIconX = quot(sub(add(LeftX, RightX), lIconW), 2);
            break;
        case ucsFhaRight:
            lIconX = sub(sub(sub(sub(RightX, BS), P), IP), lIconW);
            if (bSameRow || bResizeNeeded)
                RightX = sub(sub(RightX, mul(2, add(add(BS, P), IP))), lIconW);
            break;
        default:
            // With an edge of 0, border 1, padding 2, icon padding 3 and a 16 pixel icon, the icon
            // starts at 6 and the caption's edge moves to 27; the inset applied later puts the
            // text at 30.
            lIconX = add(add(add(LeftX, BS), P), IP);
            if (bSameRow || bResizeNeeded)
                LeftX = add(add(add(add(LeftX, BS), mul(2, P)), mul(2, IP)), lIconW);
            break;
        }
        // The icon's row; the caption gives up its height only when stacked.
        qint32 lIconY = 0;
        switch (oFmtIcon.VertAlignment()) {
        case ucsFvaMiddle:
            lIconY = quot(sub(add(TopY, BottomY), lIconH), 2);
            break;
        case ucsFvaBottom:
            lIconY = sub(sub(sub(BottomY, BS), IP), lIconH);
            if (bResizeNeeded)
                BottomY = sub(sub(sub(BottomY, BS), lIconH), mul(2, IP));
            break;
        default:
            lIconY = add(add(add(TopY, BS), P), IP);
            if (bResizeNeeded)
                TopY = add(add(add(TopY, BS), lIconH), mul(2, IP));
            break;
        }

        // The box is the icon's area grown by its padding on each side. It is painted even without
        // a picture, and the caption keeps its distance then too.
        qint32 lBoxLeft = sub(lIconX, IP), lBoxTop = sub(lIconY, IP);
        qint32 lBoxRight = add(add(lIconX, lIconW), IP), lBoxBottom = add(add(lIconY, lIconH), IP);
        pvFillGradient(oMemDC, lBoxLeft, lBoxTop, lBoxRight, lBoxBottom, oFmtIcon.BackGradient());
        pvPaintBorder(oMemDC, lBoxLeft, lBoxTop, lBoxRight, lBoxBottom, oFmtIcon.Border(), sunken(oFmtIcon), 0,
                      oFmtIcon.BorderColor());

        if (!oIcon.isNull()) {
            // Centred in the icon box (a larger picture overhangs it equally), then offset.
            const auto centred = [](qint32 lBox, double dblSide) {
                // The difference is rounded before it is halved, and halving cuts towards zero: a
                // box of 32 gives 8 for a picture of 16 and -8 for one of 48.
                return quot(qint32(std::nearbyint(lBox - dblSide)), 2);
            };
            const qint32 x = add(add(lIconX, oFmtIcon.OffsetX()), centred(lIconW, pictureSide(oIcon.width())));
            const qint32 y = add(add(lIconY, oFmtIcon.OffsetY()), centred(lIconH, pictureSide(oIcon.height())));
            oMemDC.PaintPicture(oIcon, x, y, 0, 0, 0, 0, Gdi::SRCCOPY, m_clrMask);
        }

        qint32 lAlign = alignmentFlags(oFmt) | cMemDC::DT_WORDBREAK | cMemDC::DT_WORD_ELLIPSIS;
        const QString sCaption = oBtn->Caption();
        // A carriage return with a line feed makes the caption multi-line; a lone line feed does
        // not.
        if (!sCaption.contains(QStringLiteral("\r\n")))
            lAlign |= cMemDC::DT_SINGLELINE;
        oMemDC.setFont(oFmt.Font());
        // Set only now, because a dotted fill of the item or its icon box changes the text colour.
        oMemDC.setForeColor(oFmt.ForeColor());
        const qint32 lInset = add(P, BS);
        oMemDC.DrawText(sCaption, add(add(LeftX, lInset), oFmt.OffsetX()), add(add(TopY, lInset), oFmt.OffsetY()),
                        add(sub(RightX, lInset), oFmt.OffsetX()), add(sub(BottomY, lInset), oFmt.OffsetY()), lAlign);
    });
}

// Qt's repaint draws at once, where update would wait for the event loop, so a frame of a slide is
// visible before the next is prepared. The hook comes last and gets the finished image.
void ctxBrenlow::pvShowFrame(qint32 lStep, const cButtonPtr &oPrevSlected)
{
    // The frame goes to the persistent image and the window shows it at once.
    m_bPersistentValid = true;
    pvPaintControl(lStep, oPrevSlected);
    repaint();
    pvFrameShown(m_imgPersistent);
}

void ctxBrenlow::pvFrameShown(const QImage &) {}
