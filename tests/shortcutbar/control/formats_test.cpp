/*
 * Checks the format objects, font, groups and plain settings of the control: their defaults, what
 * setting them copies or keeps, and how much work one change causes. A table of default rows
 * serves twice, as expected values and as the list of formats to change. For the change tests a
 * subclass counts measures and paints while a signal spy counts notices. The window must be shown
 * and its pending events drained before counting starts, or the first paints would be mixed with
 * those of the change.
 */
#include "shortcutbar/control/ctxbrenlow.h"

#include "platform/ole/componenterror.h"
#include "platform/ole/errorobject.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>

namespace {

using Getter = std::function<cFormatDefPtr(ctxBrenlow &)>;

// OLE colours: a top byte of 0x80 marks a system colour index, while values such as 0xD1D8DB in
// the table are plain colours.
constexpr OleColor ButtonFace = 0x8000000Fu;
constexpr OleColor Shadow = 0x80000010u;
constexpr OleColor Highlight = 0x8000000Du;
// Marks a value the format leaves unset, as opposed to 0, which is a real value.
constexpr qint32 U = cFormatDef::UndefinedLong;
constexpr OleColor NoColor = cFormatDef::UndefinedColor;

// One format property with the values a fresh control must give it. The members with initializers
// come last, so a row can stop early and leave them undefined.
struct DefaultRow
{
    // Labels failures. The format's own name would not do, since "Hover" occurs in four rows.
    const char *property;
    Getter get;
    const char *name;
    Getter parent; // empty: no parent format
    UcsFormatBorderStyle border;
    OleColor borderColor;
    UcsGradientType gradientType;
    OleColor color;
    UcsFormatHorAlignmentStyle hor;
    UcsFormatVertAlignmentStyle vert;
    qint32 padding = U;
    UcsTriState sunken = ucsTri_Undefined;
    OleColor foreColor = NoColor;
    // Stands for both OffsetX and OffsetY.
    qint32 offset = U;
};

// Wraps a property read in a lambda without captures, so the table refers to no particular control
// and can be applied to whichever bar a test creates.
#define GET(p) [](ctxBrenlow &bar) { return bar.p(); }

// Builds the table on the first call and hands out the same one afterwards, so references to its
// rows stay valid for the whole run.
const std::vector<DefaultRow> &defaultRows()
{
    constexpr auto BU = ucsFbd_Undefined;
    constexpr auto GU = ucsGrd_Undefined;
    constexpr auto HU = ucsFha_Undefined;
    constexpr auto VU = ucsFva_Undefined;
    // Rows are positional. FormatGroupPressed, for instance, spells out an undefined padding just
    // to reach the sunken flag behind it, while FormatItemLargeIcons stops after its padding of 7.
    static const std::vector<DefaultRow> rows = {
        {"FormatControl", GET(FormatControl), "Control", {}, ucsFbdSingle3D, Shadow, ucsGrdSolid, 0xD1D8DB,
         ucsFhaCenter, ucsFvaMiddle, 2, ucsTriFalse, 0x80000008u, 0},
        {"FormatGroup", GET(FormatGroup), "Group", GET(FormatControl), ucsFbdSingle3D, Shadow, ucsGrdSolid, ButtonFace,
         ucsFhaCenter, VU},
        {"FormatGroupHover", GET(FormatGroupHover), "Hover", GET(FormatGroup), ucsFbdDouble3D, Shadow, GU, ButtonFace,
         HU, VU},
        {"FormatGroupPressed", GET(FormatGroupPressed), "Pressed", GET(FormatGroup), ucsFbdDouble3D, Shadow, GU,
         ButtonFace, HU, VU, U, ucsTriTrue},
        {"FormatGroupSelected", GET(FormatGroupSelected), "Selected", GET(FormatGroup), BU, Shadow, GU, ButtonFace, HU,
         VU},
        {"FormatItem", GET(FormatItem), "Item", GET(FormatControl), ucsFbdNone, Shadow, ucsGrdTransparent, ButtonFace,
         ucsFhaLeft, VU},
        {"FormatItemLargeIcons", GET(FormatItemLargeIcons), "Item (in Large Icons)", GET(FormatControl), ucsFbdNone,
         Shadow, ucsGrdTransparent, ButtonFace, ucsFhaCenter, VU, 7},
        {"FormatItemHover", GET(FormatItemHover), "Hover", GET(FormatItem), BU, Shadow, GU, ButtonFace, HU, VU},
        {"FormatItemPressed", GET(FormatItemPressed), "Pressed", GET(FormatItem), BU, Shadow, GU, ButtonFace, HU, VU},
        {"FormatItemSelected", GET(FormatItemSelected), "Selected", GET(FormatItem), BU, Shadow, GU, ButtonFace, HU,
         VU},
        {"FormatSmallIcon", GET(FormatSmallIcon), "Small Icon", GET(FormatControl), ucsFbdNone, Shadow,
         ucsGrdTransparent, ButtonFace, ucsFhaLeft, ucsFvaMiddle},
        {"FormatSmallIconHover", GET(FormatSmallIconHover), "Hover", GET(FormatSmallIcon), ucsFbdFixed, Highlight,
         ucsGrdSolid, 0xD2BDB6, HU, VU},
        {"FormatSmallIconPressed", GET(FormatSmallIconPressed), "Pressed", GET(FormatSmallIcon), ucsFbdFixed,
         Highlight, ucsGrdSolid, 0xB59285, HU, VU},
        {"FormatSmallIconSelected", GET(FormatSmallIconSelected), "Selected", GET(FormatSmallIcon), ucsFbdFixed,
         Highlight, ucsGrdSolid, 0xD2BDB6, HU, VU},
        {"FormatLargeIcon", GET(FormatLargeIcon), "Large Icon", GET(FormatControl), ucsFbdNone, Shadow,
         ucsGrdTransparent, ButtonFace, ucsFhaCenter, ucsFvaTop},
        {"FormatLargeIconHover", GET(FormatLargeIconHover), "Hover", GET(FormatLargeIcon), ucsFbdFixed, Highlight,
         ucsGrdSolid, 0xD2BDB6, HU, VU},
        {"FormatLargeIconPressed", GET(FormatLargeIconPressed), "Pressed", GET(FormatLargeIcon), ucsFbdFixed,
         Highlight, ucsGrdSolid, 0xB59285, HU, VU},
        {"FormatLargeIconSelected", GET(FormatLargeIconSelected), "Selected", GET(FormatLargeIcon), ucsFbdFixed,
         Highlight, ucsGrdSolid, 0xD2BDB6, HU, VU},
    };
    return rows;
}

// A control that counts its measures and its paint passes.
class PaintCountingBar : public ctxBrenlow
{
public:
    int measures = 0;
    int paints = 0;

protected:
    // Counts and then runs the real measuring, so the control behaves as it would without the
    // subclass.
    void pvGetMeasures() override
    {
        ++measures;
        ctxBrenlow::pvGetMeasures();
    }
    // Counts calls to the control's own drawing, not Qt paint events; an exposure served from the
    // kept image does not come through here.
    void pvPaintControl(qint32 lStep, const cButtonPtr &oPrevSlected) override
    {
        ++paints;
        ctxBrenlow::pvPaintControl(lStep, oPrevSlected);
    }
};

// Lets the window system deliver what is pending (paints included).
void settle()
{
    // Handling one event can post another, such as an update request, so a single pass might stop
    // before the paint.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

struct Counts
{
    int measures;
    int paints;
    int notices;
};

// A shown control, settled, whose counters then count one change.
struct ShownBar
{
    PaintCountingBar bar;
    // Created late, through a pointer, so that notices raised while the window is set up are not
    // recorded. Being declared after the bar, it is also destroyed before it.
    std::unique_ptr<QSignalSpy> notices;

    ShownBar()
    {
        bar.resize(120, 200);
        bar.show();
        settle();
        // Showing the window has measured and painted already; that work must not be charged to
        // the change under test.
        bar.measures = bar.paints = 0;
        notices = std::make_unique<QSignalSpy>(&bar, &ctxBrenlow::PropertyChanged);
    }
    // Applies the change, drains the events and returns the totals so far. Nothing is reset here,
    // so a second call on the same object adds to the first unless the caller clears the counters.
    Counts after(const std::function<void(ctxBrenlow &)> &change)
    {
        change(bar);
        settle();
        return {bar.measures, bar.paints, int(notices->count())};
    }
};

// Walks the table against a fresh control. A format's parent is compared by identity: it must be
// the live format of this same control.
TEST(DefaultFormats, AFreshControlHoldsTheDefaultsOfEveryState)
{
    ctxBrenlow bar;
    for (const DefaultRow &row : defaultRows()) {
        SCOPED_TRACE(row.property);
        const cFormatDefPtr format = row.get(bar);
        // Stops the test at a null format, because the lines below dereference it.
        ASSERT_TRUE(format);
        EXPECT_EQ(format->Name(), row.name);
        // FormatControl is the root and the one row with an empty getter, so null is expected
        // there.
        EXPECT_EQ(format->ParentFmt(), row.parent ? row.parent(bar) : nullptr);
        EXPECT_EQ(format->Border(), row.border);
        EXPECT_EQ(format->BorderColor(), row.borderColor);
        EXPECT_EQ(format->BackGradient().GradientType(), row.gradientType);
        EXPECT_EQ(format->BackGradient().Color(), row.color);
        // Not part of the table, since the second gradient colour is the same in each row.
        EXPECT_EQ(format->BackGradient().SecondColor(), ButtonFace);
        EXPECT_EQ(format->HorAlignment(), row.hor);
        EXPECT_EQ(format->VertAlignment(), row.vert);
        EXPECT_EQ(format->Padding(), row.padding);
        EXPECT_EQ(format->BorderSunken(), row.sunken);
        EXPECT_EQ(format->ForeColor(), row.foreColor);
        EXPECT_EQ(format->OffsetX(), row.offset);
        EXPECT_EQ(format->OffsetY(), row.offset);
        EXPECT_FALSE(format->Visible());
        // The live format is the same object at every read.
        EXPECT_EQ(row.get(bar), format);
    }
}

TEST(DefaultFormats, TheControlFontIsTahoma8AndTheControlFormatsFont)
{
    ctxBrenlow bar;
    const OleFontPtr font = bar.Font();
    EXPECT_EQ(font->name(), "Tahoma");
    EXPECT_EQ(font->size(), 8.0);
    EXPECT_FALSE(font->bold());
    EXPECT_EQ(bar.Font(), font);
    // The cascade's font is the control font object itself.
    EXPECT_EQ(bar.FormatControl()->ParentFont(), font);
    // Reaches the control font through two parents: FormatItemHover inherits from FormatItem, and
    // that from FormatControl.
    EXPECT_EQ(bar.FormatItemHover()->Font()->name(), "Tahoma");
}

// Collects changes made through formats, gradients, the font object and the control's setters, and
// demands exactly one measure, one paint and one notice for each, however deep the changed object
// lies.
TEST(ChangePropagation, OneChangeMeasuresOncePaintsOnceAndNotifiesOnce)
{
    std::vector<std::pair<std::string, std::function<void(ctxBrenlow &)>>> changes;
    for (const DefaultRow &row : defaultRows()) {
        // Copied so that the lambda below owns its getter.
        const Getter get = row.get;
        changes.emplace_back(std::string(row.property) + ".ForeColor",
                             [get](ctxBrenlow &bar) { get(bar)->setForeColor(0x123456); });
    }
    // Changes a nested object without calling the control; the notice has to travel from the
    // gradient through the format to the control.
    changes.emplace_back("FormatGroupHover.BackGradient.Color",
                         [](ctxBrenlow &bar) { bar.FormatGroupHover()->BackGradient().setColor(0x00FF00); });
    changes.emplace_back("FormatLargeIconSelected.Padding",
                         [](ctxBrenlow &bar) { bar.FormatLargeIconSelected()->setPadding(5); });
    changes.emplace_back("Font.Bold", [](ctxBrenlow &bar) { bar.Font()->setBold(true); });
    changes.emplace_back("Font.Size", [](ctxBrenlow &bar) { bar.Font()->setSize(12); });
    changes.emplace_back("MaskColor", [](ctxBrenlow &bar) { bar.setMaskColor(0); });
    changes.emplace_back("AnimationSteps", [](ctxBrenlow &bar) { bar.setAnimationSteps(10); });
    // The source control is destroyed before settle() runs the paint, so the bar has to draw from
    // what it copied. Replacing the collection with three groups still counts as one change.
    changes.emplace_back("Groups", [](ctxBrenlow &bar) {
        ctxBrenlow other;
        for (const char *caption : {"One", "Two", "Three"})
            other.Groups()->Add(QString::fromLatin1(caption));
        bar.setGroups(other.Groups());
    });
    // The source holds the same defaults as the bar, so this also shows that an assignment is
    // announced even when no value differs.
    changes.emplace_back("FormatGroup Set", [](ctxBrenlow &bar) {
        ctxBrenlow other;
        bar.setFormatGroup(other.FormatGroup());
    });
    changes.emplace_back("FormatItem Set to none", [](ctxBrenlow &bar) { bar.setFormatItem(nullptr); });
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        // A new control for each change, so counts start from zero and earlier changes cannot leak
        // in.
        ShownBar shown;
        const Counts counts = shown.after(change);
        EXPECT_EQ(counts.measures, 1);
        EXPECT_EQ(counts.paints, 1);
        EXPECT_EQ(counts.notices, 1);
        // A failed EXPECT does not end the test, so reading the first notice of an empty spy has
        // to be prevented here.
        if (counts.notices > 0) {
            EXPECT_EQ(shown.notices->at(0).at(0).toString(), QString());
        }
    }
}

// These settings govern input and leave the picture as it is, so the host is told but nothing is
// measured or drawn.
TEST(ChangePropagation, InputSettingsOnlyNotifyTheHost)
{
    const std::pair<const char *, std::function<void(ctxBrenlow &)>> changes[] = {
        {"ScrollItemsCount", [](ctxBrenlow &bar) { bar.setScrollItemsCount(7); }},
        {"OleDragMode", [](ctxBrenlow &bar) { bar.setOleDragMode(ucsOleDragAutomatic); }},
        {"OleDropMode", [](ctxBrenlow &bar) { bar.setOleDropMode(ucsOleDropManual); }},
    };
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        ShownBar shown;
        const Counts counts = shown.after(change);
        EXPECT_EQ(counts.measures, 0);
        EXPECT_EQ(counts.paints, 0);
        EXPECT_EQ(counts.notices, 1);
    }
}

