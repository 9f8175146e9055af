/*
 * Topic turns a window's name and state into a page name from fixed tables, and HHShowContext
 * replaces an empty result with the default page. Every request ends in open, which joins the page
 * to the help folder. Topics is built from the same tables, so a page added to one of them reaches
 * both.
 */
#include "program/ui/modhtmlhelp.h"

#include "platform/system/apppath.h"
#include "platform/system/shellopen.h"

#include <QWidget>

namespace modHTMLHelp {

namespace {

// The option pages in the order every host numbers them: general, file, zip, spanning,
// filter, disc writing.
const QStringList &optionTopics()
{
    static const QStringList topics = {
        QStringLiteral("General Options.html"), QStringLiteral("File Options.html"),
        QStringLiteral("Zip Options.html"),     QStringLiteral("Spanning Options.html"),
        QStringLiteral("Filter Options.html"),  QStringLiteral("CD Writing Options.html"),
    };
    return topics;
}

// The main window's tabs before and after the options tab.
const QStringList &mainTopics()
{
    // The empty entry holds the options tab's place, so that "When.html" keeps index 4.
    static const QStringList topics = {QStringLiteral("Anatomy.html"), QStringLiteral("From.html"),
                                       QStringLiteral("To.html"), QString(), QStringLiteral("When.html")};
    return topics;
}
// Must stay the index of the empty entry in mainTopics.
constexpr int MainOptionsTab = 3;

// The wizard's steps before its option pages.
const QStringList &wizardTopics()
{
    static const QStringList topics = {QStringLiteral("Defining.html"), QStringLiteral("Type.html"),
                                       QStringLiteral("From.html"), QStringLiteral("To.html"),
                                       QStringLiteral("When.html")};
    return topics;
}

const QString CollapsedTopic = QStringLiteral("Splash.html");

void open(const QString &page)
{
    const QString folder = HelpFolder();
    ShellOpen::open(folder + u'/' + page, folder);
}

} // namespace

QString HelpFolder()
{
    return AppPath::resourceFolder() + QStringLiteral("/help");
}

void HHShowContents(QWidget *)
{
    open(DefaultTopic);
}

void HHShowIndex(QWidget *)
{
    open(QStringLiteral("Index.html"));
}

void HHShowSearch(QWidget *)
{
    open(QStringLiteral("Search.html"));
}

QString Topic(const QString &sFormName, bool IsCollapsed, int CurPage, int CurOption)
{
    if (sFormName == QLatin1String("frmMain")) {
        if (IsCollapsed)
            return CollapsedTopic;
        // QStringList::value gives an empty string for an index outside the list, so an unknown
        // tab or option page falls through to the default page.
        if (CurPage == MainOptionsTab)
            return optionTopics().value(CurOption);
        return mainTopics().value(CurPage);
    }
    if (sFormName == QLatin1String("frmWizard")) {
        if (CurPage < wizardTopics().size())
            return wizardTopics().value(CurPage);
        // Option pages are numbered on from the wizard's five steps: page 7 gives index 2, "Zip
        // Options.html", and page 11 gives index 6, past the end and so empty.
        return optionTopics().value(CurPage - wizardTopics().size());
    }
    if (sFormName == QLatin1String("frmTemplate"))
        return optionTopics().value(CurPage);
    return {};
}

QStringList Topics()
{
    QStringList topics = QStringList{CollapsedTopic} + mainTopics() + wizardTopics() + optionTopics();
    topics.removeAll(QString());
    // "From.html", "To.html" and "When.html" stand in both the main and the wizard table; 17
    // entries become 16 without the empty one and 13 here.
    topics.removeDuplicates();
    return topics;
}

void HHShowContext(QWidget *pForm, bool IsCollapsed, short CurPage)
{
    // A window without this property yields 0, the general options page.
    const int curOption = pForm->property("CurOption").toInt();
    const QString topic = Topic(pForm->objectName(), IsCollapsed, CurPage, curOption);
    open(topic.isEmpty() ? DefaultTopic : topic);
}

} // namespace modHTMLHelp
