#include "tests/program/store/confighost.h"

#include <gtest/gtest.h>

namespace {

QStringList names(const QList<OptionPage *> &pages)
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
    EXPECT_EQ(names(OptionPage::onHost(&host)),
              QStringList({"GeneralOptions", "FileOptions", "ZipOptions", "SpanningOptions", "FilterOptions",
                           "CDRWOptions", "BackupOptions"}));
    EXPECT_EQ(OptionPage::storeOrder(), names(OptionPage::onHost(&host)).mid(0, 6));
    EXPECT_EQ(OptionPage::onHost(&host).first()->hWnd(), host.general);
    EXPECT_TRUE(OptionPage::onHost(nullptr).isEmpty());
}

} // namespace
