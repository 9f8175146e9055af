/*
 * Checks what the option pages have in common, using the File, Filter and Spanning pages alone or
 * inside a host window. Layout tests resize a page and compare its controls with their places
 * before the first show. Validation tests make rules fail and follow the result through colours,
 * messages, the host's recorded calls and the focus; a Recorder answers the message boxes, so it
 * has to exist before Validate runs. The last test covers the tip tags and the setup flag each
 * page keeps for itself.
 */
#include "tests/program/settings/pagehost.h"

#include "program/settings/fileoptions.h"
#include "program/settings/filteroptions.h"
#include "program/settings/spanningoptions.h"
#include "program/ui/backcolour.h"
#include "program/ui/infotips.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QResizeEvent>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A missing control fails the test under its name and yields an empty rectangle, so no null
// pointer is followed here.
QRect geometryOf(const QWidget &page, const char *name)
{
    auto *control = page.findChild<QWidget *>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control ? control->geometry() : QRect();
}

// Each case gets a fresh page and names one control together with the sides that keep their size;
// a side that is not kept scales with the page.
TEST(OptionPageShell, LaysOutInProportionKeepingWhatEachKindKeeps)
{
    struct Case
    {
        std::function<QWidget *()> make;
        const char *control;
        bool keepsWidth, keepsHeight;
    };
    const Case cases[] = {
        {[] { return new FileOptions; }, "fraInclude", false, false},
        {[] { return new FileOptions; }, "FraExcludeFolders", false, false},
        {[] { return new FileOptions; }, "chkIncludeList", true, true},
        {[] { return new FileOptions; }, "cmdAddExclude", true, true},
        {[] { return new FileOptions; }, "txtFolderToInclude", false, true},
        {[] { return new FileOptions; }, "lstExcludeList", false, true},
        {[] { return new FileOptions; }, "Image1", false, false},
        {[] { return new FilterOptions; }, "txMinDateToProcess", false, true},
        {[] { return new FilterOptions; }, "cboChangedLast", false, true},
        {[] { return new FilterOptions; }, "updownChangedLast", false, true},
        {[] { return new FilterOptions; }, "lstRequiredAttributes", false, false},
        {[] { return new FilterOptions; }, "optDates_1", false, false},
        {[] { return new SpanningOptions; }, "optNever", false, false},
        {[] { return new SpanningOptions; }, "chkExtraUnicode", false, false},
        {[] { return new SpanningOptions; }, "Label9_3", false, false},
    };
    for (const Case &c : cases) {
        std::unique_ptr<QWidget> page(c.make());
        // Read before the page is shown, as the size and places to which all later ones are
        // compared.
        const QSize design = page->size();
        const QRect before = geometryOf(*page, c.control);
        page->show();
        // The first layout moved nothing; a second at the same size neither.
        EXPECT_EQ(geometryOf(*page, c.control), before) << c.control;
        // Sent by hand, because resizing a widget to the size it already has produces no event.
        QResizeEvent same(design, design);
        QApplication::sendEvent(page.get(), &same);
        EXPECT_EQ(geometryOf(*page, c.control), before) << c.control;

        // Smaller or larger, the places follow the page in proportion (a caption never
        // gets narrower than its text).
        page->resize(design / 2);
        const QRect halved = geometryOf(*page, c.control);
        const QWidget *control = page->findChild<QWidget *>(QLatin1String(c.control));
        // Labels, check boxes and radio buttons have a least width. For example, a caption 100
        // wide whose text needs 70 is expected to be 70 wide at half size, not 50.
        const bool caption = qobject_cast<const QLabel *>(control) || qobject_cast<const QCheckBox *>(control) ||
                             qobject_cast<const QRadioButton *>(control);
        const double width = c.keepsWidth ? before.width() : before.width() / 2.0;
        EXPECT_NEAR(halved.x(), before.x() / 2.0, 1) << c.control;
        EXPECT_NEAR(halved.y(), before.y() / 2.0, 1) << c.control;
        EXPECT_NEAR(halved.width(), caption ? qMax(width, double(control->sizeHint().width())) : width, 1) << c.control;
        EXPECT_NEAR(halved.height(), c.keepsHeight ? before.height() : before.height() / 2.0, 1) << c.control;
        // Goes straight from half to double size, yet is compared with the first places: scaling
        // has to start from the design, not from the current layout. The tolerance of 1 allows for
        // rounding to whole pixels.
        page->resize(design * 2);
        const QRect doubled = geometryOf(*page, c.control);
        EXPECT_NEAR(doubled.x(), before.x() * 2.0, 1) << c.control;
        EXPECT_NEAR(doubled.y(), before.y() * 2.0, 1) << c.control;
        EXPECT_NEAR(doubled.width(), c.keepsWidth ? before.width() : before.width() * 2.0, 1) << c.control;
        EXPECT_NEAR(doubled.height(), c.keepsHeight ? before.height() : before.height() * 2.0, 1) << c.control;

        // Odd sizes on the way do not make the design places drift.
        for (const QSize &odd : {QSize(411, 333), QSize(377, 289), QSize(1001, 997)})
            page->resize(odd);
        // Exact equality here, with no tolerance: if each layout built on the one before, the
        // rounding at the odd sizes would add up and show.
        page->resize(design);
        EXPECT_EQ(geometryOf(*page, c.control), before) << c.control;
    }
}

TEST(OptionPageShell, RecordsTheSizeOfEachLayoutInTwips)
{
    SpanningOptions page;
    // The record is filled before the first show. At 15 twips a pixel, 4920 by 4065 is a page of
    // 328 by 271 pixels, and the 400 by 300 set below gives 6000 by 4500.
    EXPECT_EQ(page.PrevResizeX, 4920);
    EXPECT_EQ(page.PrevResizeY, 4065);
    page.show();
    page.resize(400, 300);
    EXPECT_EQ(page.PrevResizeX, 6000);
    EXPECT_EQ(page.PrevResizeY, 4500);
}

