/*
 * Swaps a control's frame for a painted edge and can put the frame back. EdgeSubClass saves the
 * frame's styles, sets the one style that reserves a band of the right width, and installs a
 * painter for that band; EdgeUnSubClass undoes all three. Both go by the OldProc property, the
 * mark that a border is in place. Reserving and painting both read borderKind, so the band and the
 * edge drawn in it agree.
 */
#include "program/ui/smartedge.h"

#include "program/ui/controlframe.h"

#include <QPainter>
#include <QVariant>
#include <QWidget>

namespace SmartEdge {

namespace {

constexpr char OldProc[] = "SED_OLDPROC";
constexpr char OldStyle[] = "SED_OLDGWLSTYLE";
constexpr char OldExStyle[] = "SED_OLDGWLEXSTYLE";
constexpr char Borders[] = "SED_BORDERS";

// The edge drawn and the width of the band reserved, by border style.
struct BorderKind
{
    int edge;
    int width;
};

// The EDGE_ values draw an outer and an inner line and so need a band of 2; the BDR_ values draw
// one line and need 1.
BorderKind borderKind(int eBorderStyle)
{
    switch (eBorderStyle) {
    case 1: return {ControlFrame::EDGE_SUNKEN, 2};
    case 2: return {ControlFrame::BDR_SUNKENOUTER, 1};
    case 3: return {ControlFrame::EDGE_RAISED, 2};
    case 4: return {ControlFrame::BDR_RAISEDINNER, 1};
    case 5: return {ControlFrame::EDGE_BUMP, 2};
    case 6: return {ControlFrame::EDGE_ETCHED, 2};
    default: return {0, 0};
    }
}

// Leaves exactly the one edge style whose band has the border's width.
void pSetBorder(ControlFrame &frame, int eBorderStyle)
{
    const quint32 style = frame.style() & ~(ControlFrame::WS_BORDER | ControlFrame::WS_THICKFRAME);
    quint32 exStyle = frame.exStyle();
    // Only the width counts here, not the look: style 3 is drawn raised but still takes
    // WS_EX_CLIENTEDGE, because its band is 2 wide.
    switch (borderKind(eBorderStyle).width) {
    case 1:
        exStyle &= ~(ControlFrame::WS_EX_CLIENTEDGE | ControlFrame::WS_EX_WINDOWEDGE);
        exStyle |= ControlFrame::WS_EX_STATICEDGE;
        break;
    case 2:
        exStyle &= ~(ControlFrame::WS_EX_STATICEDGE | ControlFrame::WS_EX_WINDOWEDGE);
        exStyle |= ControlFrame::WS_EX_CLIENTEDGE;
        break;
    default:
        exStyle &= ~(ControlFrame::WS_EX_STATICEDGE | ControlFrame::WS_EX_CLIENTEDGE
                     | ControlFrame::WS_EX_WINDOWEDGE);
        break;
    }
    frame.setStyles(style, exStyle);
}

// Paints the edge of the control's border style over its whole band; style 0 paints
// nothing. The control's own frame painting does not run meanwhile.
void pDrawBorder(QWidget *hWnd, QPainter &painter, const QRect &windowRect)
{
    // Read at each painting, so a style changed by a later EdgeSubClass is picked up.
    const int lBorderType = hWnd->property(Borders).toInt();
    if (lBorderType == 0)
        return;
    ControlFrame::DrawEdge(painter, windowRect, borderKind(lBorderType).edge);
}

} // namespace

bool EdgeSubClass(QWidget *hWnd, int eBorderStyle)
{
    ControlFrame *frame = ControlFrame::of(hWnd);
    if (!frame)
        return false;
    // A second call finds the styles pSetBorder left; saving those would make EdgeUnSubClass
    // restore the band instead of the control's own frame.
    if (!hWnd->property(OldProc).toBool()) {
        hWnd->setProperty(OldStyle, frame->style());
        hWnd->setProperty(OldExStyle, frame->exStyle());
    }
    pSetBorder(*frame, eBorderStyle);
    frame->setEdgePainter([hWnd](QPainter &painter, const QRect &windowRect) {
        pDrawBorder(hWnd, painter, windowRect);
    });
    hWnd->setProperty(OldProc, true);
    hWnd->setProperty(Borders, eBorderStyle);
    return true;
}

bool EdgeUnSubClass(QWidget *hWnd)
{
    if (!hWnd || !hWnd->property(OldProc).toBool())
        return false;
    ControlFrame *frame = ControlFrame::of(hWnd);
    frame->setStyles(hWnd->property(OldStyle).toUInt(), hWnd->property(OldExStyle).toUInt());
    frame->setEdgePainter({});
    // An invalid value removes a dynamic property, so a later EdgeSubClass finds no mark and saves
    // the frame afresh.
    for (const char *name : {OldProc, OldStyle, OldExStyle, Borders})
        hWnd->setProperty(name, QVariant());
    return true;
}

} // namespace SmartEdge
