#include "program/ui/modcredits.h"

#include "program/ui/benchmark.h"
#include "tests/testmain/testcolumnsleep.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

TEST(modCredits, PauseIsHalfTheBenchmarkHalvesToEven)
{
    const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {5, 2}, {7, 4}, {40, 20}};
    for (auto [benchmark, pause] : cases)
        EXPECT_EQ(modCredits::ColumnPause(benchmark), pause) << benchmark;
}

// The benchmark is the loop's own time: never negative, and never more than the call took
// as a clock around it sees it (however busy the machine).
TEST(modCredits, BenchmarkMeasuresOnlyItsOwnLoop)
{
    QElapsedTimer around;
    around.start();
    const int ms = modFunctions::GetBenchmark();
    const qint64 whole = around.elapsed();
    EXPECT_GE(ms, 0);
    EXPECT_LE(ms, whole);
}

// The about box: its logo picture box, and the image it paints.
struct AboutHost
{
    AboutHost(const QImage &logo, const QRect &place)
        : picLogo(&form)
        , canvas(200, 100, QImage::Format_RGB32)
    {
        picLogo.setPixmap(QPixmap::fromImage(logo));
        picLogo.setGeometry(place);
        picLogo.hide();
        canvas.fill(Qt::white);
    }

    QWidget form;
    QLabel picLogo;
    QImage canvas;
};

TEST(modCredits, DrawsTheLogoColumnByColumnOutOfAFan)
{
    QImage logo(4, 3, QImage::Format_RGB32);
    const QRgb colours[3][4] = {
        {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0)},
        {qRgb(0, 0, 255), qRgb(10, 20, 30), qRgb(200, 100, 50), qRgb(1, 2, 3)},
        {qRgb(90, 90, 0), qRgb(0, 90, 90), qRgb(90, 0, 90), qRgb(128, 128, 128)},
    };
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            logo.setPixel(x, y, colours[y][x]);
    AboutHost about(logo, QRect(20, 10, 4, 3));

    QList<QImage> afterColumn;
    TestColumnSleep::set([&](int) { afterColumn << about.canvas.copy(); });
    modCredits::DrawLogo(about.form, about.canvas, about.picLogo);
    TestColumnSleep::set({});

    ASSERT_EQ(afterColumn.size(), 4);
    // After the first column its pixels are in place, and the lines run from the middle
    // of the right edge (24, 11).
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(afterColumn[0].pixel(20, 10 + y), colours[y][0]) << y;
    EXPECT_EQ(afterColumn[0].pixel(21, 10 + 1), colours[1][0]); // the line to (20, 11)
    EXPECT_EQ(afterColumn[0].pixel(22, 10), qRgb(255, 255, 255));
    // At the end the logo stands where the picture box is.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(about.canvas.pixel(20 + x, 10 + y), colours[y][x]) << x << "," << y;
    EXPECT_EQ(about.canvas.pixel(10, 50), qRgb(255, 255, 255));
}

TEST(modCredits, PausesOnceAfterEveryColumn)
{
    QImage logo(272, 77, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    AboutHost about(logo, QRect(71, 85, 272, 77));
    about.canvas = QImage(400, 200, QImage::Format_RGB32);
    int pauses = 0;
    TestColumnSleep::set([&](int) { ++pauses; });
    modCredits::DrawLogo(about.form, about.canvas, about.picLogo);
    TestColumnSleep::set({});
    EXPECT_EQ(pauses, 272);
    EXPECT_EQ(about.canvas.pixel(71, 85), qRgb(0, 0, 255));
    EXPECT_EQ(about.canvas.pixel(342, 161), qRgb(0, 0, 255));
}

} // namespace
