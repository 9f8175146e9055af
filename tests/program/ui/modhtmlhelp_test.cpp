/*
 * Checks which help page opens for a given window and state, and that the shipped pages agree with
 * one another. The HelpOpened tests put a recorder in place of the shell's opener, call
 * modHTMLHelp and read back the last path recorded. The HelpPages tests open nothing through the
 * shell: they read the HTML files in the source tree and compare links, descriptions and entries
 * as text. The topic names connect the two groups, since a page that a window can lead to must
 * also exist and be linked from the contents.
 */
#include "program/ui/modhtmlhelp.h"

#include "platform/system/apppath.h"
#include "platform/system/shellopen.h"
#include "tests/testmain/testenvironment.h"
#include "tests/testmain/testshellopen.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Records the pages the help opens instead of starting a browser.
class HelpOpened : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestShellOpen::setOpener([this](const QString &path, const QString &folder) {
            opened << path;
            EXPECT_EQ(folder, modHTMLHelp::HelpFolder());
            return true;
        });
    }
    // The opener captures this fixture, which is destroyed after its test, so it has to be
    // replaced before then.
    void TearDown() override { TestShellOpen::setOpener({}); }

    // The page of the last opening, relative to the help folder.
    QString lastPage() const
    {
        // QList::last() must not be called on an empty list. The empty string matches no page
        // name, so a first call that opens nothing fails its comparison.
        if (opened.isEmpty())
            return {};
        // The slash belongs to the prefix, so "<help folder>/To.html" becomes "To.html". A path
        // outside the folder comes back whole and shows up in the failure message.
        const QString prefix = modHTMLHelp::HelpFolder() + u'/';
        return opened.last().startsWith(prefix) ? opened.last().mid(prefix.size()) : opened.last();
    }

    // Runs one context lookup with a bare widget in place of the real window. The lookup gets the
    // object name and the dynamic property CurOption, so a case needs no real form.
    QString contextFor(const QString &formName, bool collapsed, short page, int curOption = 0)
    {
        QWidget form;
        form.setObjectName(formName);
        form.setProperty("CurOption", curOption);
        modHTMLHelp::HHShowContext(&form, collapsed, page);
        return lastPage();
    }

    QStringList opened;
};

// Reads from the source tree rather than from HelpFolder(), so the HelpPages tests check the pages
// as they are kept there.
QString sourceHelp(const QString &page)
{
    return TestEnvironment::sourceDir() + QStringLiteral("/resources/help/") + page;
}

TEST_F(HelpOpened, ContentsIndexAndSearchOpenTheirPagesBesideTheProgram)
{
    EXPECT_EQ(modHTMLHelp::HelpFolder(), AppPath::resourceFolder() + "/help");
    modHTMLHelp::HHShowContents(nullptr);
    EXPECT_EQ(lastPage(), "Contents.html");
    modHTMLHelp::HHShowIndex(nullptr);
    EXPECT_EQ(lastPage(), "Index.html");
    modHTMLHelp::HHShowSearch(nullptr);
    EXPECT_EQ(lastPage(), "Search.html");
    // One opening for each call; lastPage() alone would not notice a page opened twice.
    EXPECT_EQ(opened.size(), 3);
}

TEST_F(HelpOpened, TopicFollowsWindowCollapsedStateAndPage)
{
    struct Case
    {
        const char *form;
        bool collapsed;
        short page;
        int curOption;
        const char *topic;
    };
    // The option pages are reached in three ways: frmMain uses page 3 and then CurOption,
    // frmWizard counts them from page 5, and frmTemplate from page 0. So CD Writing Options is
    // CurOption 5 in the main window and page 10 in the wizard. Numbers past the end or below
    // zero, and unknown windows, fall back to Contents.html.
    const Case cases[] = {
        {"frmMain", true, 3, 2, "Splash.html"}, // collapsed wins over any page
        {"frmMain", true, 9, 0, "Splash.html"},
        {"frmMain", false, 0, 0, "Anatomy.html"},
        {"frmMain", false, 1, 0, "From.html"},
        {"frmMain", false, 2, 0, "To.html"},
        {"frmMain", false, 3, 0, "General Options.html"},
        {"frmMain", false, 3, 2, "Zip Options.html"},
        {"frmMain", false, 3, 5, "CD Writing Options.html"},
        {"frmMain", false, 3, 6, "Contents.html"},
        {"frmMain", false, 3, -1, "Contents.html"},
        {"frmMain", false, 4, 0, "When.html"},
        {"frmMain", false, 5, 0, "Contents.html"},
        {"frmMain", false, 6, 3, "Contents.html"},
        {"frmWizard", false, 0, 0, "Defining.html"},
        {"frmWizard", false, 1, 0, "Type.html"},
        {"frmWizard", false, 4, 0, "When.html"},
        {"frmWizard", true, 5, 3, "General Options.html"}, // only the main window collapses
        {"frmWizard", false, 10, 0, "CD Writing Options.html"},
        {"frmWizard", false, 11, 0, "Contents.html"},
        {"frmWizard", false, -1, 0, "Contents.html"},
        {"frmTemplate", false, 0, 4, "General Options.html"},
        {"frmTemplate", false, 4, 0, "Filter Options.html"},
        {"frmTemplate", false, 6, 0, "Contents.html"},
        {"frmAbout", false, 0, 0, "Contents.html"},
        {"FRMMAIN", false, 0, 0, "Contents.html"}, // names compare exactly
    };
    for (const Case &c : cases)
        EXPECT_EQ(contextFor(c.form, c.collapsed, c.page, c.curOption), c.topic)
            << c.form << " collapsed " << c.collapsed << " page " << c.page << " option " << c.curOption;
}

