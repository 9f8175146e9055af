/*
 * Checks the stored bar designs of two windows by loading them into a real ctxBrenlow. The first
 * test reads the properties, captions, tags and icons; the second selects items in turn and
 * records the signals; the third draws the bar and searches the picture for the icons.
 * storedDesign reads a file beneath the test's binary directory and LoadedBar feeds it to the bar,
 * so the designs must be there before the tests run.
 */
#include "tests/testmain/testenvironment.h"

#include "shortcutbar/control/cbuttons.h"
#include "shortcutbar/control/ctxbrenlow.h"

#include "platform/ole/propertybag.h"

#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <optional>

namespace {

struct Expected
{
    const char *caption;
    const char *tooltip;
};

// In the order of the bar's items: entry n - 1 belongs to item n, whose tag is also n - 1.
const Expected Items[] = {
    {"General", "General Options"},   {"Files", "File Options"},       {"Zip", "Zip Options"},
    {"Spanning", "Spanning Options"}, {"Filters", "Filter Options"}, {"CD Writing", "CD Writing Options"},
};

const char *const Windows[] = {"frmMain", "frmTemplate"};

PropertyBag storedDesign(const char *window)
{
    QFile file(TestEnvironment::binaryDir() + QStringLiteral("/bin/designs/%1.ListBar.bag").arg(window));
    // ASSERT_TRUE cannot be used in a function that returns a value, so a missing file is reported
    // and reading goes on.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    PropertyBag bag;
    bag.setContents(file.readAll());
    return bag;
}

// The bar as its window loads it.
struct LoadedBar
{
    ctxBrenlow bar;
    explicit LoadedBar(const char *window) { bar.ReadProperties(storedDesign(window)); }
};

// Where the icon's opaque pixels stand unchanged in the picture, if anywhere.
std::optional<QPoint> find(const QImage &picture, const QImage &icon)
{
    // Tries positions row by row and gives the topmost match. The bounds keep the icon wholly
    // inside, so one larger than the picture is never found.
    for (int y = 0; y + icon.height() <= picture.height(); ++y)
        for (int x = 0; x + icon.width() <= picture.width(); ++x) {
            bool same = true;
            for (int j = 0; j < icon.height() && same; ++j)
                for (int i = 0; i < icon.width() && same; ++i) {
                    const QRgb pixel = icon.pixel(i, j);
                    // Transparent pixels match anything, since the background shows through them.
                    // The mask drops alpha and compares colour alone.
                    same = qAlpha(pixel) == 0 || (picture.pixel(x + i, y + j) & 0xFFFFFF) == (pixel & 0xFFFFFF);
                }
            if (same)
                return QPoint(x, y);
        }
    return std::nullopt;
}

TEST(ListBarDesigns, BothWindowsHoldTheOptionsGroupWithItsSixButtons)
{
    for (const char *window : Windows) {
        SCOPED_TRACE(window);
        LoadedBar loaded(window);
        ctxBrenlow &bar = loaded.bar;
        EXPECT_EQ(bar.Font()->name(), "Tahoma");
        EXPECT_EQ(bar.Font()->size(), 8.25);
        EXPECT_EQ(bar.MaskColor(), 0u);
        EXPECT_EQ(bar.AnimationSteps(), 10);
        EXPECT_EQ(bar.ScrollItemsCount(), 2);
        ASSERT_EQ(bar.Groups()->Count(), 1);
        const cButtonPtr group = bar.Groups()->Item(1);
        EXPECT_EQ(group->Caption(), "Options");
        EXPECT_EQ(group->TooltipText(), "Options");
        EXPECT_EQ(group->IconsType(), ucsIcsLargeIcons);
        // Fatal, because the loop below relies on there being six items.
        ASSERT_EQ(group->GroupItems()->Count(), 6);
        for (int n = 1; n <= 6; ++n) {
            SCOPED_TRACE(n);
            const cButtonPtr item = group->GroupItems()->Item(n);
            EXPECT_EQ(item->Caption(), Items[n - 1].caption);
            EXPECT_EQ(item->TooltipText(), Items[n - 1].tooltip);
            EXPECT_EQ(item->Tag().toString(), QString::number(n - 1));
            EXPECT_TRUE(item->Visible());
            for (const auto &[picture, side] : {std::pair{item->LargeIcon(), 32}, std::pair{item->SmallIcon(), 16}}) {
                ASSERT_EQ(picture.type(), OlePicture::Type::Icon);
                EXPECT_EQ(picture.himetricSize(), QSize(OlePicture::pixelsToHimetric(side), OlePicture::pixelsToHimetric(side)));
                const QImage image = picture.image();
                ASSERT_EQ(image.size(), QSize(side, side));
                // Sixteen colours at most, black among them, and a transparent surround.
                QSet<QRgb> colours;
                bool transparent = false;
                for (int y = 0; y < side; ++y)
                    for (int x = 0; x < side; ++x) {
                        const QRgb pixel = image.pixel(x, y);
                        if (qAlpha(pixel) == 0)
                            transparent = true;
                        else
                            colours.insert(pixel);
                    }
                EXPECT_LE(colours.size(), 16);
                EXPECT_GE(colours.size(), 2);
                // Only fully transparent pixels are kept out of the set, and qRgb gives opaque
                // black, so a half-transparent black would not count.
                EXPECT_TRUE(colours.contains(qRgb(0, 0, 0)));
                EXPECT_TRUE(transparent);
            }
        }
    }
}

TEST(ListBarDesigns, SelectingAnItemTellsThePageItShows)
{
    LoadedBar loaded("frmMain");
    ctxBrenlow &bar = loaded.bar;
    QStringList shown;
    QObject::connect(&bar, &ctxBrenlow::SelItemChange, [&] { shown << bar.SelectedItem()->Tag().toString(); });
    for (int n = 1; n <= 6; ++n)
        bar.Groups()->Item(1)->GroupItems()->Item(n)->setSelected(true);
    // Comparing the whole list catches a missing, repeated or misordered signal as well as a wrong
    // tag.
    EXPECT_EQ(shown, (QStringList{"0", "1", "2", "3", "4", "5"}));
}

TEST(ListBarDesigns, TheBarAtItsDesignWidthShowsTheItemsWithTheirIconsAndScrollsWhenShort)
{
    // The design width 1620 is divided by 15 to give 108 pixels; HitTest takes positions in the
    // undivided unit, hence the factors of 15 below.
    constexpr int Width = 1620 / 15;
    LoadedBar loaded("frmTemplate");
    ctxBrenlow &bar = loaded.bar;
    const cButtonsPtr items = bar.Groups()->Item(1)->GroupItems();

    // Tall enough for all six: every large icon shows, one below the other, no arrows.
    bar.resize(Width, 480);
    QImage picture = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int lastTop = -1;
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        const auto at = find(picture, items->Item(n)->LargeIcon().image());
        ASSERT_TRUE(at.has_value());
        EXPECT_GT(at->y(), lastTop);
        // The icon is 32 wide, so x + 16 is its centre; with Width / 2 = 54, x may be 37 to 39.
        EXPECT_NEAR(at->x() + 16, Width / 2, 1);
        lastTop = at->y();
        cButtonPtr hit;
        EXPECT_EQ(bar.HitTest((at->x() + 16) * 15, (at->y() + 16) * 15, hit), ucsHitItemButton);
        EXPECT_EQ(hit, items->Item(n));
    }
    cButtonPtr none;
    // At pixel (100, 468), near the bottom right corner, the group button answers and not a scroll
    // arrow.
    EXPECT_EQ(bar.HitTest((Width - 8) * 15, (480 - 12) * 15, none), ucsHitGroupButton);

    // At the template editor's design height the list runs past the area: the down
    // arrow shows, and the first icons still show.
    bar.resize(Width, 4875 / 15);
    picture = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(find(picture, items->Item(1)->LargeIcon().image()).has_value());
    EXPECT_FALSE(find(picture, items->Item(6)->LargeIcon().image()).has_value());
    // The height is now 4875 / 15 = 325, so this is pixel (98, 313), near the same corner, where
    // the arrow must answer.
    EXPECT_EQ(bar.HitTest((Width - 10) * 15, (4875 / 15 - 12) * 15, none), ucsHitScrolldownArrow);
}

} // namespace
