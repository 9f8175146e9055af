/*
 * Checks the sort arrows that cLVHeaderSortIcons puts on a ListView's header. Binding a list and
 * then calling SetHeaderIcons(column, order) sets the format and image of the header items, which
 * the tests read back as flags, as painted pixels and as the attached image list. The two arrow
 * pictures belong to the icons object and are only lent to the header, so several tests turn on
 * which of list, header and icons is destroyed or replaced first.
 */
#include "program/ui/clvheadersorticons.h"
#include "program/ui/imagelist.h"
#include "program/ui/listview.h"
#include "program/ui/listviewheader.h"

#include <QImage>
#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

using H = ListViewHeader;

// Shows a five-column list, 110 pixels a column, already bound to the icons. The members' order
// matters: icons is declared last and so destroyed first, while the list, a child of host, is
// still alive.
class SortIcons : public ::testing::Test
{
protected:
    void SetUp() override
    {
        list = new ListView(&host);
        list->setObjectName(QStringLiteral("lvEntries"));
        for (const char *name : {"Name", "Date", "Size", "Ratio", "Path"})
            list->addColumn(QString::fromLatin1(name));
        for (int column = 0; column < 5; ++column)
            list->setColumnWidth(column, 110);
        host.resize(600, 200);
        list->resize(600, 200);
        host.show();
        icons.setListView(list);
    }
    H *header() const { return list->headerControl(); }
    int format(int item) const { return header()->itemFormat(item); }

    // Where a section's arrow (its green pixels) and its text (dark pixels) stand.
    struct Extent { int left = INT_MAX; int right = -1; };
    // Grabs the painted header and widens an extent for each matching pixel found in the section.
    // An extent that met no pixel keeps right at -1, which callers use to tell that nothing was
    // drawn.
    std::pair<Extent, Extent> arrowAndText(int section)
    {
        const QImage image = header()->grab().toImage();
        const int x0 = header()->sectionViewportPosition(section);
        Extent arrow, text;
        // Two pixels are left out at every edge so that lines drawn around a section are not taken
        // for text.
        for (int x = x0 + 2; x < x0 + header()->sectionSize(section) - 2; ++x) {
            for (int y = 2; y < image.height() - 2; ++y) {
                const QColor c = image.pixelColor(x, y);
                Extent *e = nullptr;
                // Green has to be tested before darkness: a pixel of (0, 128, 0) has a lightness
                // of 64 and would otherwise count as text.
                if (c.green() > 100 && c.red() < 90 && c.blue() < 90)
                    e = &arrow;
                else if (c.lightness() < 90)
                    e = &text;
                if (e) {
                    e->left = std::min(e->left, x);
                    e->right = std::max(e->right, x);
                }
            }
        }
        return {arrow, text};
    }

    QWidget host;
    ListView *list = nullptr;
    cLVHeaderSortIcons icons;
};

TEST_F(SortIcons, OnlyTheActiveColumnShowsTheArrowOfTheOrder)
{
    EXPECT_TRUE(icons.SetHeaderIcons(2, 1));
    EXPECT_EQ(format(2), H::HDF_STRING | H::HDF_IMAGE | H::HDF_BITMAP_ON_RIGHT);
    EXPECT_EQ(header()->itemImage(2), 1);
    for (int item : {0, 1, 3, 4})
        EXPECT_EQ(format(item), H::HDF_STRING) << item;

    EXPECT_TRUE(icons.SetHeaderIcons(0, 0));
    EXPECT_EQ(format(0), H::HDF_STRING | H::HDF_IMAGE | H::HDF_BITMAP_ON_RIGHT);
    EXPECT_EQ(header()->itemImage(0), 0);
    // Moving the arrow to column 0 must also strip the image flags from column 2, which had it
    // before.
    EXPECT_EQ(format(2), H::HDF_STRING);

    // Any order but ascending shows the down arrow.
    EXPECT_TRUE(icons.SetHeaderIcons(3, 2));
    EXPECT_EQ(header()->itemImage(3), 1);

    // No active column: no arrow anywhere, still a success.
    EXPECT_TRUE(icons.SetHeaderIcons(-1, 0));
    // Columns are counted from 0, so 5 is one past the last and matches no header item, just as -1
    // does.
    EXPECT_TRUE(icons.SetHeaderIcons(5, 0));
    for (int item = 0; item < 5; ++item)
        EXPECT_EQ(format(item), H::HDF_STRING) << item;
}

