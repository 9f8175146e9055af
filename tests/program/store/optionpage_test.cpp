/*
 * Checks which widgets a host window counts as its own option pages and named controls. Both tests
 * build a ConfigHost, add more widgets under it and ask OptionPage or NamedControls what belongs
 * to the host. A window owned by the host keeps its pages and controls to itself, while a plain
 * frame is looked through for pages.
 */
#include "tests/program/store/confighost.h"

#include "program/store/namedcontrols.h"

#include <QDialog>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

QStringList pageNames(const QList<OptionPage *> &pages)
{
    QStringList result;
    for (const OptionPage *page : pages)
        result << page->objectName();
    return result;
}

TEST(OptionPage, HostsFindTheirPagesByTheOptionsSuffix)
{
    ConfigHost host("frmMain");
    QStringList calls;
    auto *frame = new QWidget(&host);
    new FakePage("BackupOptions", frame, &calls);       // inside a frame: still a page of the host
    new FakePage("ExtraOPTIONS", &host, &calls);        // case counts
    new FakePage("OptionsPanel", &host, &calls);        // must end so
    auto *dialog = new QDialog(&host);                  // a window the host owns has pages of its own
    new FakePage("ApplicationOptions", dialog, &calls);
    EXPECT_EQ(pageNames(OptionPage::onHost(&host)),
              QStringList({"GeneralOptions", "FileOptions", "ZipOptions", "SpanningOptions", "FilterOptions",
                           "CDRWOptions", "BackupOptions"}));
    // The store order has the host's own six pages only; mid(0, 6) cuts off BackupOptions, which
    // this test added as the seventh.
    EXPECT_EQ(OptionPage::storeOrder(), pageNames(OptionPage::onHost(&host)).mid(0, 6));
    EXPECT_EQ(OptionPage::onHost(&host).first()->hWnd(), host.general);
    EXPECT_TRUE(OptionPage::onHost(nullptr).isEmpty());
}

TEST(NamedControls, ControlsInsidePagesAndOwnedWindowsAreTheirOwn)
{
    ConfigHost host("frmMain");
    auto *inner = new QLineEdit(&host.page("ZipOptions"));
    inner->setObjectName("txtSecret");
    auto *dialog = new QDialog(&host);
    auto *owned = new QLineEdit(dialog);
    owned->setObjectName("txtOwned");
    EXPECT_EQ(NamedControls::find(&host, "txtSecret"), nullptr);
    EXPECT_EQ(NamedControls::find(&host, "txtOwned"), nullptr);
    // The name is matched without regard to case.
    EXPECT_EQ(NamedControls::find(&host, "TXTDEST"), host.txtDest);
    EXPECT_EQ(NamedControls::find(dialog, "txtOwned"), owned);
    // The page itself is a control of the host, though what lies inside it is not.
    EXPECT_TRUE(NamedControls::controls(&host).contains(&host.page("ZipOptions")));
}

} // namespace
