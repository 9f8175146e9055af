/*
 * Follows the spanning choice and the extra header flags from configuration text through the
 * settings page to the ZipEngine and back into a saved section. The tests load hand-written
 * sections or call the setters, read the choice through the page's properties, and then save the
 * page or apply it with SetXZip. A Recorder counts the change marks, which loading under
 * RunState::OverrideChanged must not raise.
 */
#include "tests/program/settings/pagehost.h"

#include "platform/zip/zipengine.h"
#include "program/settings/spanningoptions.h"
#include "program/store/runstate.h"

#include <QCheckBox>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

// Joins all choices that are set, so two at once would show up as "SpanAlways,SpanNever" and none
// as an empty string.
QString choice(const SpanningOptions &page)
{
    QStringList selected;
    for (const char *member : {"SpanRemovable", "SpanAlways", "SpanNever"})
        if (page.property(member).toBool())
            selected << member;
    return selected.join(u',');
}

TEST(SpanningOptions, HandWrittenSectionLoadsAndSavesInItsOrder)
{
    Recorder recorder;
    PageHost host("frmMain");
    SpanningOptions &page = *host.spanning;
    EXPECT_EQ(choice(page), "SpanRemovable");
    // The keys stand in another order than the page writes them, and two of the extras are
    // missing.
    ConfigFile config("[SpanningOptions]\nExtraUnicode=1\nSpanNever=True\nExtraExtTimeStamp=1\nSpanAlways=False\n");
    RunState::OverrideChanged = true;
    page.LoadSettings(config.path());
    RunState::OverrideChanged = false;
    EXPECT_EQ(recorder.marks, 0);
    EXPECT_EQ(choice(page), "SpanNever");
    // The section comes out in the page's own order, with the two missing extras written as 0.
    EXPECT_EQ(savedByConfigParser([&](IniFile &d) { page.SaveSettings(d); }, "SpanningOptions",
                                  config.folder() + "/saved.zvb"),
              QStringList({"SpanRemovable=False", "SpanAlways=False", "SpanNever=True", "ExtraExtTimeStamp=1",
                           "ExtraFileTimes=0", "ExtraSecurityDsc=0", "ExtraUnicode=1"}));
    ZipEngine engine;
    // 6 is 2 + 4, the two flags that are off on the page. The result 9 is 1 + 8, so SetXZip has to
    // clear flags as well as set them.
    engine.setExtraHeaderFlags(6);
    page.SetXZip(engine);
    EXPECT_EQ(engine.SpanningMode(), 0);
    EXPECT_EQ(engine.ExtraHeaderFlags(), 9);
}

TEST(SpanningOptions, MissingSectionLeavesNoOptionAndMissingFileKeeps)
{
    SpanningOptions page;
    ConfigFile config;
    // A file that does not exist changes nothing, so the choice of a fresh page stays. The file
    // without the section, loaded next, clears it.
    page.LoadSettings(config.missing());
    EXPECT_EQ(choice(page), "SpanRemovable");

    config.write("[Other]\nA=1\n");
    page.LoadSettings(config.path());
    EXPECT_EQ(choice(page), "");
    ZipEngine engine;
    // Values as an earlier use would leave them; SetXZip must overwrite both even though no choice
    // is selected.
    engine.setSpanningMode(2);
    engine.setExtraHeaderFlags(15);
    page.SetXZip(engine);
    EXPECT_EQ(engine.SpanningMode(), 0);
    EXPECT_EQ(engine.ExtraHeaderFlags(), 0);
    // False means no objection: a page without any choice is accepted.
    EXPECT_FALSE(page.Validate(true, true));
    IniFile saved;
    page.SaveSettings(saved);
    for (const char *key : {"SpanRemovable", "SpanAlways", "SpanNever"})
        EXPECT_EQ(saved.value("SpanningOptions", key), "False");
    for (const char *key : {"ExtraExtTimeStamp", "ExtraFileTimes", "ExtraSecurityDsc", "ExtraUnicode"})
        EXPECT_EQ(saved.value("SpanningOptions", key), "0");
}

