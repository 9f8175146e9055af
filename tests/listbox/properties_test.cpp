/*
 * Checks the list box's properties in design and run mode: defaults, setters refused at run time,
 * change signals, the designer's preview item and storage in a PropertyBag. The storage round
 * trips write from a design-mode list and read into a run-mode one, as a designer and a running
 * program would. Both lists come from makeList, which destroys the previous control, so a
 * reference from an earlier call must not be used after the next one.
 */
#include "listboxfixture.h"

#include "platform/ole/propertybag.h"

#include <QSignalSpy>

namespace {

using Properties = ListBoxTest;

// The keys a bag holds, of those the control may write.
QStringList storedKeys(const PropertyBag &bag)
{
    QStringList keys;
    // readProperty returns this marker for a key the bag does not hold, so a stored value equal to
    // the marker would be taken for missing. The result follows the order of the array below, not
    // the order of writing.
    const QVariant absent(QStringLiteral("absent"));
    for (const char *key : {"BackColor", "Font", "ForeColor", "Alignment", "WordWrap", "Padding", "ShowBar"}) {
        if (bag.readProperty(QLatin1String(key), absent) != absent)
            keys << QLatin1String(key);
    }
    return keys;
}

TEST_F(Properties, ANewControlHasTheDefaultsAndTheContainerFont)
{
    MLListBox &lst = makeList(MLListBox::Mode::Design);
    EXPECT_EQ(lst.BackColor(), 0x80000005u);
    EXPECT_EQ(lst.ForeColor(), 0x80000008u);
    EXPECT_EQ(lst.Alignment(), 0);
    EXPECT_TRUE(lst.WordWrap());
    EXPECT_EQ(lst.Padding(), 0);
    EXPECT_TRUE(lst.ShowBar());
    EXPECT_EQ(lst.Font()->name(), host.font().family());
    // The size is counted in ten-thousandths of a point: the host's 8.25 points give 82500.
    EXPECT_EQ(lst.Font()->sizeTenThousandths(), 82500);
    EXPECT_EQ(lst.hwnd(), &inner());
}

TEST_F(Properties, DesignTimePropertiesCannotBeSetAtRunTime)
{
    MLListBox &lst = makeList();
    // A refused setter must also stay silent, since a change signal would tell the container of a
    // change that never happened.
    QSignalSpy changes(&lst, &MLListBox::PropertyChanged);
    EXPECT_EQ(errorNumberOf([&] { lst.setWordWrap(false); }), MLListBox::DesignTimeOnly);
    EXPECT_EQ(errorNumberOf([&] { lst.setPadding(5); }), MLListBox::DesignTimeOnly);
    EXPECT_EQ(errorNumberOf([&] { lst.setShowBar(false); }), MLListBox::DesignTimeOnly);
    EXPECT_TRUE(lst.WordWrap());
    EXPECT_EQ(lst.Padding(), 0);
    EXPECT_TRUE(lst.ShowBar());
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(reports.isEmpty()) << "raised to the caller, not reported";
}

TEST_F(Properties, SettersTellTheContainerWhichPropertyChanged)
{
    MLListBox &lst = makeList(MLListBox::Mode::Design);
    QSignalSpy changes(&lst, &MLListBox::PropertyChanged);
    lst.setBackColor(0x8000000F);
    lst.setFont(OleFont::create());
    lst.setForeColor(0);
    lst.setAlignment(MLListBox::Center);
    lst.setWordWrap(false);
    lst.setPadding(3);
    lst.setShowBar(false);
    QStringList names;
    for (const auto &call : changes)
        names << call.at(0).toString();
    EXPECT_EQ(names, QStringList({"BackColor", "Font", "ForeColor", "Alignment", "WordWrap", "Padding", "ShowBar"}));
    changes.clear();
    lst.InitProperties();
    // An empty bag makes ReadProperties fall back to the defaults. These differ from the values
    // set above, so properties really change here and still no signal may follow.
    PropertyBag bag;
    lst.ReadProperties(bag);
    EXPECT_EQ(changes.count(), 0) << "initialising and reading change nothing";
}

TEST_F(Properties, TheDesignerShowsOnePreviewItemWithTheControlName)
{
    MLListBox &lst = makeList(MLListBox::Mode::Design);
    ASSERT_EQ(lst.ListCount(), 1);
    EXPECT_EQ(lst.List(0), "Control Name:\r\nlstConfigs");
    const OlePicture ball = lst.Picture(0);
    EXPECT_EQ(ball.type(), OlePicture::Type::Icon);
    EXPECT_EQ(ball.image().size(), QSize(10, 10));
    EXPECT_TRUE(lst.SelectedPicture(0) == ball);
    // This call destroys the design-mode list, so lst is dangling from here on and the check has
    // to stay last.
    EXPECT_EQ(makeList(MLListBox::Mode::Run).ListCount(), 0);
}

TEST_F(Properties, InTheDesignerBarAndPaddingResizeThePreviewAtOnce)
{
    MLListBox &lst = makeList(MLListBox::Mode::Design);
    const int start = lst.ItemHeight(0);
    // The text breaks into two lines at "\r\n", and the bar adds 10 pixels. This is a lower bound,
    // because the picture may make the row taller.
    EXPECT_GE(start, 2 * lineHeight() + 10);
    lst.setShowBar(false);
    EXPECT_EQ(lst.ItemHeight(0), start - 10);
    lst.setShowBar(true);
    EXPECT_EQ(lst.ItemHeight(0), start);
    lst.setPadding(5);
    const int padded = lst.ItemHeight(0);
    // Measured again from the text alone, the picture left out: the padding counts twice.
    lst.setPadding(0);
    // A padding of 5 counted twice makes the 10 pixels of difference.
    EXPECT_EQ(padded, lst.ItemHeight(0) + 10);
    // The padding returns to 5 so that word wrap is the one setting that differs from when padded
    // was measured.
    lst.setPadding(5);
    lst.setWordWrap(false);
    EXPECT_EQ(lst.ItemHeight(0), padded) << "word wrap shows when the control is made again";
}

TEST_F(Properties, DefaultsAreLeftOutOfTheBagAndReadBackTheSame)
{
    MLListBox &lst = makeList(MLListBox::Mode::Design);
    PropertyBag bag;
    lst.WriteProperties(bag);
    EXPECT_EQ(storedKeys(bag), QStringList({"Font"})) << "the font object is always stored";

    PropertyBag stored;
    // Passing the contents to a second bag makes the values go through their stored form, so the
    // test does not depend on objects living in the first bag.
    stored.setContents(bag.contents());
    MLListBox &loaded = makeList();
    loaded.ReadProperties(stored);
    EXPECT_EQ(loaded.BackColor(), MLListBox::DefaultBackColor);
    EXPECT_EQ(loaded.ForeColor(), MLListBox::DefaultForeColor);
    EXPECT_EQ(loaded.Alignment(), 0);
    EXPECT_TRUE(loaded.WordWrap());
    EXPECT_EQ(loaded.Padding(), 0);
    EXPECT_TRUE(loaded.ShowBar());
}

TEST_F(Properties, TheProgramsSummaryListSurvivesTheBag)
{
    MLListBox &lst = makeList(MLListBox::Mode::Design);
    auto font = OleFont::create();
    font->setName("Tahoma");
    font->setSize(8.25);
    lst.setBackColor(0x8000000F);
    lst.setFont(font);
    lst.setForeColor(0);
    lst.setAlignment(MLListBox::RightJustify);
    lst.setPadding(5);
    lst.setShowBar(false);
    PropertyBag bag;
    lst.WriteProperties(bag);
    // WordWrap was left at its default and is therefore missing here; the loaded list must still
    // come out with it switched on.
    EXPECT_EQ(storedKeys(bag), QStringList({"BackColor", "Font", "ForeColor", "Alignment", "Padding", "ShowBar"}));

    PropertyBag stored;
    stored.setContents(bag.contents());
    MLListBox &loaded = makeList();
    loaded.ReadProperties(stored);
    EXPECT_EQ(loaded.BackColor(), 0x8000000Fu);
    EXPECT_EQ(loaded.ForeColor(), 0u);
    EXPECT_EQ(loaded.Alignment(), MLListBox::RightJustify);
    EXPECT_EQ(loaded.Padding(), 5);
    EXPECT_FALSE(loaded.ShowBar());
    EXPECT_TRUE(loaded.WordWrap());
    EXPECT_EQ(loaded.Font()->name(), "Tahoma");
    // The design-mode list held its preview item when it was written, so a count of 0 shows that
    // the preview did not get into the bag.
    EXPECT_EQ(loaded.ListCount(), 0) << "items are not stored";

    // The control watches the font object it read.
    loaded.Font()->setSize(15);
    // Points become pixels at 96 to the inch: 15 * 96 / 72 = 20.
    EXPECT_EQ(inner().font().pixelSize(), 20);
}

TEST_F(Properties, AStoredValueOfTheWrongKindIsAnUnexpectedError)
{
    PropertyBag bag;
    bag.writeProperty("Padding", QStringLiteral("wide"));
    MLListBox &lst = makeList();
    // Text that is no number is reported once under ReadProperties, and the caller then gets
    // AlreadyReported.
    EXPECT_EQ(errorNumberOf([&] { lst.ReadProperties(bag); }), ComponentError::AlreadyReported);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].procedure, "ReadProperties");
}

TEST_F(Properties, AFontSetIsWatchedAndNoFontIsRefused)
{
    MLListBox &lst = makeList();
    auto font = OleFont::create();
    font->setSize(9);
    lst.setFont(font);
    EXPECT_EQ(lst.Font(), font);
    EXPECT_EQ(inner().font().pixelSize(), 12);
    // The size changes on the shared font object, without another setFont. The control must pick
    // it up by itself: 9 points were 12 pixels, 12 points are 16.
    font->setSize(12);
    EXPECT_EQ(inner().font().pixelSize(), 16);

    EXPECT_EQ(errorNumberOf([&] { lst.setFont(OleFontPtr()); }), ComponentError::AlreadyReported);
    EXPECT_EQ(reports.size(), 1);
    // The refused null font leaves the earlier one in place.
    EXPECT_EQ(lst.Font(), font);

    auto other = OleFont::create();
    lst.setFont(other);
    // If the replaced font were still watched, its 30 points would show up in the list as a size
    // other than that of the new font.
    font->setSize(30);
    EXPECT_EQ(inner().font().pixelSize(), other->toQFont().pixelSize()) << "the old font is no longer watched";
}

} // namespace
