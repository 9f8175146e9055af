/*
 * Checks how a format renders into a complete one: its own values first, then those of its
 * parents, then built-in defaults. Most tests build a three-level chain, set values on some
 * levels, render and compare the result. Plain values, gradients and fonts are tested apart
 * because each follows its own rule of inheritance. The remaining tests cover a parent format
 * passed in by the caller and the independence of the result from its source.
 */
#include "shortcutbar/format/cformatdef.h"

#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Top, group and item of a chain, the top answering ControlFont with the holder's font.
struct Cascade
{
    cFormatDefPtr top = std::make_shared<cFormatDef>();
    cFormatDefPtr group = std::make_shared<cFormatDef>();
    cFormatDefPtr item = std::make_shared<cFormatDef>();
    OleFontPtr holderFont = OleFont::create();

    Cascade()
    {
        group->setParentFmt(top);
        item->setParentFmt(group);
        // Verdana at 10 differs from the built-in Tahoma at 8, so a test can tell which of the two
        // a rendered font started from.
        holderFont->setName("Verdana");
        holderFont->setSize(10);
        // The handler captures this and reads holderFont when the signal comes, so a Cascade must
        // stay at the address where it was built.
        QObject::connect(top.get(), &cFormatDef::ControlFont, [this](OleFontPtr &oFont) { oFont = holderFont; });
    }
    QList<cFormatDefPtr> levels() const { return {top, group, item}; }
};

// One row of the table: a property, what the three levels set, and what each should render.
// Storing the accessors as std::function lets properties of different enum, colour and integer
// types share one list.
struct Value
{
    const char *name;
    std::function<void(cFormatDef &, qint32)> set;
    // The result is widened to 64 bits so that a colour such as 0x80000012 stays positive and
    // compares equal to its literal.
    std::function<qint64(const cFormatDef &)> get;
    std::optional<qint32> top, group, item; // what each level defines
    qint64 renderedTop, renderedGroup, renderedItem;
};

template<typename Enum>
std::function<void(cFormatDef &, qint32)> setter(void (cFormatDef::*set)(Enum))
{
    // Enum is deduced from the member pointer, so the same helper also serves the colour and
    // integer setters; the cast turns the table's qint32 into whatever the setter takes.
    return [set](cFormatDef &format, qint32 value) { (format.*set)(Enum(value)); };
}

template<typename Result>
std::function<qint64(const cFormatDef &)> getter(Result (cFormatDef::*get)() const)
{
    return [get](const cFormatDef &format) { return qint64((format.*get)()); };
}

TEST(Render, ThreeLevelsDefineInheritOrFallBackToTheBuiltInDefaults)
{
    const QList<Value> values = {
        {"Border", setter(&cFormatDef::setBorder), getter(&cFormatDef::Border), {}, ucsFbdDouble3D, {},
         ucsFbdSingle3D, ucsFbdDouble3D, ucsFbdDouble3D},
        {"BorderColor", setter(&cFormatDef::setBorderColor), getter(&cFormatDef::BorderColor), 0xFF, {},
         0x00FF00, 0xFF, 0xFF, 0x00FF00},
        {"BorderSunken", setter(&cFormatDef::setBorderSunken), getter(&cFormatDef::BorderSunken), {}, {}, {},
         ucsTriFalse, ucsTriFalse, ucsTriFalse},
        {"ForeColor", setter(&cFormatDef::setForeColor), getter(&cFormatDef::ForeColor), {}, {}, 0x123, 0x80000012,
         0x80000012, 0x123},
        {"HorAlignment", setter(&cFormatDef::setHorAlignment), getter(&cFormatDef::HorAlignment), ucsFhaCenter,
         ucsFhaRight, {}, ucsFhaCenter, ucsFhaRight, ucsFhaRight},
        {"VertAlignment", setter(&cFormatDef::setVertAlignment), getter(&cFormatDef::VertAlignment), ucsFvaBottom,
         {}, ucsFvaTop, ucsFvaBottom, ucsFvaBottom, ucsFvaTop},
        {"OffsetX", setter(&cFormatDef::setOffsetX), getter(&cFormatDef::OffsetX), {}, -5, 7, 0, -5, 7},
        {"OffsetY", setter(&cFormatDef::setOffsetY), getter(&cFormatDef::OffsetY), 3, {}, {}, 3, 3, 3},
        {"Padding", setter(&cFormatDef::setPadding), getter(&cFormatDef::Padding), {}, {}, 4, 0, 0, 4},
    };
    Cascade cascade;
    // The whole table goes into one cascade before anything is rendered, so a property that leaked
    // into another would show up as well. Levels without a value are not touched and stay
    // undefined. OffsetX, for example, is unset, -5 and 7 from top to item and renders as 0, -5
    // and 7.
    for (const auto &value : values) {
        if (value.top)
            value.set(*cascade.top, *value.top);
        if (value.group)
            value.set(*cascade.group, *value.group);
        if (value.item)
            value.set(*cascade.item, *value.item);
    }
    const auto top = cascade.top->Render();
    const auto group = cascade.group->Render();
    const auto item = cascade.item->Render();
    for (const auto &value : values) {
        EXPECT_EQ(value.get(*top), value.renderedTop) << value.name;
        EXPECT_EQ(value.get(*group), value.renderedGroup) << value.name;
        EXPECT_EQ(value.get(*item), value.renderedItem) << value.name;
    }
    // Rendering each level over its parent's rendered format, as the holder does,
    // gives the same.
    EXPECT_EQ(cascade.group->Render(top)->Contents(), group->Contents());
    // The group passed here is already rendered, so its gaps are filled and the item needs nothing
    // from further up the chain.
    EXPECT_EQ(cascade.item->Render(group)->Contents(), item->Contents());
}

