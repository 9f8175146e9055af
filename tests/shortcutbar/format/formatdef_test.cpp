/*
 * Tests a format on its own and as a link in a chain of parents. Its setters fall into two groups:
 * some clamp and raise Changed when the stored value differs, others store anything and raise it
 * each time. Changes in the owned gradient and font definition are passed on as the format's own.
 * A format's font is found by walking up to the topmost parent, which asks its holder or uses its
 * stored font, and then laying each level's font definition over the result. The chain must not
 * contain a cycle, so a parent that would close one is refused.
 */
#include "shortcutbar/format/cformatdef.h"

#include "tests/shortcutbar/format/reportedfixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

OleFontPtr plainFont(const QString &name, double size)
{
    auto result = OleFont::create();
    result->setName(name);
    result->setSize(size);
    return result;
}

TEST(FormatDef, ANewFormatLeavesEveryValueUndefined)
{
    cFormatDef format;
    EXPECT_EQ(format.ForeColor(), cFormatDef::UndefinedColor);
    EXPECT_EQ(format.BorderColor(), cFormatDef::UndefinedColor);
    EXPECT_EQ(format.Border(), ucsFbd_Undefined);
    EXPECT_EQ(format.HorAlignment(), ucsFha_Undefined);
    EXPECT_EQ(format.VertAlignment(), ucsFva_Undefined);
    EXPECT_EQ(format.BorderSunken(), ucsTri_Undefined);
    EXPECT_EQ(format.OffsetX(), cFormatDef::UndefinedLong);
    EXPECT_EQ(format.OffsetY(), cFormatDef::UndefinedLong);
    EXPECT_EQ(format.Padding(), cFormatDef::UndefinedLong);
    EXPECT_FALSE(format.Visible());
    EXPECT_EQ(format.Name(), "");
    EXPECT_EQ(format.ParentFmt(), nullptr);
    EXPECT_EQ(format.FontDef().Description(), "");
    EXPECT_EQ(format.BackGradient().GradientType(), ucsGrdSolid);
    EXPECT_EQ(format.BackGradient().Color(), 0x8000000Fu);
    EXPECT_EQ(format.BackGradient().SecondColor(), 0x8000000Fu);
    // Both calls must return the same object, because callers keep references to the owned
    // gradient and connect to its signal.
    EXPECT_EQ(&format.BackGradient(), &format.BackGradient());
}

TEST(FormatDef, ClampedSettersLimitTheValueAndRaiseChangedOnlyWhenItChanges)
{
    struct Case
    {
        const char *what;
        void (cFormatDef::*set)(qint32);
        qint32 (cFormatDef::*get)() const;
        qint32 given, stored;
        bool changed;
    };
    // The rows run in order on one format, so a row's changed flag depends on the value the row
    // before it left. Offsets are limited to -128 to 128 and padding to 0 to 128, except that
    // UndefinedLong passes through unclamped.
    const QList<Case> cases = {
        {"OffsetX above", &cFormatDef::setOffsetX, &cFormatDef::OffsetX, 500, 128, true},
        {"OffsetX below", &cFormatDef::setOffsetX, &cFormatDef::OffsetX, -500, -128, true},
        {"OffsetX clamped to the same", &cFormatDef::setOffsetX, &cFormatDef::OffsetX, -129, -128, false},
        {"OffsetX undefined again", &cFormatDef::setOffsetX, &cFormatDef::OffsetX, cFormatDef::UndefinedLong, cFormatDef::UndefinedLong, true},
        {"OffsetY in range", &cFormatDef::setOffsetY, &cFormatDef::OffsetY, 128, 128, true},
        {"Padding below", &cFormatDef::setPadding, &cFormatDef::Padding, -5, 0, true},
        {"Padding above", &cFormatDef::setPadding, &cFormatDef::Padding, 129, 128, true},
        {"Padding same", &cFormatDef::setPadding, &cFormatDef::Padding, 128, 128, false},
    };
    cFormatDef format;
    QSignalSpy spy(&format, &cFormatDef::Changed);
    for (const auto &c : cases) {
        // Clearing first makes the count belong to this row alone.
        spy.clear();
        (format.*c.set)(c.given);
        EXPECT_EQ((format.*c.get)(), c.stored) << c.what;
        EXPECT_EQ(spy.count(), c.changed ? 1 : 0) << c.what;
    }
}