TEST(HelpPages, EveryTopicAndEveryLinkResolvesToAShippedPage)
{
    const QStringList topics = modHTMLHelp::Topics();
    // The fixed count makes adding or dropping a topic a deliberate change here too.
    EXPECT_EQ(topics.size(), 13);
    QStringList pages = topics;
    pages << modHTMLHelp::DefaultTopic << "Index.html" << "Search.html";
    // Every href is taken as a file in the help folder, so a link to a web address or to a "#"
    // anchor would fail the existence check below.
    const QRegularExpression link(QStringLiteral("href=\"([^\"]+)\""));
    for (const QString &page : pages) {
        QFile file(sourceHelp(page));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(page);
        const QString text = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(text.contains("<title>")) << qPrintable(page);
        for (const auto &match : link.globalMatch(text)) {
            // Links are percent-encoded while file names are not: "Zip%20Options.html" has to
            // become "Zip Options.html" before the file is looked up.
            const QString target = QUrl::fromPercentEncoding(match.captured(1).toUtf8());
            EXPECT_TRUE(QFile::exists(sourceHelp(target))) << qPrintable(page) << " links to " << qPrintable(target);
        }
    }
}

TEST(HelpPages, ContentsLinksEveryTopic)
{
    QFile file(sourceHelp(modHTMLHelp::DefaultTopic));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Decoding the whole page at once lets topic names with spaces be searched for as plain text.
    const QString contents = QUrl::fromPercentEncoding(file.readAll());
    for (const QString &topic : modHTMLHelp::Topics())
        EXPECT_TRUE(contents.contains("href=\"" + topic + "\"")) << qPrintable(topic);
}

// Each subject is told on the help page of the page that holds its setting, and on no other
// page's: the password on General Options, name masks on File Options, splitting on Zip
// Options, spanning on Spanning Options, dates and sizes on Filter Options. The Index leads
// to that page, and Search describes it in the page's own words.
TEST(HelpPages, EachSubjectIsToldWhereItsSettingIs)
{
    const QStringList optionPages{"General Options.html", "File Options.html", "Zip Options.html",
                                  "Spanning Options.html", "Filter Options.html", "CD Writing Options.html"};
    const auto read = [](const QString &page) {
        QFile file(sourceHelp(page));
        // ASSERT_TRUE cannot be used here because it returns without a value and this lambda
        // returns a string. After a failed open the result is empty, and the comparisons that
        // follow fail as well.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(page);
        return QUrl::fromPercentEncoding(file.readAll());
    };
    // A page's description: the paragraph below its heading.
    const QRegularExpression paragraph(QStringLiteral("</h1>\\s*<p>([^<]*)</p>"));
    // Maps each option page to its description. A page whose first paragraph is absent or contains
    // a tag gets an empty one, which then fails for the subjects that page should tell.
    QMap<QString, QString> described;
    for (const QString &page : optionPages)
        described.insert(page, paragraph.match(read(page)).captured(1));
    const QString index = read("Index.html");
    const QString search = read("Search.html");
    // Subjects are fragments matched without regard to case, so "split" also finds "Splitting".
    const struct
    {
        const char *subject;
        const char *page;
    } subjects[] = {{"password", "General Options.html"},     {"name masks", "File Options.html"},
                    {"split", "Zip Options.html"},            {"extracts itself", "Zip Options.html"},
                    {"span", "Spanning Options.html"},         {"sizes", "Filter Options.html"},
                    {"dates", "Filter Options.html"}};
    for (const auto &[subject, page] : subjects) {
        SCOPED_TRACE(subject);
        // One comparison checks both directions: the subject must be in its own page's description
        // and absent from the other five.
        for (const QString &other : optionPages)
            EXPECT_EQ(described.value(other).contains(QLatin1String(subject), Qt::CaseInsensitive), other == page)
                << qPrintable(other) << ": " << qPrintable(described.value(other));
        // chopped(5) drops ".html", so the link text for "Zip Options.html" is "Zip Options". The
        // description must follow it word for word up to the end of the list item, so rewording a
        // page means rewording Search.html too.
        EXPECT_TRUE(search.contains(QStringLiteral("<a href=\"%1\">%2</a> - %3</li>")
                                        .arg(page, QString(page).chopped(5), described.value(page))));
    }
    // Index entries have their own wording and are matched whole, including case, unlike the
    // subjects above.
    const struct
    {
        const char *entry;
        const char *page;
    } entries[] = {{"Password", "General Options.html"},        {"Name masks", "File Options.html"},
                   {"Splitting into pieces", "Zip Options.html"}, {"Spanning over disks", "Spanning Options.html"},
                   {"Filters by dates, sizes and attributes", "Filter Options.html"}};
    for (const auto &[entry, page] : entries)
        EXPECT_TRUE(index.contains(QStringLiteral("<a href=\"%1\">%2</a>").arg(page, entry))) << entry;
}

} // namespace
