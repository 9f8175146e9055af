/*
 * Checks that ThreedLine draws a dark and a light line side by side, holds its height at two
 * pixels while horizontal, and saves and loads its properties through a QVariantMap. Setters
 * announce a change by name through propertyChanged, while ReadProperties fills in the same values
 * silently. Orientation decides how the lines lie; the colours, font, styles and enabled state are
 * stored without changing the picture.
 */
#include "program/ui/threedline.h"

#include "platform/ole/olecolor.h"

#include <QImage>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

const QRgb Dark = OleColors::toColor(OleColors::system(OleColors::ButtonShadow)).rgb();
const QRgb Light = OleColors::toColor(OleColors::system(OleColors::Window)).rgb();

QImage picture(ThreedLine &line)
{
    return line.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(ThreedLine, NewInstanceIsAHorizontalTwoPixelStrip)
{
    QWidget host;
    ThreedLine line(&host);
    line.InitProperties();
    line.resize(321, 20);
    EXPECT_EQ(line.size(), QSize(321, 2));
    const QImage image = picture(line);
    // Both ends and the middle of the 321 pixels, so a line that stops short is noticed.
    for (int x : {0, 160, 320}) {
        EXPECT_EQ(image.pixel(x, 0), Dark);
        EXPECT_EQ(image.pixel(x, 1), Light);
    }
    // The bag is empty for a line left at its initial values; its size is not part of it.
    EXPECT_TRUE(line.WriteProperties().isEmpty());
}

TEST(ThreedLine, OrientationLaysTheLinesOutAtOnce)
{
    ThreedLine line;
    line.resize(200, 2);
    line.show();
    QSignalSpy changed(&line, &ThreedLine::propertyChanged);
    line.resize(200, 80);
    EXPECT_EQ(line.height(), 2); // a horizontal line stays two pixels high

    line.setOrientation(ThreedLine::Vertical);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("Orientation"));
    EXPECT_EQ(line.size(), QSize(2, 2)); // 30 twips wide, the height it had
    line.resize(2, 90);
    // The lines end at the height itself, one past the last pixel row: a widget 90 high has rows 0
    // to 89, and its lines run to y = 90.
    EXPECT_EQ(line.DarkLine(), QLine(0, 0, 0, 90));
    EXPECT_EQ(line.LightLine(), QLine(1, 0, 1, 90));
    const QImage image = picture(line);
    EXPECT_EQ(image.pixel(0, 45), Dark);
    EXPECT_EQ(image.pixel(1, 45), Light);

    // Any other value is stored and leaves the lines and the size alone.
    line.setOrientation(2);
    line.resize(50, 70);
    EXPECT_EQ(line.size(), QSize(50, 70));
    // Still 90 from the vertical layout, although the height is now 70.
    EXPECT_EQ(line.DarkLine(), QLine(0, 0, 0, 90));
    EXPECT_EQ(line.WriteProperties().value(QStringLiteral("Orientation")).toInt(), 2);
}

TEST(ThreedLine, StoredPropertiesRoundTripWithoutDrawingAnythingElse)
{
    QWidget host;
    ThreedLine line(&host);
    line.InitProperties();
    line.resize(100, 2);
    const QImage before = picture(line);
    QSignalSpy changed(&line, &ThreedLine::propertyChanged);

    QFont font = host.font();
    font.setPointSize(font.pointSize() + 5);
    line.setBackColor(0x00FF00);
    line.setForeColor(0x8000000F);
    line.setEnabledValue(true);
    line.setFont(font);
    line.setBackStyle(1);
    line.setBorderStyle(1);
    QStringList names;
    for (const QList<QVariant> &signal : changed)
        names << signal.at(0).toString();
    // The signals come in the order of the setters; the bag below gives the same names
    // alphabetically, because a QVariantMap sorts its keys.
    EXPECT_EQ(names, QStringList({"BackColor", "ForeColor", "Enabled", "Font", "BackStyle", "BorderStyle"}));
    EXPECT_EQ(picture(line), before);
    EXPECT_TRUE(line.isEnabled());

    const QVariantMap bag = line.WriteProperties();
    EXPECT_EQ(bag.keys(), QStringList({"BackColor", "BackStyle", "BorderStyle", "Enabled", "Font", "ForeColor"}));

    ThreedLine loaded(&host);
    // Attached before loading, so that a signal sent by ReadProperties would be counted.
    QSignalSpy loadedChanges(&loaded, &ThreedLine::propertyChanged);
    loaded.ReadProperties(bag);
    EXPECT_EQ(loadedChanges.count(), 0);
    EXPECT_EQ(loaded.BackColor(), 0x00FF00u);
    EXPECT_EQ(loaded.ForeColor(), 0x8000000Fu);
    EXPECT_TRUE(loaded.Enabled());
    EXPECT_EQ(loaded.Font(), font);
    EXPECT_EQ(loaded.BackStyle(), 1);
    EXPECT_EQ(loaded.BorderStyle(), 1);
    EXPECT_EQ(loaded.Orientation(), ThreedLine::Horizontal); // no "Orientation" stored
    EXPECT_EQ(loaded.WriteProperties(), bag);

    // A stored vertical line takes the size its host gives it.
    ThreedLine vertical(&host);
    vertical.ReadProperties({{QStringLiteral("Orientation"), 1}});
    // A horizontal line would go back to a height of 2; the vertical one keeps 339.
    vertical.setGeometry(10, 10, 2, 339);
    EXPECT_EQ(vertical.size(), QSize(2, 339));
}

} // namespace