TEST(FormatDef, EnumeratedSettersClampToTheirRanges)
{
    cFormatDef format;
    QSignalSpy spy(&format, &cFormatDef::Changed);
    // The comparison uses the clamped value: 7 is stored as ucsFhaRight, so assigning ucsFhaRight
    // next is no change.
    format.setHorAlignment(UcsFormatHorAlignmentStyle(7));
    EXPECT_EQ(format.HorAlignment(), ucsFhaRight);
    format.setHorAlignment(ucsFhaRight);
    EXPECT_EQ(spy.count(), 1) << "the same alignment again raises nothing";
    format.setVertAlignment(UcsFormatVertAlignmentStyle(-9));
    EXPECT_EQ(format.VertAlignment(), ucsFva_Undefined);
    EXPECT_EQ(spy.count(), 1) << "clamped to the undefined value it had";
    format.setBorder(UcsFormatBorderStyle(9));
    EXPECT_EQ(format.Border(), ucsFbdDouble3D);
    format.setBorder(UcsFormatBorderStyle(-3));
    EXPECT_EQ(format.Border(), ucsFbd_Undefined);
    // The border's two changes, to double and back to undefined, add to the one from the
    // alignment.
    EXPECT_EQ(spy.count(), 3);
}

TEST(FormatDef, PlainSettersStoreAnyValueAndAlwaysRaiseChanged)
{
    cFormatDef format;
    QSignalSpy spy(&format, &cFormatDef::Changed);
    // The colour, the visibility and the null parent already have these values, yet each
    // assignment still counts towards the six.
    format.setForeColor(cFormatDef::UndefinedColor);
    format.setBorderColor(0x00123456);
    format.setBorderSunken(UcsTriState(42));
    format.setName("Item");
    format.setVisible(false);
    format.setParentFmt(nullptr);
    EXPECT_EQ(spy.count(), 6);
    // The state is stored without clamping, so 42 comes back unchanged.
    EXPECT_EQ(format.BorderSunken(), UcsTriState(42));
    format.setParentFont(plainFont("Arial", 9));
    EXPECT_EQ(spy.count(), 6) << "the parent font raises nothing";
}

TEST(FormatDef, ChangesOfTheOwnedDefinitionsAreTheFormatsChanges)
{
    cFormatDef format;
    // Gives setFont something to compare with. Without a parent font the size would be recorded as
    // well as the name.
    format.setParentFont(plainFont("Tahoma", 8));
    QSignalSpy spy(&format, &cFormatDef::Changed);
    format.BackGradient().setColor(0xFF);
    format.FontDef().setItalic(ucsTriTrue);
    EXPECT_EQ(spy.count(), 2);
    format.setFont(plainFont("Arial", 8));
    // The two changes above plus six written values make 8. That includes writing italic back to
    // undefined, which is why the description names Arial alone.
    EXPECT_EQ(spy.count(), 8) << "one for each value the font definition writes";
    EXPECT_EQ(format.FontDef().Description(), "Arial");
}

TEST(FormatDef, GradientAssignmentsRaiseChangedEvenOfTheSameValue)
{
    cFormatDef format;
    cGradientDef &gradient = format.BackGradient();
    QSignalSpy spy(&gradient, &cGradientDef::Changed);
    gradient.setGradientType(ucsGrdSolid);
    gradient.setColor(cGradientDef::DefaultColor);
    gradient.setSecondColor(cGradientDef::DefaultColor);
    EXPECT_EQ(spy.count(), 3);
    format.setContents(format.Contents());
    EXPECT_EQ(spy.count(), 6) << "a load assigns type, colour and second colour";
    // References and signal connections made before a load stay valid, since the load assigns to
    // the existing gradient.
    EXPECT_EQ(&format.BackGradient(), &gradient) << "a load keeps the owned gradient";
}

TEST(FormatDef, BorderSizeComesFromTheFormatsOwnBorder)
{
    const std::pair<UcsFormatBorderStyle, qint32> cases[] = {
        {ucsFbd_Undefined, 0}, {ucsFbdNone, 0}, {ucsFbdFixed, 1}, {ucsFbdSingle3D, 1}, {ucsFbdDouble3D, 2}};
    for (const auto &[border, size] : cases) {
        cFormatDef format;
        format.setBorder(border);
        EXPECT_EQ(format.BorderSize(), size) << border;
    }
    auto parent = std::make_shared<cFormatDef>();
    parent->setBorder(ucsFbdDouble3D);
    // Rendering the child reads its font through this parent, and fails when the chain has none.
    parent->setParentFont(plainFont("Tahoma", 8));
    cFormatDef child;
    child.setParentFmt(parent);
    EXPECT_EQ(child.BorderSize(), 0);
    // The child's own border is undefined and gives 0, while the rendered format has taken over
    // the parent's double border.
    EXPECT_EQ(child.Render()->BorderSize(), 2);
}

TEST(FormatDef, FullNameJoinsTheChain)
{
    auto top = std::make_shared<cFormatDef>();
    // Each level adds an underscore and its name, so an unnamed format still contributes the bare
    // underscore.
    EXPECT_EQ(top->FullName(), "_");
    top->setName("Control");
    auto group = std::make_shared<cFormatDef>();
    group->setName("Group");
    group->setParentFmt(top);
    cFormatDef item;
    item.setName("Hover");
    item.setParentFmt(group);
    EXPECT_EQ(top->FullName(), "_Control");
    EXPECT_EQ(item.FullName(), "_Control_Group_Hover");
}

