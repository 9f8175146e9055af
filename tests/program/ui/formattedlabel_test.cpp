/*
 * Checks FormattedLabel, a label whose caption carries tags for bold, colour and line breaks, and
 * the CaptionPage that edits it. Setting a caption splits it into TextItems, which the tests
 * inspect directly or judge by the pixels of a grabbed picture. Other tests cover sizing, change
 * signals and the property bag that WriteProperties fills and ReadProperties loads. The dialog
 * tests go through TestDialogRunner, whose handler is shared state and has to be cleared after
 * use.
 */
#include "program/ui/formattedlabel.h"

#include "platform/dialogs/dialogrunner.h"
#include "platform/ole/olecolor.h"
#include "program/ui/captionpage.h"
#include "tests/testmain/testdialogrunner.h"

#include <QFontMetrics>
#include <QImage>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// A host window carrying a label on white, in a large font.
class FormattedLabelTest : public ::testing::Test
{
protected:
    // The object name is set before InitProperties because the default caption is taken from it.
    // Fixed black on white lets the pixel helpers tell ink from background.
    FormattedLabelTest()
        : label(&host)
    {
        QFont font = host.font();
        font.setPixelSize(24);
        host.setFont(font);
        label.setObjectName(QStringLiteral("FormattedLabel1"));
        label.InitProperties();
        label.setBackColor(0xFFFFFF);
        label.setForeColor(0x000000);
        label.resize(400, 60);
    }

    QImage picture() { return label.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // The rightmost column holding a pixel that is not the white background; -1 for none.
    int inkRight(const QImage &image)
    {
        // Scans from the right edge inwards, so the first column with ink is the answer and the
        // rest need no look.
        for (int x = image.width() - 1; x >= 0; --x)
            for (int y = 0; y < image.height(); ++y)
                if (image.pixel(x, y) != qRgb(255, 255, 255))
                    return x;
        return -1;
    }

    // Pixels of a colour (within a little of it) in a column range.
    int countNear(const QImage &image, QRgb colour, int fromX, int toX)
    {
        int count = 0;
        for (int x = fromX; x < toX; ++x)
            for (int y = 0; y < image.height(); ++y) {
                const QRgb p = image.pixel(x, y);
                // Each channel must lie within 39 of the wanted one, so (255, 30, 30) counts as
                // red while a paler blended edge pixel such as (255, 90, 90) does not.
                if (qAbs(qRed(p) - qRed(colour)) < 40 && qAbs(qGreen(p) - qGreen(colour)) < 40
                    && qAbs(qBlue(p) - qBlue(colour)) < 40)
                    ++count;
            }
        return count;
    }

    QWidget host;
    FormattedLabel label;
};

TEST_F(FormattedLabelTest, BoldRunIsDrawnWider)
{
    // The same letters are measured plain and bold; the tags themselves must add no ink.
    label.setCaption(QStringLiteral("WWWW"));
    const int plain = inkRight(picture());
    label.setCaption(QStringLiteral("<b>WWWW</b>"));
    const int bold = inkRight(picture());
    EXPECT_GT(plain, 0);
    EXPECT_GT(bold, plain);
    EXPECT_TRUE(label.TextItems().at(0).IsBold);
    EXPECT_FALSE(label.Font().bold()); // the font keeps its own style
}

TEST_F(FormattedLabelTest, ColourRunsAreDrawnInTheirColour)
{
    label.setCaption(QStringLiteral("<c=255>HHHH</c>HHHH"));
    // The width of the first four letters marks where the red run ends and the black one starts.
    const int split = QFontMetrics(label.Font()).horizontalAdvance(QStringLiteral("HHHH"));
    const QImage image = picture();
    EXPECT_GT(countNear(image, qRgb(255, 0, 0), 0, split), 20);
    EXPECT_EQ(countNear(image, qRgb(255, 0, 0), split, image.width()), 0);
    EXPECT_GT(countNear(image, qRgb(0, 0, 0), split, image.width()), 20);
    // Stops one column short of the boundary, where the first black letter may already touch.
    EXPECT_EQ(countNear(image, qRgb(0, 0, 0), 0, split - 1), 0);
}

TEST_F(FormattedLabelTest, SystemForeColourResolvesToItsFixedValue)
{
    // The high bit marks a system colour index rather than an RGB value; the items must hold the
    // resolved colour, while a tag's own colour is kept as given.
    label.setForeColor(0x8000000D); // highlight
    label.setCaption(QStringLiteral("a<c=255>b</c>c"));
    const quint32 highlight = OleColors::systemColor(OleColors::Highlight);
    ASSERT_EQ(label.TextItems().size(), 3);
    EXPECT_EQ(label.TextItems().at(0).ItemColor, highlight);
    EXPECT_EQ(label.TextItems().at(1).ItemColor, 255u);
    // The closing tag brings back the label's fore colour.
    EXPECT_EQ(label.TextItems().at(2).ItemColor, highlight);
}

TEST_F(FormattedLabelTest, LinesAreDrawnFromTheTopOneBelowTheOther)
{
    const int lineHeight = QFontMetrics(label.Font()).height();
    // Two line tags in a row leave an empty middle line, so of the four line-high bands only the
    // first and third may hold ink.
    label.setCaption(QStringLiteral("one<cr><cr>three"));
    label.resize(400, lineHeight * 4);
    const QImage image = picture();
    auto rowHasInk = [&](int fromY, int toY) {
        for (int y = fromY; y < toY; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255))
                    return true;
        return false;
    };
    EXPECT_TRUE(rowHasInk(0, lineHeight));
    EXPECT_FALSE(rowHasInk(lineHeight, 2 * lineHeight));
    EXPECT_TRUE(rowHasInk(2 * lineHeight, 3 * lineHeight));
    EXPECT_FALSE(rowHasInk(3 * lineHeight, 4 * lineHeight));
}