TEST(SpanningOptions, StoredSpanValuesAndTheirPrecedence)
{
    struct Case
    {
        const char *always, *never, *removable;
        const char *choice;
        int mode;
    };
    // The mode is 2 for SpanRemovable, 1 for SpanAlways and 0 for SpanNever or no choice.
    // SpanAlways gives way when one of the others is true too. 1e999 does not count as true, so in
    // the last case SpanAlways stays.
    const Case cases[] = {
        {"True", "", "True", "SpanRemovable", 2},
        {"True", "True", "", "SpanNever", 0},
        {"True", "", "", "SpanAlways", 1},
        {"1", "", "", "SpanAlways", 1},
        {"-1", "", "", "SpanAlways", 1},
        {"true", "", "", "SpanAlways", 1},
        {"0", "", "", "", 0},
        {"False", "", "0", "", 0},
        {"maybe", "yes", "", "", 0},      // neither truth value nor number: False
        {"True", "1e999", "", "SpanAlways", 0 + 1},
    };
    for (const Case &c : cases) {
        SpanningOptions page;
        // An unused choice is written as a key with an empty value, not left out, and has to load
        // as False.
        ConfigFile config(QStringLiteral("[SpanningOptions]\nSpanAlways=%1\nSpanNever=%2\nSpanRemovable=%3\n")
                              .arg(c.always, c.never, c.removable));
        page.LoadSettings(config.path());
        EXPECT_EQ(choice(page), c.choice) << c.always << "/" << c.never << "/" << c.removable;
        ZipEngine engine;
        page.SetXZip(engine);
        EXPECT_EQ(engine.SpanningMode(), c.mode) << c.always;
    }
}

TEST(SpanningOptions, LetsSelectClearAndMark)
{
    Recorder recorder;
    PageHost host("frmMain");
    SpanningOptions &page = *host.spanning;
    page.setSpanAlways(true);
    EXPECT_EQ(choice(page), "SpanAlways");
    EXPECT_EQ(recorder.marks, 1);
    page.setSpanRemovable(false); // not the selected one: nothing
    EXPECT_EQ(choice(page), "SpanAlways");
    page.setSpanAlways(false); // the selected one: none left, no mark
    EXPECT_EQ(choice(page), "");
    EXPECT_FALSE(page.SpanNever());
    EXPECT_EQ(recorder.marks, 1);
    page.setSpanNever(true);
    EXPECT_EQ(choice(page), "SpanNever");
    EXPECT_EQ(recorder.marks, 2);
    // The group is exclusive again after a clearing.
    page.findChild<QRadioButton *>("optAlways")->click();
    EXPECT_EQ(choice(page), "SpanAlways");

    // Each extra has a bit of its own, so all four together give 1 + 2 + 4 + 8 = 15.
    const struct
    {
        const char *member;
        int flag;
    } extras[] = {{"ExtraExtTimeStamp", 1}, {"ExtraFileTimes", 2}, {"ExtraSecurityDsc", 4}, {"ExtraUnicode", 8}};
    ZipEngine engine;
    const int before = recorder.marks;
    // Every round applies a fresh page with one extra to the same engine. The flags must equal
    // that bit alone, so the bit of the round before has to be gone.
    for (const auto &extra : extras) {
        SpanningOptions single;
        single.setProperty(extra.member, 1);
        single.SetXZip(engine);
        EXPECT_EQ(engine.ExtraHeaderFlags(), extra.flag) << extra.member;
        page.setProperty(extra.member, 1);
    }
    page.SetXZip(engine);
    EXPECT_EQ(engine.ExtraHeaderFlags(), 15);
    // Each box marks once, on the page and on each single page of its own.
    EXPECT_EQ(recorder.marks, before + 4 + 4);

    // Switching spanning off disables the group of the three choices; the extras stay usable.
    page.EnableSpanning(false);
    EXPECT_FALSE(page.findChild<QWidget *>("fraDiskSpanning")->isEnabled());
    EXPECT_TRUE(page.findChild<QWidget *>("chkExtraUnicode")->isEnabled());
}

} // namespace
