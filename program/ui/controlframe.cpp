/*
 * Gives a widget the window edge that style bits or a painter function ask for. The constructor
 * records the frame the control came with and begins to filter its events. setStyles and
 * setEdgePainter store the wanted edge and call apply(), which reserves room for it; eventFilter()
 * then paints the edge over the finished control. While the styles equal the recorded ones and no
 * painter is set, the control draws its own frame undisturbed.
 */
#include "program/ui/controlframe.h"

#include "platform/ole/olecolor.h"

#include <QEvent>
#include <QFrame>
#include <QPainter>
#include <QWidget>

namespace {

// The colours of one ring of an edge: top and left, then bottom and right.
struct RingColours
{
    OleColors::SystemColorIndex topLeft;
    OleColors::SystemColorIndex bottomRight;
};

using namespace OleColors;

// Light falls from the upper left: raised rings are lighter at the top and left, sunken rings at
// the bottom and right.
constexpr RingColours RaisedOuter = {Light3D, DarkShadow3D};
constexpr RingColours SunkenOuter = {ButtonShadow, ButtonHighlight};
constexpr RingColours RaisedInner = {ButtonHighlight, ButtonShadow};
constexpr RingColours SunkenInner = {DarkShadow3D, Light3D};

QColor sysColour(SystemColorIndex index)
{
    return toColor(system(index));
}

// The top and left lines stop one pixel short, so the top right and bottom left corners take the
// second colour. In a ring 10 wide from x = 0, the top line covers 0 to 8 and the right line
// stands at 9.
void drawRing(QPainter &painter, const QRect &r, const RingColours &colours)
{
    const QColor topLeft = sysColour(colours.topLeft);
    const QColor bottomRight = sysColour(colours.bottomRight);
    painter.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), topLeft);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), topLeft);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
}

// A frameless window edge: each style and the width of its band, outermost first.
struct StyleBand
{
    bool extended;
    quint32 bit;
    int width;
};

// paintStyles works inwards in this order, and each width must equal what it draws for that style,
// or the next band would overlap or leave a gap.
constexpr StyleBand Bands[] = {
    {true, ControlFrame::WS_EX_WINDOWEDGE, 2},
    {false, ControlFrame::WS_BORDER, 1},
    {true, ControlFrame::WS_EX_STATICEDGE, 1},
    {true, ControlFrame::WS_EX_CLIENTEDGE, 2},
};

} // namespace

ControlFrame *ControlFrame::of(QWidget *control)
{
    if (!control)
        return nullptr;
    // A second object on the same control would record the already altered frame as the control's
    // own and paint the edge again.
    if (ControlFrame *frame = find(control))
        return frame;
    // The control becomes the parent and deletes the object with itself.
    return new ControlFrame(control);
}