// Five refresh requests without event handling in between must merge into one paint, without
// measuring and without a notice. Reading formats, even rendering one, must request nothing.
TEST(ChangePropagation, RefreshesBeforeThePaintMakeOnePaintAndReadingChangesNothing)
{
    ShownBar shown;
    Counts counts = shown.after([](ctxBrenlow &bar) {
        for (int i = 0; i < 5; ++i)
            bar.RefreshControl();
    });
    EXPECT_EQ(counts.paints, 1);
    EXPECT_EQ(counts.measures, 0);
    EXPECT_EQ(counts.notices, 0);

    // after() returns running totals, so the paint from the first part is cleared; measures and
    // notices are still zero.
    shown.bar.paints = 0;
    counts = shown.after([](ctxBrenlow &bar) {
        for (int i = 0; i < 5; ++i) {
            bar.FormatControl();
            bar.FormatControl()->ParentFont();
            bar.FormatGroup()->Render();
        }
    });
    EXPECT_EQ(counts.measures, 0);
    EXPECT_EQ(counts.paints, 0);
    EXPECT_EQ(counts.notices, 0);

    // An exposure shows the kept image without rendering it again.
    shown.bar.repaint();
    EXPECT_EQ(shown.bar.paints, 0);
}

// The control copies the values into its own font object. Holders of that object see the new
// values, while later changes to the caller's font stay outside.
TEST(ObjectProperties, FontSetKeepsTheControlsObjectAndNoLinkToTheCallers)
{
    ctxBrenlow bar;
    const OleFontPtr own = bar.Font();
    const OleFontPtr given = OleFont::create();
    given->setName(QStringLiteral("DejaVu Serif"));
    given->setSize(12);
    given->setBold(true);
    given->setItalic(true);
    QSignalSpy notices(&bar, &ctxBrenlow::PropertyChanged);
    // Watches the control's font, not the given one, to count the attribute reports that setFont
    // causes.
    QSignalSpy attributes(own.get(), &OleFont::fontChanged);

    bar.setFont(given);
    EXPECT_EQ(bar.Font(), own);
    EXPECT_TRUE(own->isEqual(*given));
    // One change routine for every attribute change the font reports.
    EXPECT_GT(attributes.count(), 0);
    // setFont may therefore raise several notices: name, size, bold and italic all differ here,
    // and each report from the font yields one.
    EXPECT_EQ(notices.count(), attributes.count());
    // The control format's inherited font is the changed control font object.
    EXPECT_EQ(bar.FormatControl()->ParentFont(), own);
    EXPECT_EQ(bar.FormatGroup()->Font()->name(), "DejaVu Serif");

    // The bar must keep size 12 and the earlier name; were the caller's object linked, it would
    // now read 30.
    given->setSize(30);
    given->setName(QStringLiteral("Other"));
    EXPECT_EQ(own->size(), 12.0);
    EXPECT_EQ(own->name(), "DejaVu Serif");
}