TEST_F(FormattedLabelTest, AutosizeTakesTheHeightOfTheLines)
{
    const int lineHeight = QFontMetrics(label.Font()).height();
    label.setCaption(QString());
    label.setAutosize(true);
    EXPECT_EQ(label.height(), lineHeight); // an empty caption: one line
    label.setCaption(QStringLiteral("a<cr>b<cr>c"));
    // Three lines give three line heights; the width of 400 set by the fixture stays.
    EXPECT_EQ(label.size(), QSize(400, 3 * lineHeight));

    // Wrapping makes lines too; the width never changes.
    label.setCaption(QStringLiteral("word word word word word word word word word word word word"));
    label.setWordWrap(true);
    EXPECT_EQ(label.width(), 400);
    EXPECT_GT(label.height(), lineHeight);
    // A whole multiple shows that the height comes from full lines, however many the wrapping
    // yields.
    EXPECT_EQ(label.height() % lineHeight, 0);

    // A font smaller than the minimum settles at the minimum.
    QFont tiny = label.Font();
    tiny.setPixelSize(4);
    label.setFont(tiny);
    label.setCaption(QStringLiteral("x"));
    // One line of a 4 pixel font would be lower than 10 pixels, so the minimum height decides.
    EXPECT_EQ(label.height(), 10);
}

TEST_F(FormattedLabelTest, WordWrapOffBreaksOnlyAtLineTags)
{
    label.resize(100, 60);
    label.setCaption(QStringLiteral("long words here and there<cr>next"));
    // Unformatted text gives one item a line, so the count of items stands for the count of lines
    // here.
    EXPECT_EQ(label.TextItems().size(), 2);
    label.setWordWrap(true);
    EXPECT_GT(label.TextItems().size(), 2);
}

TEST_F(FormattedLabelTest, NeverSmallerThan150Twips)
{
    label.resize(5, 50);
    // At 15 twips a pixel, 150 twips are 10 pixels. Width and height are limited separately, so
    // the 50 is untouched.
    EXPECT_EQ(label.size(), QSize(10, 50));
    label.resize(50, 3);
    EXPECT_EQ(label.size(), QSize(50, 10));
}

