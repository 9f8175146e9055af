#include "program/ui/listview.h"
#include "program/ui/readablecolour.h"
#include "tests/testmain/darkpalette.h"

#include <QApplication>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include <optional>

namespace {

// A colour that reads stays as it is; one that does not moves towards white on a dark
// background and towards black on a light one just far enough, keeping its hue.
TEST(ReadableColour, MovesAColourOnlyAsFarAsItTakesToRead)
{
    struct Case
    {
        QColor colour;
        QColor background;
        bool kept;
    };
    const Case cases[] = {
        {Qt::black, Qt::white, true},
        {Qt::white, QColor(0x3D3D3D), true},
        {QColor(0x00008B), Qt::white, true},
        {Qt::red, QColor(0x3D3D3D), false},    // an error line on a dark list
        {Qt::red, Qt::white, false},           // 4.0:1 only
        {QColor(255, 128, 0), Qt::white, false},
        {QColor(0, 64, 0), Qt::black, false},
        {QColor(0x777777), QColor(0x777777), false}, // the background's own colour
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.colour.name().toStdString() + " on " + c.background.name().toStdString());
        const QColor shown = ReadableColour::on(c.colour, c.background);
        EXPECT_GE(DarkPalette::contrast(shown, c.background), 4.5) << shown.name().toStdString();
        if (c.kept) {
            EXPECT_EQ(shown, c.colour);
            continue;
        }
        EXPECT_LT(DarkPalette::contrast(shown, c.background), 4.7) << "no further than needed: " << shown.name().toStdString();
        // The hue's order of channels stays.
        if (c.colour.red() > c.colour.green())
            EXPECT_GT(shown.red(), shown.green() + 40) << shown.name().toStdString();
        if (c.colour.green() > c.colour.red())
            EXPECT_GT(shown.green(), shown.red()) << shown.name().toStdString();
    }
    EXPECT_FALSE(ReadableColour::on(QColor(), Qt::white).isValid()) << "the list's own colour stays its own";
    EXPECT_DOUBLE_EQ(ReadableColour::contrast(Qt::black, Qt::white), 21.0);
}

// The program's lists draw every row's own colour so that it reads on the list, in a light,
// a dark and a high-contrast scheme: errors in red, runs near in orange and dark green.
TEST(ReadableColour, EveryColouredRowOfAListReadsInEveryScheme)
{
    const QColor colours[] = {Qt::red, QColor(255, 128, 0), QColor(0, 64, 0), QColor(0, 0, 255), QColor()};
    for (const int scheme : {-1, int(DarkPalette::Darker), int(DarkPalette::HighContrast)}) {
        SCOPED_TRACE(scheme);
        std::optional<DarkPalette> palette;
        if (scheme >= 0)
            palette.emplace(DarkPalette::Scheme(scheme));
        ListView list;
        list.addColumn(QStringLiteral("Details"));
        list.setHeaderHidden(true);
        for (const QColor &colour : colours) {
            QTreeWidgetItem *row = list.addItem(QStringLiteral("Cannot read WWWWWWWW.txt"));
            if (colour.isValid())
                row->setForeground(0, colour);
        }
        list.resize(400, 200);
        list.show();
        QApplication::processEvents();
        // Every row on the list's own base: none selected or current.
        list.clearSelection();
        list.setCurrentIndex(QModelIndex());
        QApplication::processEvents();
        const QImage image = list.viewport()->grab().toImage();
        const QColor base = list.palette().color(QPalette::Base);
        for (int k = 0; k < list.rowCount(); ++k) {
            SCOPED_TRACE(k);
            const DarkPalette::Drawn drawn = DarkPalette::drawn(image, list.visualItemRect(list.topLevelItem(k)));
            EXPECT_EQ(drawn.background, base);
            EXPECT_GE(drawn.contrast(), 4.5) << drawn.ink.name().toStdString() << " on " << base.name().toStdString();
        }
    }
}

} // namespace