// Setting a format fills the existing object instead of replacing it, so pointers held by callers
// and by child formats stay valid.
TEST(ObjectProperties, FormatSetCopiesValuesIntoTheLiveFormat)
{
    ctxBrenlow bar;
    ctxBrenlow other;
    const cFormatDefPtr live = bar.FormatGroup();
    const cFormatDefPtr hoverParent = bar.FormatGroupHover()->ParentFmt();
    other.FormatGroup()->setForeColor(0x123456);
    other.FormatGroup()->setPadding(9);

    bar.setFormatGroup(other.FormatGroup());
    EXPECT_EQ(bar.FormatGroup(), live);
    EXPECT_EQ(live->ForeColor(), 0x123456u);
    EXPECT_EQ(live->Padding(), 9);
    EXPECT_EQ(live->Name(), "Group");
    // The parent is not copied: the group must go on inheriting from its own control, not from the
    // one the values came from.
    EXPECT_EQ(live->ParentFmt(), bar.FormatControl());
    EXPECT_EQ(bar.FormatGroupHover()->ParentFmt(), hoverParent);

    // Changing the source afterwards must leave the copied value alone.
    other.FormatGroup()->setForeColor(0x654321);
    EXPECT_EQ(live->ForeColor(), 0x123456u);

    // Setting none copies the default, which is the live format itself: values stay.
    bar.setFormatGroup(nullptr);
    EXPECT_EQ(bar.FormatGroup(), live);
    EXPECT_EQ(live->ForeColor(), 0x123456u);
}

