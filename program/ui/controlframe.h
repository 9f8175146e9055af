#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <functional>

class QPainter;
class QWidget;

// The frame of a control: the window styles that reserve a border band around it and
// the edge painted into that band. Qt has no non-client area, so the band is the
// control's own outer pixels, kept free of its contents, and the edge is painted over
// the band after the control has painted itself. The control keeps its size; the band
// is taken from the inside.
//
// A control's frame comes into being the first time its styles are asked for; the
// control's own frame (a QFrame's shape, a line edit's frame) becomes the matching
// styles then, and comes back whenever the styles return to them.
class ControlFrame : public QObject
{
    Q_OBJECT

public:
    // Window styles (the style word)
    static constexpr quint32 WS_BORDER = 0x800000;
    static constexpr quint32 WS_THICKFRAME = 0x40000;
    // Extended window styles
    static constexpr quint32 WS_EX_WINDOWEDGE = 0x100;
    static constexpr quint32 WS_EX_CLIENTEDGE = 0x200;
    static constexpr quint32 WS_EX_STATICEDGE = 0x20000;

    // Edge flags: the outer and the inner ring of an edge
    static constexpr int BDR_RAISEDOUTER = 1;
    static constexpr int BDR_SUNKENOUTER = 2;
    static constexpr int BDR_RAISEDINNER = 4;
    static constexpr int BDR_SUNKENINNER = 8;
    static constexpr int EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
    static constexpr int EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
    static constexpr int EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
    static constexpr int EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;

    // Paints the band of a control whose window rectangle (control coordinates) is given.
    using EdgePainter = std::function<void(QPainter &painter, const QRect &windowRect)>;

    // The frame of control, made on first use. Null for a null control.
    static ControlFrame *of(QWidget *control);
    // The frame of control when it has been made, else null.
    static ControlFrame *find(const QWidget *control);

    quint32 style() const { return m_style; }
    quint32 exStyle() const { return m_exStyle; }
    void setStyles(quint32 style, quint32 exStyle);

    // The width of the band the styles reserve, in pixels.
    int bandWidth() const;

    // Replaces the painting of the band; an empty painter paints the styles' own edges.
    void setEdgePainter(EdgePainter painter);
    bool hasEdgePainter() const { return bool(m_painter); }

    // Draws the edge rings of flags inside rect, outer ring outermost, in the system's
    // 3-D colours. A flag set that names no ring draws nothing.
    static void DrawEdge(QPainter &painter, const QRect &rect, int flags);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ControlFrame(QWidget *control);

    QWidget *control() const;
    bool ownFrameShows() const;
    void apply();
    void paintStyles(QPainter &painter, const QRect &rect) const;

    quint32 m_style = 0;
    quint32 m_exStyle = 0;
    quint32 m_ownExStyle = 0;
    quint32 m_ownStyle = 0;
    int m_ownFrameStyle = 0;
    int m_ownLineWidth = 0;
    int m_ownMidLineWidth = 0;
    bool m_ownFrameFlag = false;
    QMargins m_ownMargins;
    EdgePainter m_painter;
};
