/*
 * Puts numbered edge styles on widgets through SmartEdge, then reads the result back from the
 * widget's ControlFrame and from the pixels of a grabbed picture. Subclassing replaces the styles
 * of that frame and leaves dynamic properties on the widget while it lasts; unsubclassing restores
 * the styles and removes the properties. Unsubclassing has to come second, since a widget that was
 * not subclassed has nothing to give back. The width of the band decides how far the contents and
 * the children move inwards.
 */
#include "program/ui/smartedge.h"

#include "program/ui/controlframe.h"
#include "platform/ole/olecolor.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <gtest/gtest.h>

namespace {

constexpr QRgb Content = qRgb(0, 200, 0);

QRgb sys(OleColors::SystemColorIndex index)
{
    return OleColors::toColor(OleColors::system(index)).rgb();
}

// A control that fills itself with one colour, so that the band shows against it.
class Control : public QWidget
{
public:
    Control()
    {
        resize(40, 30);
        setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, QColor::fromRgb(Content));
        setPalette(palette);
    }

    // RGB32 pixels read back with full alpha, as qRgb makes them, so they compare directly with
    // Content and the system colours.
    QImage picture() { return grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

TEST(SmartEdge, UnsubclassingAPlainControlChangesNothing)
{
    QFrame frame;
    frame.setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    EXPECT_FALSE(SmartEdge::EdgeUnSubClass(&frame));
    EXPECT_EQ(ControlFrame::find(&frame), nullptr);
    EXPECT_EQ(frame.frameShape(), QFrame::StyledPanel);
    EXPECT_TRUE(frame.dynamicPropertyNames().isEmpty());
    EXPECT_FALSE(SmartEdge::EdgeSubClass(nullptr, 1));
}

TEST(SmartEdge, EachStylePaintsItsEdgeIntoItsBand)
{
    // Pixels across the middle of the left and the right side, outermost first.
    using namespace OleColors;
    // left[0] is the pixel at x = 0 and left[1] the one at x = 1; right[0] is at x = 39 and
    // right[1] at x = 38. A band one pixel wide therefore has Content as its second entry. Styles
    // 0 and 7 draw no edge and have Content in both, yet EdgeSubClass still returns true for them.
    struct Case
    {
        int style;
        int band;
        QRgb left[2];
        QRgb right[2];
    } cases[] = {
        {1, 2, {sys(ButtonShadow), sys(DarkShadow3D)}, {sys(ButtonHighlight), sys(Light3D)}},
        {2, 1, {sys(ButtonShadow), Content}, {sys(ButtonHighlight), Content}},
        {3, 2, {sys(Light3D), sys(ButtonHighlight)}, {sys(DarkShadow3D), sys(ButtonShadow)}},
        {4, 1, {sys(ButtonHighlight), Content}, {sys(ButtonShadow), Content}},
        {5, 2, {sys(Light3D), sys(DarkShadow3D)}, {sys(DarkShadow3D), sys(Light3D)}},
        {6, 2, {sys(ButtonShadow), sys(ButtonHighlight)}, {sys(ButtonHighlight), sys(ButtonShadow)}},
        {0, 0, {Content, Content}, {Content, Content}},
        {7, 0, {Content, Content}, {Content, Content}},
    };
    for (const Case &c : cases) {
        Control control;
        EXPECT_TRUE(SmartEdge::EdgeSubClass(&control, c.style));
        EXPECT_EQ(control.size(), QSize(40, 30)) << "style " << c.style;
        EXPECT_EQ(ControlFrame::find(&control)->bandWidth(), c.band) << "style " << c.style;
        EXPECT_EQ(control.contentsRect(), control.rect().adjusted(c.band, c.band, -c.band, -c.band));
        const QImage picture = control.picture();
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(picture.pixel(i, 15), c.left[i]) << "style " << c.style << " left " << i;
            EXPECT_EQ(picture.pixel(39 - i, 15), c.right[i]) << "style " << c.style << " right " << i;
        }
        EXPECT_EQ(picture.pixel(20, 15), Content);
    }
}

TEST(SmartEdge, SecondStyleKeepsTheFrameSavedByTheFirst)
{
    QFrame frame;
    frame.setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    frame.resize(40, 30);
    auto *child = new QWidget;
    auto *layout = new QHBoxLayout(&frame);
    // Without margins of its own the layout shows the band's inset alone in the child's geometry.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);

    ASSERT_TRUE(SmartEdge::EdgeSubClass(&frame, 1));
    EXPECT_EQ(frame.frameWidth(), 2); // its own frame gives way to the band
    ASSERT_TRUE(SmartEdge::EdgeSubClass(&frame, 2));
    ControlFrame *edges = ControlFrame::find(&frame);
    EXPECT_EQ(edges->style(), 0u);
    EXPECT_EQ(edges->exStyle(), ControlFrame::WS_EX_STATICEDGE); // a 1-pixel band
    EXPECT_EQ(frame.property("SED_BORDERS").toInt(), 2);
    // The frame is never shown, so the layout is run by hand before the child is measured. The
    // 1-pixel band leaves 40 - 2 by 30 - 2, or 38 x 28.
    layout->activate();
    EXPECT_EQ(child->geometry(), QRect(1, 1, 38, 28));
    const QImage picture = frame.grab().toImage();
    EXPECT_EQ(picture.pixel(0, 15), sys(OleColors::ButtonShadow));
    EXPECT_EQ(picture.pixel(39, 15), sys(OleColors::ButtonHighlight));

    ASSERT_TRUE(SmartEdge::EdgeUnSubClass(&frame));
    // The client edge stands for the sunken frame the widget began with. Had the second call saved
    // what it found, the state left by style 1 would come back instead.
    EXPECT_EQ(edges->exStyle(), ControlFrame::WS_EX_CLIENTEDGE);
    EXPECT_EQ(frame.frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(frame.frameShadow(), QFrame::Sunken);
    EXPECT_FALSE(edges->hasEdgePainter());
    // An invalid QVariant means the property is gone; a further EdgeUnSubClass then returns false.
    for (const char *name : {"SED_OLDPROC", "SED_OLDGWLSTYLE", "SED_OLDGWLEXSTYLE", "SED_BORDERS"})
        EXPECT_FALSE(frame.property(name).isValid()) << name;
    EXPECT_FALSE(SmartEdge::EdgeUnSubClass(&frame));
}

TEST(SmartEdge, AnEdgeAddedBeforeTheBorderComesBackAfterIt)
{
    Control control;
    ControlFrame *edges = ControlFrame::of(&control);
    edges->setStyles(ControlFrame::WS_BORDER, ControlFrame::WS_EX_STATICEDGE);
    SmartEdge::EdgeSubClass(&control, 0);
    EXPECT_EQ(edges->style(), 0u);
    EXPECT_EQ(edges->exStyle(), 0u);
    EXPECT_EQ(control.picture().pixel(0, 15), Content);

    SmartEdge::EdgeUnSubClass(&control);
    EXPECT_EQ(edges->style(), ControlFrame::WS_BORDER);
    EXPECT_EQ(edges->exStyle(), ControlFrame::WS_EX_STATICEDGE);
    // The two edges add up: the border takes the pixel at x = 0 and the static edge the one at x =
    // 1, so the content begins at x = 2.
    EXPECT_EQ(edges->bandWidth(), 2);
    const QImage picture = control.picture();
    EXPECT_EQ(picture.pixel(0, 15), sys(OleColors::WindowFrame));
    EXPECT_EQ(picture.pixel(1, 15), sys(OleColors::ButtonShadow));
    EXPECT_EQ(picture.pixel(2, 15), Content);
}

} // namespace