TEST_F(SortIcons, ArrowStandsRightOfTheTextUnlessTheColumnIsRightAligned)
{
    list->setColumnAlignment(2, ListView::lvwColumnRight);
    list->setColumnAlignment(3, ListView::lvwColumnCenter);
    icons.SetHeaderIcons(2, 0);
    // A right-aligned column lacks HDF_BITMAP_ON_RIGHT, which leaves the arrow on the left of its
    // text.
    EXPECT_EQ(format(2), H::HDF_STRING | H::HDF_RIGHT | H::HDF_IMAGE);
    EXPECT_EQ(format(3), H::HDF_STRING) << "a centred column's header text stands left";

    const auto [rightArrow, rightText] = arrowAndText(2);
    ASSERT_GE(rightArrow.right, 0) << "the arrow is drawn";
    EXPECT_LT(rightArrow.right, rightText.left) << "arrow left of right-aligned text";
    // The section is 110 pixels wide, so the text has to reach into its last 20.
    EXPECT_GT(rightText.right, header()->sectionViewportPosition(2) + 110 - 20) << "text at the right";

    icons.SetHeaderIcons(1, 1);
    const auto [arrow, text] = arrowAndText(1);
    ASSERT_GE(arrow.right, 0);
    EXPECT_GT(arrow.left, text.right) << "arrow right of left-aligned text";
    EXPECT_LT(text.left, header()->sectionViewportPosition(1) + 20) << "text at the left";
    EXPECT_EQ(arrowAndText(2).first.right, -1) << "the previous column lost its arrow";
}

TEST_F(SortIcons, ArrowPicturesPointUpAndDown)
{
    icons.SetHeaderIcons(0, 0);
    ImageList *images = cLVHeaderSortIcons::Header_GetImageList(header());
    ASSERT_NE(images, nullptr);
    ASSERT_EQ(images->count(), 2);
    const QImage up = images->image(0).toImage();
    const QImage down = images->image(1).toImage();
    EXPECT_EQ(up.size(), QSize(16, 16));
    // Flipping the up arrow top to bottom must give the down arrow exactly. Both are brought to
    // one format first, because QImage compares unequal when formats differ.
    EXPECT_EQ(down.convertToFormat(up.format()), up.mirrored(false, true));
    EXPECT_EQ(up.pixelColor(0, 15).alpha(), 0) << "masked background";
    // The head (the widest green run) stands in the upper half of the up arrow.
    int widestRow = 0, widest = 0;
    for (int y = 0; y < 16; ++y) {
        int run = 0;
        for (int x = 0; x < 16; ++x)
            run += up.pixelColor(x, y).alpha() > 128 && up.pixelColor(x, y).green() > 100;
        // The strict comparison keeps the topmost of equally wide rows.
        if (run > widest) {
            widest = run;
            widestRow = y;
        }
    }
    EXPECT_LT(widestRow, 8);
}

TEST_F(SortIcons, PicturesAreLentToTheHeaderOnce)
{
    // Counts attachments: one for the first SetHeaderIcons and none for the second, then one for
    // the foreign list and one for putting the arrows back, three in all.
    QSignalSpy attached(header(), &H::imageListChanged);
    icons.SetHeaderIcons(1, 0);
    icons.SetHeaderIcons(2, 1);
    EXPECT_EQ(attached.count(), 1);
    // A header that was given other pictures gets the arrows back.
    ImageList other(QSize(16, 16));
    header()->setImageList(&other);
    icons.SetHeaderIcons(2, 1);
    EXPECT_NE(cLVHeaderSortIcons::Header_GetImageList(header()), &other);
    EXPECT_EQ(attached.count(), 3);
}

TEST(SortIconsUnbound, FailWithoutAListViewOrHeader)
{
    cLVHeaderSortIcons icons;
    EXPECT_EQ(icons.ListView(), nullptr);
    EXPECT_FALSE(icons.SetHeaderIcons(0, 0));

    auto list = std::make_unique<ListView>();
    list->addColumn(QStringLiteral("A"));
    icons.setListView(list.get());
    EXPECT_EQ(icons.ListView(), list.get());
    // The icons object does not own the list, so it must notice the deletion and report failure
    // instead of using a dangling pointer.
    list.reset();
    EXPECT_FALSE(icons.SetHeaderIcons(0, 0)) << "the list is gone";
}

TEST(SortIconsUnbound, TheHeaderOutlivingTheArrowsDrawsWithoutThem)
{
    ListView list;
    list.addColumn(QStringLiteral("A"));
    list.resize(200, 100);
    {
        // The inner scope destroys the icons while the list lives on, which must leave the header
        // with no image list.
        cLVHeaderSortIcons icons;
        icons.setListView(&list);
        icons.SetHeaderIcons(0, 0);
        EXPECT_TRUE(list.headerControl()->imageList());
    }
    EXPECT_EQ(list.headerControl()->imageList(), nullptr);
    EXPECT_TRUE(list.headerControl()->itemPicture(0).isNull());
    list.grab(); // paints without the destroyed pictures
}

TEST(SortIconsUnbound, RebindingFindsTheNewHeaderAndKeepsThePictures)
{
    cLVHeaderSortIcons icons;
    ListView first, second;
    first.addColumn(QStringLiteral("A"));
    second.addColumn(QStringLiteral("B"));
    icons.setListView(&first);
    icons.SetHeaderIcons(0, 0);
    // Both headers are expected to share this one list, so rebinding must not build a second set
    // of pictures.
    ImageList *pictures = first.headerControl()->imageList();
    icons.setListView(&second);
    icons.SetHeaderIcons(0, 1);
    EXPECT_EQ(second.headerControl()->imageList(), pictures);
    EXPECT_EQ(second.headerControl()->itemImage(0), 1);
}

} // namespace