ControlFrame *ControlFrame::find(const QWidget *control)
{
    // Direct children only, otherwise the frame of a nested control could be taken for this one's.
    return control ? control->findChild<ControlFrame *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

ControlFrame::ControlFrame(QWidget *control)
    : QObject(control)
{
    if (const auto *frame = qobject_cast<const QFrame *>(control)) {
        m_ownFrameStyle = frame->frameStyle();
        m_ownLineWidth = frame->lineWidth();
        m_ownMidLineWidth = frame->midLineWidth();
        if (frame->frameShape() != QFrame::NoFrame) {
            // The own frame is expressed as style bits, so that setting those same bits later
            // brings it back through ownFrameShows().
            switch (frame->frameShadow()) {
            case QFrame::Sunken:
                m_ownExStyle = WS_EX_CLIENTEDGE;
                break;
            case QFrame::Raised:
                m_ownExStyle = WS_EX_WINDOWEDGE;
                break;
            default:
                m_ownStyle = WS_BORDER;
                break;
            }
        }
    } else {
        m_ownMargins = control->contentsMargins();
        // Line edits, combo boxes and spin boxes draw a sunken frame of their own.
        const QVariant frameFlag = control->property("frame");
        // A control without such a property returns an invalid QVariant, whose type is not Bool,
        // so the flag stays false.
        m_ownFrameFlag = frameFlag.typeId() == QMetaType::Bool && frameFlag.toBool();
        if (m_ownFrameFlag)
            m_ownExStyle = WS_EX_CLIENTEDGE;
    }
    m_style = m_ownStyle;
    m_exStyle = m_ownExStyle;
    control->installEventFilter(this);
}

QWidget *ControlFrame::control() const
{
    // The constructor accepts only a QWidget as parent, which makes the static cast valid.
    return static_cast<QWidget *>(parent());
}

void ControlFrame::setStyles(quint32 style, quint32 exStyle)
{
    m_style = style;
    m_exStyle = exStyle;
    apply();
}

void ControlFrame::setEdgePainter(EdgePainter painter)
{
    m_painter = std::move(painter);
    apply();
}

int ControlFrame::bandWidth() const
{
    int width = 0;
    // WS_BORDER together with WS_EX_CLIENTEDGE gives 1 + 2 = 3.
    for (const StyleBand &band : Bands)
        if ((band.extended ? m_exStyle : m_style) & band.bit)
            width += band.width;
    return width;
}

bool ControlFrame::ownFrameShows() const
{
    return m_style == m_ownStyle && m_exStyle == m_ownExStyle && !m_painter;
}

// Shows the control's own frame, or reserves the band of the styles: a QFrame keeps its
// contents out of its own frame's width (a plain box as wide as the band, painted
// over), any other control out of its contents margins.
void ControlFrame::apply()
{
    QWidget *widget = control();
    const bool own = ownFrameShows();
    // An edge painter also gets just the room of the current styles; with no style bits set the
    // band is 0 and it paints over the contents.
    const int band = own ? 0 : bandWidth();
    if (auto *frame = qobject_cast<QFrame *>(widget)) {
        frame->setFrameStyle(own ? m_ownFrameStyle : band ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
        frame->setLineWidth(own ? m_ownLineWidth : band);
        frame->setMidLineWidth(own ? m_ownMidLineWidth : 0);
    } else {
        // The built-in frame is switched off while another edge shows, so that the two are not
        // drawn together.
        if (m_ownFrameFlag)
            widget->setProperty("frame", own);
        // Added to the recorded margins, not the present ones, so repeated calls do not pile up
        // bands.
        widget->setContentsMargins(m_ownMargins + QMargins(band, band, band, band));
    }
    widget->update();
}

bool ControlFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != parent() || event->type() != QEvent::Paint || ownFrameShows())
        return QObject::eventFilter(watched, event);
    QWidget *widget = control();
    // Calling event() directly bypasses the event filters, so this does not come back here.
    // Returning true below keeps Qt from delivering the paint event a second time, which would
    // cover the edge.
    watched->event(event); // the control paints itself first
    QPainter painter(widget);
    if (m_painter)
        m_painter(painter, widget->rect());
    else
        paintStyles(painter, widget->rect());
    return true;
}

void ControlFrame::paintStyles(QPainter &painter, const QRect &rect) const
{
    QRect r = rect;
    for (const StyleBand &band : Bands) {
        if (!((band.extended ? m_exStyle : m_style) & band.bit))
            continue;
        if (band.bit == WS_BORDER) {
            painter.setPen(sysColour(WindowFrame));
            // With a one-pixel pen drawRect covers one pixel more than the rectangle's width and
            // height, hence the -1 to stay inside r.
            painter.drawRect(r.adjusted(0, 0, -1, -1));
        } else {
            DrawEdge(painter, r, band.bit == WS_EX_STATICEDGE ? BDR_SUNKENOUTER
                                 : band.bit == WS_EX_CLIENTEDGE ? EDGE_SUNKEN
                                                                 : EDGE_RAISED);
        }
        r.adjust(band.width, band.width, -band.width, -band.width);
    }
}

void ControlFrame::DrawEdge(QPainter &painter, const QRect &rect, int flags)
{
    QRect r = rect;
    auto ring = [&](const RingColours *colours) {
        // A missing ring takes no room, so the inner one moves outwards. In a 2 by 2 rectangle the
        // outer ring leaves nothing, and the inner one is skipped.
        if (!colours || r.width() <= 0 || r.height() <= 0)
            return;
        drawRing(painter, r, *colours);
        r.adjust(1, 1, -1, -1);
    };
    const int outer = flags & (BDR_RAISEDOUTER | BDR_SUNKENOUTER);
    const int inner = flags & (BDR_RAISEDINNER | BDR_SUNKENINNER);
    // Exactly one of the two bits selects a ring; with both or neither set none is drawn.
    ring(outer == BDR_RAISEDOUTER ? &RaisedOuter : outer == BDR_SUNKENOUTER ? &SunkenOuter : nullptr);
    ring(inner == BDR_RAISEDINNER ? &RaisedInner : inner == BDR_SUNKENINNER ? &SunkenInner : nullptr);
}