// The collection object stays and its content is replaced: "Old" disappears, so the count is 3 and
// not 4, and the groups are new objects with copied captions.
TEST(ObjectProperties, GroupsSetRebuildsTheOwnCollection)
{
    ctxBrenlow bar;
    const cButtonsPtr own = bar.Groups();
    own->Add(QStringLiteral("Old"));
    ctxBrenlow other;
    for (const char *caption : {"One", "Two", "Three"})
        other.Groups()->Add(QString::fromLatin1(caption));

    bar.setGroups(other.Groups());
    EXPECT_EQ(bar.Groups(), own);
    ASSERT_EQ(own->Count(), 3);
    EXPECT_EQ(own->Item(1)->Caption(), "One");
    EXPECT_NE(own->Item(1), other.Groups()->Item(1));
    // After a rebuild the first of the new groups is the open one.
    EXPECT_EQ(bar.SelectedGroup(), own->Item(1));
    other.Groups()->Item(1)->setCaption(QStringLiteral("Changed"));
    EXPECT_EQ(own->Item(1)->Caption(), "One");
}

// Neither property has a value for none, so both setters must raise an error before touching
// anything. The spy is created after the "Kept" group was added, so that addition is not counted.
TEST(ObjectProperties, NoneForFontOrGroupsFailsAndKeepsThem)
{
    ctxBrenlow bar;
    bar.Groups()->Add(QStringLiteral("Kept"));
    QSignalSpy notices(&bar, &ctxBrenlow::PropertyChanged);
    for (const auto &call : std::vector<std::function<void()>>{[&] { bar.setFont(nullptr); },
                                                                [&] { bar.setGroups(nullptr); }}) {
        try {
            call();
            // Reached when the call returns normally, which counts as a failure.
            ADD_FAILURE() << "nothing raised";
        } catch (const ComponentError &error) {
            EXPECT_EQ(error.number(), ComponentError::AlreadyReported);
        }
    }
    EXPECT_EQ(bar.Font()->name(), "Tahoma");
    EXPECT_EQ(bar.Groups()->Count(), 1);
    EXPECT_EQ(notices.count(), 0);
}