// Two failing File rules on each host: both groups red, both messages in order, the
// page brought to the front through the host's own member, the last field focused.
TEST(OptionPageShell, ValidationPaintsTellsAndBringsThePageToTheFront)
{
    struct Case
    {
        const char *host;
        QStringList calls;
    };
    // Two rules fail and each brings the page to the front, so the host's member is called twice.
    // A host with another name gets no call, even though it has the same members.
    const Case cases[] = {
        {"frmMain", {"ShowOptions(1)", "ShowOptions(1)"}},
        {"frmWizard", {"SetStep(6, 1)", "SetStep(6, 1)"}},
        {"frmTemplate", {"DoOptionButtonClick(1)", "DoOptionButtonClick(1)"}},
        {"frmOther", {}},
    };
    for (const Case &c : cases) {
        Recorder recorder;
        PageHost host(QString::fromLatin1(c.host));
        host.show();
        // Qt reports a focus widget only within the active window, and the focus is checked below.
        QApplication::setActiveWindow(&host);
        // Both lists are switched on while empty, which makes both rules fail.
        host.file->setIncludeList(1);
        host.file->setExcludeList(1);
        auto field = [&](const char *name) { return host.file->findChild<QWidget *>(QString::fromLatin1(name)); };
        const QList<QWidget *> failing = {field("lstIncludeList"), field("lstIncludeFolderList"),
                                          field("lstExcludeList"), field("lstExcludeFolderList")};

        // Both flags false: painted and answered, nothing shown, nothing moved.
        recorder.marks = 0;
        // True means that a rule failed, not that the page is valid.
        EXPECT_TRUE(host.file->Validate(false, false));
        for (QWidget *list : failing)
            EXPECT_EQ(BackColour::of(*list), BackColour::failed()) << c.host;
        EXPECT_TRUE(recorder.messages.isEmpty());
        EXPECT_TRUE(host.calls.isEmpty());
        EXPECT_EQ(recorder.marks, 0);

        EXPECT_TRUE(host.file->Validate(true, true));
        EXPECT_EQ(recorder.messages,
                  QStringList({"You must supply an Include List!", "You must supply an Exclude List!"}))
            << c.host;
        EXPECT_EQ(host.calls, c.calls) << c.host;
        // Not every host has the tab control; where the pointer is null there is no page index to
        // check.
        if (host.SSTab1) {
            EXPECT_EQ(host.SSTab1->currentIndex(), 3);
        }
        // The second rule runs last, so the focus ends in its field and not in the include
        // group's.
        EXPECT_EQ(QApplication::focusWidget(), field("txtFileToExclude")) << c.host;

        // Both rules pass: every field back to the ordinary colour, nothing said.
        host.file->setIncludeListText(QStringLiteral("*.doc"));
        // One entry in either exclude list satisfies the rule: lstExcludeList is still empty, yet
        // has to lose its red colour as well.
        qobject_cast<QListWidget *>(field("lstExcludeFolderList"))->addItem(QStringLiteral("*/cache/*"));
        recorder.messages.clear();
        EXPECT_FALSE(host.file->Validate(true, true));
        for (QWidget *list : failing)
            EXPECT_EQ(BackColour::of(*list), BackColour::window()) << c.host;
        EXPECT_TRUE(recorder.messages.isEmpty());
    }
}

// These hosts bear the known names but lack the members the page calls. The failed call must pass
// quietly, and the rule must still be reported and answered with true.
TEST(OptionPageShell, HostsWithoutTheMembersAreLeftAlone)
{
    for (const char *name : {"frmMain", "frmWizard", "frmTemplate"}) {
        Recorder recorder;
        BareHost host(QString::fromLatin1(name));
        host.file->setIncludeList(1);
        EXPECT_TRUE(host.file->Validate(true, true));
        EXPECT_EQ(recorder.messages, QStringList({"You must supply an Include List!"}));
    }
}

TEST(OptionPageShell, TipsInstalledOnceThenUpdated)
{
    PageHost host("frmMain");
    // The tags are already there before any tips are set up. The lookup does not check for null,
    // so a wrong control name would crash here instead of failing a check.
    auto tag = [](const QWidget *page, const char *name) {
        return page->findChild<QWidget *>(QString::fromLatin1(name))->property("Tag").toString();
    };
    EXPECT_EQ(tag(host.file, "chkSkipOpenFiles"), "165");
    EXPECT_EQ(tag(host.file, "lstExcludeFolderList"), "171");
    EXPECT_EQ(tag(host.filter, "lstExcludedAttributes"), "188");
    EXPECT_EQ(tag(host.spanning, "optRemovableDrives"), "179");
    // The count box names the copies box's tip: it gets none.
    EXPECT_EQ(tag(host.filter, "txChangedLast"), "");

    EXPECT_FALSE(host.file->bTipsSetUp);
    // The first call sets the tips up and raises the flag; the second finds it raised and must
    // leave the flag and the shared tip object usable.
    host.file->CallSetupInfoTips();
    EXPECT_TRUE(host.file->bTipsSetUp);
    ASSERT_TRUE(modCommon::cPellit);
    host.file->CallSetupInfoTips();
    EXPECT_TRUE(host.file->bTipsSetUp);
    // Each instance keeps its own flag.
    EXPECT_FALSE(host.filter->bTipsSetUp);
    // Released as the main window does when it unloads, before the thread's tip state goes.
    modCommon::cPellit.reset();
}

} // namespace