TEST(FormatDef, TheFontFollowsTheChainAndOnlyTheTopAsksTheHolder)
{
    const auto holderFont = plainFont("Verdana", 10);
    auto top = std::make_shared<cFormatDef>();
    auto child = std::make_shared<cFormatDef>();
    child->setParentFmt(top);
    int topAsked = 0;
    int childAsked = 0;
    // The holder answers by writing to the reference it is handed, so the connection has to be
    // direct: the asking format reads the font as soon as the signal returns.
    QObject::connect(top.get(), &cFormatDef::ControlFont, [&](OleFontPtr &oFont) {
        ++topAsked;
        oFont = holderFont;
    });
    QObject::connect(child.get(), &cFormatDef::ControlFont, [&](OleFontPtr &) { ++childAsked; });
    // A name and size unlike the holder's show which of the two fonts was used.
    top->setParentFont(plainFont("Stored", 20));
    top->FontDef().setBold(ucsTriTrue);
    child->FontDef().setSize(12);

    EXPECT_EQ(top->ParentFont(), holderFont) << "the holder's answer before the stored font";
    // Verdana 10 from the holder gets bold from the top and size 12 from the child.
    const auto childFont = child->Font();
    EXPECT_EQ(childFont->name(), "Verdana");
    EXPECT_EQ(childFont->size(), 12.0);
    EXPECT_TRUE(childFont->bold());
    // Asked once by ParentFont and once by the child's Font, so the answer is not kept between
    // calls.
    EXPECT_EQ(topAsked, 2);
    EXPECT_EQ(childAsked, 0);
    EXPECT_FALSE(holderFont->bold()) << "the holder's font is never written";

    // The null receiver and method act as wildcards and remove whatever is connected to this
    // signal, lambda included.
    QObject::disconnect(top.get(), &cFormatDef::ControlFont, nullptr, nullptr);
    EXPECT_EQ(child->Font()->name(), "Stored") << "without an answer, the stored font";
}

TEST(FormatDef, AssigningAFontKeepsOnlyItsDifferenceFromTheParentFont)
{
    auto top = std::make_shared<cFormatDef>();
    top->setParentFont(plainFont("Tahoma", 8));
    cFormatDef child;
    child.setParentFmt(top);
    auto given = plainFont("Tahoma", 9);
    given->setUnderline(true);
    child.setFont(given);
    // Compared with Tahoma 8, the name is equal and drops out, leaving the size and the underline.
    EXPECT_EQ(child.FontDef().Description(), "9pt, Underlined");
    top->setParentFont(plainFont("Arial", 8));
    // Because the name was not recorded, it is looked up again through the chain after the parent
    // font changes.
    EXPECT_EQ(child.Font()->name(), "Arial") << "the font follows a later parent font";
}

using FormatDefFailureTest = ReportedFixture;

TEST_F(FormatDefFailureTest, AFontWithNothingToApplyToIsReported)
{
    auto top = std::make_shared<cFormatDef>();
    cFormatDef child;
    child.setParentFmt(top);
    // Neither level has a font, so the copy at the start of applying a definition is what fails,
    // and it is reported under that routine's name.
    expectReported(91, "CopyFont", [&] { child.Font(); });
    expectReported(91, "CopyFont", [&] { child.Render(); });
    // The top's own border is undefined, so the single border here is what rendering falls back
    // to.
    EXPECT_EQ(top->Render()->Border(), ucsFbdSingle3D) << "the top renders without reading its font";
}

TEST_F(FormatDefFailureTest, AParentThatWouldCloseACycleIsRefused)
{
    auto top = std::make_shared<cFormatDef>();
    auto middle = std::make_shared<cFormatDef>();
    auto leaf = std::make_shared<cFormatDef>();
    middle->setParentFmt(top);
    leaf->setParentFmt(middle);
    top->setName("Top");
    QSignalSpy spy(top.get(), &cFormatDef::Changed);

    // With leaf as its parent, top would lead to leaf, middle and back to top, and a walk such as
    // FullName's would not end. The second case is the shortest cycle, a format that is its own
    // parent.
    expectReported(5, "ParentFmt", [&] { top->setParentFmt(leaf); });
    expectReported(5, "ParentFmt", [&] { top->setParentFmt(top); });
    EXPECT_EQ(top->ParentFmt(), nullptr);
    EXPECT_EQ(spy.count(), 0);
    // The chain still ends at top. Middle and leaf have no names and add one underscore each.
    EXPECT_EQ(leaf->FullName(), "_Top__");

    // Leaf now skips middle. Top has no parent, so the walk from it does not come back to leaf.
    leaf->setParentFmt(top);
    EXPECT_EQ(leaf->ParentFmt(), top) << "a parent higher up the same chain is no cycle";
}

} // namespace