TEST(ValueProperties, RangesAndDropModes)
{
    ctxBrenlow bar;
    // Pairs of the value given and the value read back. Outside 1 to 100 the setting falls back to
    // 5 and is not clamped, so 101 reads 5, not 100; both limits are accepted.
    const std::pair<qint32, qint32> steps[] = {{0, 5}, {-1, 5}, {101, 5}, {1, 1}, {100, 100}};
    for (const auto &[given, read] : steps) {
        bar.setAnimationSteps(given);
        EXPECT_EQ(bar.AnimationSteps(), read) << given;
    }
    // The same range with a fallback of 2.
    const std::pair<qint32, qint32> counts[] = {{0, 2}, {101, 2}, {-7, 2}, {1, 1}, {100, 100}};
    for (const auto &[given, read] : counts) {
        bar.setScrollItemsCount(given);
        EXPECT_EQ(bar.ScrollItemsCount(), read) << given;
    }
    bar.setMaskColor(0x80000005u);
    EXPECT_EQ(bar.MaskColor(), 0x80000005u);
    // The drag mode is not checked against its enumeration: 7 is stored and read back.
    bar.setOleDragMode(UcsOleDragModeEnum(7));
    EXPECT_EQ(bar.OleDragMode(), 7);

    // 1 takes drops, every other 16-bit value refuses them; the value reads back.
    const std::tuple<qint32, bool> drops[] = {{1, true}, {0, false}, {2, false}, {-32768, false}, {32767, false}};
    for (const auto &[mode, accepts] : drops) {
        bar.setOleDropMode(mode);
        EXPECT_EQ(bar.OleDropMode(), mode);
        EXPECT_EQ(bar.acceptDrops(), accepts) << mode;
    }
    // A known good mode, so that the rejected values below can be seen to leave it in place.
    bar.setOleDropMode(1);
    QList<long> reported;
    // The handler is set on the class, not on this control, and captures a local list by
    // reference, so it has to be removed before the test ends.
    ErrorObject::setHandler([&](const ErrorReport &report) { reported << report.number; });
    // The first values beyond the 16-bit range on either side.
    for (qint32 outside : {32768, -32769}) {
        try {
            bar.setOleDropMode(outside);
            ADD_FAILURE() << "nothing raised";
        } catch (const ComponentError &error) {
            EXPECT_EQ(error.number(), ComponentError::AlreadyReported);
        }
        EXPECT_EQ(bar.OleDropMode(), 1);
        EXPECT_TRUE(bar.acceptDrops());
    }
    ErrorObject::setHandler({});
    // Reported once each, as an overflow.
    EXPECT_EQ(reported, (QList<long>{ComponentError::Overflow, ComponentError::Overflow}));
}

} // namespace