TEST(Render, ANewFormatRendersTheBuiltInFormat)
{
    cFormatDef format;
    // Name and visibility are set only to show that they are not carried over: the rendered format
    // has an empty name, no parent and is not visible.
    format.setName("Control");
    format.setVisible(true);
    const auto rendered = format.Render();
    EXPECT_EQ(rendered->Border(), ucsFbdSingle3D);
    EXPECT_EQ(rendered->BorderColor(), 0x80000010u);
    EXPECT_EQ(rendered->BorderSunken(), ucsTriFalse);
    EXPECT_EQ(rendered->ForeColor(), 0x80000012u);
    EXPECT_EQ(rendered->HorAlignment(), ucsFhaLeft);
    EXPECT_EQ(rendered->VertAlignment(), ucsFvaTop);
    EXPECT_EQ(rendered->OffsetX(), 0);
    EXPECT_EQ(rendered->OffsetY(), 0);
    EXPECT_EQ(rendered->Padding(), 0);
    EXPECT_EQ(rendered->BackGradient().GradientType(), ucsGrdSolid);
    EXPECT_EQ(rendered->BackGradient().Color(), 0x8000000Fu);
    EXPECT_EQ(rendered->Name(), "");
    EXPECT_EQ(rendered->ParentFmt(), nullptr);
    EXPECT_FALSE(rendered->Visible());
    const auto font = rendered->Font();
    EXPECT_EQ(font->name(), "Tahoma");
    EXPECT_EQ(font->size(), 8.0);
    EXPECT_EQ(rendered->FontDef().Description(), "") << "the rendered font is the parent font itself";
}

// The type alone decides: an undefined gradient is replaced as a whole, its colours included, and
// a defined one is kept as a whole. Unlike the plain values, a gradient undefined up to the top
// gets no built-in default.
TEST(Render, GradientsAreOwnUnlessTheirTypeIsUndefined)
{
    struct Gradient
    {
        UcsGradientType type;
        OleColor color, second;
        // Compares the type and both colours, so a mix of one level's type with another's colours
        // fails.
        bool operator==(const Gradient &) const = default;
    };
    auto set = [](cFormatDef &format, const Gradient &g) {
        format.BackGradient().setGradientType(g.type);
        format.BackGradient().setColor(g.color);
        format.BackGradient().setSecondColor(g.second);
    };
    auto of = [](cFormatDef &format) {
        const auto &g = format.BackGradient();
        // Copies the values out, because the format from Render() is a temporary that is gone once
        // the calling statement ends.
        return Gradient{g.GradientType(), g.Color(), g.SecondColor()};
    };
    const Gradient horizontal{ucsGrdHorizontal, 0xFF, 0xFF0000};
    // Its colours are distinct on purpose: 0x11 or 0x22 in a level that should inherit a defined
    // gradient would mean its own colours were kept.
    const Gradient undefined{ucsGrd_Undefined, 0x11, 0x22};
    const Gradient vertical{ucsGrdVertical, 0x00FF00, 0x80000014};
    const Gradient blend{ucsGrdBlend, 0x33, 0x44};
    struct Case
    {
        const char *what;
        Gradient top, group, item;
        Gradient renderedTop, renderedGroup, renderedItem;
    };
    const QList<Case> cases = {
        {"undefined group inherits", horizontal, undefined, vertical, horizontal, horizontal, vertical},
        {"two undefined levels inherit from the top", blend, undefined, undefined, blend, blend, blend},
        {"an undefined top stays undefined", undefined, undefined, vertical, undefined, undefined, vertical},
        {"every level its own", horizontal, blend, vertical, horizontal, blend, vertical},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Cascade cascade;
        set(*cascade.top, c.top);
        set(*cascade.group, c.group);
        set(*cascade.item, c.item);
        EXPECT_EQ(of(*cascade.top->Render()), c.renderedTop);
        EXPECT_EQ(of(*cascade.group->Render()), c.renderedGroup);
        EXPECT_EQ(of(*cascade.item->Render()), c.renderedItem);
    }
}