TEST_F(FormattedLabelTest, PropertiesReportTheirChangeAndPersistWithDefaultsLeftOut)
{
    FormattedLabel fresh(&host);
    fresh.setObjectName(QStringLiteral("FormattedLabel2"));
    fresh.InitProperties();
    EXPECT_EQ(fresh.Caption(), QStringLiteral("FormattedLabel2"));
    // A property equal to its default is not written, so a fresh label yields an empty bag.
    EXPECT_TRUE(fresh.WriteProperties().isEmpty());

    QSignalSpy changed(&fresh, &FormattedLabel::propertyChanged);
    // The setter trims the outer spaces, as the caption read back below shows; ReadProperties
    // instead keeps a stored caption untouched.
    fresh.setCaption(QStringLiteral("  <b>x</b>  "));
    fresh.setAutosize(true);
    fresh.setWordWrap(true);
    fresh.setForeColor(255);
    fresh.setBackColor(0x8000000D);
    QFont font = fresh.Font();
    font.setItalic(true);
    fresh.setFont(font);
    QStringList names;
    for (const QList<QVariant> &signal : changed)
        names << signal.at(0).toString();
    // The signal's first argument names the property; each setter call must report exactly once,
    // in call order.
    EXPECT_EQ(names, QStringList({"Caption", "Autosize", "WordWrap", "ForeColor", "BackColor", "Font"}));
    EXPECT_EQ(fresh.Caption(), QStringLiteral("<b>x</b>"));

    QVariantMap bag = fresh.WriteProperties();
    // All six properties now differ from their defaults, so each has its key.
    EXPECT_EQ(bag.size(), 6);
    bag.insert(QStringLiteral("Caption"), QStringLiteral("  kept as stored  "));

    FormattedLabel loaded(&host);
    loaded.setObjectName(QStringLiteral("FormattedLabel3"));
    QSignalSpy loadedChanges(&loaded, &FormattedLabel::propertyChanged);
    loaded.ReadProperties(bag);
    // Loading is not an edit and must raise no change signal.
    EXPECT_EQ(loadedChanges.count(), 0);
    EXPECT_TRUE(loaded.TextItems().isEmpty()); // nothing drawn yet
    EXPECT_EQ(loaded.Caption(), QStringLiteral("  kept as stored  "));
    EXPECT_TRUE(loaded.Autosize());
    EXPECT_TRUE(loaded.WordWrap());
    EXPECT_EQ(loaded.ForeColor(), 255u);
    EXPECT_EQ(loaded.BackColor(), 0x8000000Du);
    EXPECT_TRUE(loaded.Font().italic());

    // Without stored keys: the defaults, the caption being the instance's name.
    loaded.ReadProperties({});
    EXPECT_EQ(loaded.Caption(), QStringLiteral("FormattedLabel3"));
    EXPECT_EQ(loaded.ForeColor(), OleColors::system(OleColors::WindowText));
    EXPECT_EQ(loaded.BackColor(), OleColors::system(OleColors::ButtonFace));
    EXPECT_EQ(loaded.Font(), host.font());
}

TEST_F(FormattedLabelTest, CaptionPageEditsOnlyTheFirstSelectedControl)
{
    FormattedLabel second(&host);
    label.setCaption(QStringLiteral("first"));
    second.setCaption(QStringLiteral("second"));
    QString shown;
    // The handler plays the user: it reads and replaces the text in the dialog, and its return
    // value becomes the dialog's result.
    TestDialogRunner::setHandler([&](QDialog &dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Caption"));
        auto *box = dialog.findChild<QPlainTextEdit *>(QStringLiteral("txtCaption"));
        shown = box->toPlainText();
        box->setPlainText(QStringLiteral("<b>new</b>\nline"));
        return int(QDialog::Accepted);
    });
    // Two controls are passed, but the page shows and changes just the first.
    EXPECT_EQ(CaptionPage::edit({&label, &second}), int(QDialog::Accepted));
    EXPECT_EQ(shown, QStringLiteral("first"));
    EXPECT_EQ(label.Caption(), QStringLiteral("<b>new</b>\nline"));
    EXPECT_EQ(second.Caption(), QStringLiteral("second"));

    // Cancelled: nothing applied.
    TestDialogRunner::setHandler([](QDialog &dialog) {
        dialog.findChild<QPlainTextEdit *>(QStringLiteral("txtCaption"))->setPlainText(QStringLiteral("x"));
        return int(QDialog::Rejected);
    });
    CaptionPage::edit({&label});
    EXPECT_EQ(label.Caption(), QStringLiteral("<b>new</b>\nline"));
    // The handler is static and would otherwise answer dialogs opened by later tests.
    TestDialogRunner::setHandler({});

    CaptionPage page;
    // Filling the box from the selected control must not count as an edit. Only typing sets
    // Changed, and ApplyChanges writes the text to the control and clears it again.
    page.SelectionChanged({&second});
    EXPECT_FALSE(page.Changed());
    page.findChild<QPlainTextEdit *>(QStringLiteral("txtCaption"))->setPlainText(QStringLiteral("edited"));
    EXPECT_TRUE(page.Changed());
    page.ApplyChanges();
    EXPECT_EQ(second.Caption(), QStringLiteral("edited"));
    EXPECT_FALSE(page.Changed());
}

} // namespace