TEST(Render, FontsComeFromTheFormatsOwnChain)
{
    Cascade cascade;
    // Each level sets a different attribute, so the item's font is put together from the whole
    // chain: Verdana 10 from the holder, bold from the top, size 12 from the group and the name
    // Arial from the item. The top's own rendering shows neither the holder's font nor its bold
    // setting.
    cascade.top->FontDef().setBold(ucsTriTrue);
    cascade.group->FontDef().setSize(12);
    cascade.item->FontDef().setName("Arial");
    struct Case
    {
        cFormatDefPtr format;
        QString name;
        double size;
        bool bold;
    };
    const QList<Case> cases = {
        {cascade.top, "Tahoma", 8, false}, // the top renders in the built-in font
        {cascade.group, "Verdana", 12, true},
        {cascade.item, "Arial", 12, true},
    };
    for (const auto &c : cases) {
        const auto font = c.format->Render()->Font();
        EXPECT_EQ(font->name(), c.name);
        EXPECT_EQ(font->size(), c.size);
        EXPECT_EQ(font->bold(), c.bold);
    }
}

TEST(Render, AGivenFormatReplacesTheParentsValuesButNotItsFont)
{
    Cascade cascade;
    cascade.group->setPadding(9);
    cascade.group->BackGradient().setGradientType(ucsGrdBlend);
    cascade.group->FontDef().setItalic(ucsTriTrue);
    // A new format has a gradient type of its own, so the item has to give it up before it can
    // take one from elsewhere.
    cascade.item->BackGradient().setGradientType(ucsGrd_Undefined);
    cascade.item->setOffsetX(2);

    cFormatDef other;
    // These values compete with both levels: padding 20 must win over the group's 9, while offset
    // -20 must lose to the item's own 2. The font still comes from the real parents, hence Verdana
    // in italics.
    other.setPadding(20);
    other.setOffsetX(-20);
    other.BackGradient().setGradientType(ucsGrdTransparent);
    const auto rendered = cascade.item->Render(other.Render());
    EXPECT_EQ(rendered->Padding(), 20);
    EXPECT_EQ(rendered->OffsetX(), 2);
    EXPECT_EQ(rendered->BackGradient().GradientType(), ucsGrdTransparent);
    EXPECT_EQ(rendered->Font()->name(), "Verdana");
    EXPECT_TRUE(rendered->Font()->italic());

    // A value the given format leaves undefined stays undefined.
    EXPECT_EQ(cascade.item->Render(std::make_shared<cFormatDef>())->Padding(), cFormatDef::UndefinedLong);
}

TEST(Render, TheRenderedFormatIsIndependentOfItsSource)
{
    Cascade cascade;
    cascade.item->BackGradient().setColor(0xFF);
    const auto rendered = cascade.item->Render();
    // The spy starts after rendering, so it counts only what the edits to the rendered format
    // would send back to the item.
    QSignalSpy spy(cascade.item.get(), &cFormatDef::Changed);
    rendered->BackGradient().setColor(0x00FF00);
    rendered->setPadding(50);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(cascade.item->BackGradient().Color(), 0xFFu);
    // Renaming the holder's font afterwards must not reach the rendered font, which therefore
    // cannot be the same live object.
    cascade.holderFont->setName("Times");
    EXPECT_EQ(rendered->Font()->name(), "Verdana");
}

} // namespace
