/*
 * Checks the disc writing window and the helpers behind it: the write speed list, the size and
 * date texts and the naming rules. The plain tests run tables through functions that need no
 * window. The WriteDiscTest ones first lay down source files and configuration names, then call
 * open() and drive the window through its widgets, handlers and menus. What the window did is read
 * back from the tree's keys, the list's rows, the status panels, the engine and the message texts
 * gathered in boxes. Names must be in the configuration list before open(), and boxes is cleared
 * between steps that expect different messages.
 */
#include "tests/program/disc/writediscfixture.h"

#include "program/disc/imageformats.h"
#include "program/disc/isonamerules.h"
#include "program/disc/writerlists.h"
#include "program/ui/twips.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QUrl>

namespace {

// Keeps the menu's order and writes a separator as "-", so one list comparison covers entries and
// grouping. With visibleOnly a hidden action is left out, a hidden separator too, which gives what
// a user would see in the menu.
QStringList actionTexts(const QMenu *menu, bool visibleOnly)
{
    QStringList texts;
    for (const QAction *action : menu->actions()) {
        if (visibleOnly && !action->isVisible())
            continue;
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return texts;
}

// Gives a rectangle as "x,y widthxheight", such as "3,4 50x20", for failure messages. It is a
// std::string because that streams into a test message as readable text.
std::string rectText(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()).toStdString();
}

// Converts the four numbers one by one, width and height included, rather than taking them as
// differences of converted edges. An expected rectangle therefore matches to the pixel when the
// window converts its own numbers in the same way.
QRect twips(int left, int top, int width, int height)
{
    return {Twips::toPixels(left), Twips::toPixels(top), Twips::toPixels(width), Twips::toPixels(height)};
}

// Drags the data over the view and drops it there; false when the drag was refused.
bool drop(QWidget *viewport, const QMimeData &data, const QPoint &at = {5, 5})
{
    // Both events go straight to the viewport, so no real drag by the mouse is needed, and the
    // position is in the viewport's coordinates: the centre of a node's visualItemRect can be
    // passed as it stands.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    if (!enter.isAccepted())
        return false;
    // Sent only after the enter event was accepted, the order a real drag keeps; a widget that
    // refuses the enter gets no drop.
    QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &event);
    // The window acts on the drop once its event has returned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    return event.isAccepted();
}

// The caller owns the result and has to keep it alive until drop() returns, since the events hold
// just a pointer to it. The tests put it in a unique_ptr for that.
QMimeData *urlList(const QStringList &paths)
{
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

// The editor commits a moment after Return, and the rename follows once it has closed.
void settle()
{
    // More than one pass, because handling one event can post the next: Return leads to the
    // commit, the commit to the closing of the editor, and that to the rename.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
}

} // namespace

// The speeds fall by four while at least 1 is left, then by halves down to 1. From 10 that gives
// 10, 6, 2, 1; from 5 it gives 5, 1. From 4 a step would reach 0, so 2 and 1 follow, and from 3
// the half, 1.5, is listed as 2. Zero and negative maxima give an empty list.
TEST(WriterLists, SpeedsStepDownByFourThenHalve)
{
    const QList<std::pair<int, QList<int>>> cases = {
        {48, {48, 44, 40, 36, 32, 28, 24, 20, 16, 12, 8, 4, 2, 1}},
        {10, {10, 6, 2, 1}},
        {7, {7, 3, 2, 1}},
        {5, {5, 1}},
        {4, {4, 2, 1}},
        {3, {3, 2, 1}},
        {1, {1}},
        {0, {}},
        {-8, {}},
        // Read as a 16-bit number: 65584 is 48.
        {65584, {48, 44, 40, 36, 32, 28, 24, 20, 16, 12, 8, 4, 2, 1}},
    };
    // The maximum is streamed into the message so that a failure tells which row of the table it
    // came from.
    for (const auto &[maximum, speeds] : cases)
        EXPECT_EQ(WriterLists::writeSpeeds(maximum), speeds) << maximum;
    EXPECT_EQ(WriterLists::speedText(48), QStringLiteral("48x"));
}

// A KB here is 1000 bytes and an MB 1000000, rounded to two places: 1536 bytes are 1.536, shown as
// 1.54 KB. The locale is passed in, so these results don't depend on the settings of the machine
// that runs the test.
TEST(ImageFormats, SizesAndDatesWithTheLocalesMarks)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(ImageFormats::fileSize(1536, english), QStringLiteral("1.54 KB"));
    EXPECT_EQ(ImageFormats::fileSize(1234567, english), QStringLiteral("1,234.57 KB"));
    EXPECT_EQ(ImageFormats::fileSize(1234567, german), QStringLiteral("1.234,57 KB"));
    EXPECT_EQ(ImageFormats::fileSize(0, english), QStringLiteral("0.00 KB"));
    // Past 2 and 4 GiB.
    EXPECT_EQ(ImageFormats::fileSize(3221225472LL, english), QStringLiteral("3,221,225.47 KB"));
    // This size does not fit in 32 bits, signed or unsigned, so it fails if the byte count is
    // narrowed on its way to the text.
    EXPECT_EQ(ImageFormats::fileSize(5000000000LL, english), QStringLiteral("5,000,000.00 KB"));
    // Image sizes differ from file sizes in two ways: they end in two blanks, and their thousands
    // are not grouped, so 4700000000 bytes read 4700.00 and not 4,700.00.
    EXPECT_EQ(ImageFormats::imageSize(0, english), QStringLiteral("0.00 MB  "));
    EXPECT_EQ(ImageFormats::imageSize(2500000, english), QStringLiteral("2.50 MB  "));
    EXPECT_EQ(ImageFormats::imageSize(4700000000LL, english), QStringLiteral("4700.00 MB  "));
    EXPECT_EQ(ImageFormats::imageSize(2500000, german), QStringLiteral("2,50 MB  "));

    // The three times cover the turns of a twelve-hour clock: 15:04 becomes 03:04 PM, 00:00:01
    // becomes 12:00:01 AM, and 12:30 stays 12:30 but is PM. The one-digit day and month of the
    // first date show the padding with zeros.
    const QDateTime afternoon(QDate(2024, 3, 7), QTime(15, 4, 9));
    const QDateTime midnight(QDate(2024, 12, 31), QTime(0, 0, 1));
    const QDateTime noon(QDate(2024, 1, 2), QTime(12, 30, 0));
    EXPECT_EQ(ImageFormats::fileDate(afternoon, english), QStringLiteral("03/07/2024 03:04:09 PM"));
    EXPECT_EQ(ImageFormats::fileDate(midnight, english), QStringLiteral("12/31/2024 12:00:01 AM"));
    EXPECT_EQ(ImageFormats::fileDate(noon, english), QStringLiteral("01/02/2024 12:30:00 PM"));
    // The order of day and month and the marks between them follow the locale. The PM text is
    // asked of the locale rather than spelled out, as it comes from Qt's locale data.
    EXPECT_EQ(ImageFormats::fileDate(afternoon, german),
              QStringLiteral("03.07.2024 03:04:09 ") + german.pmText());
}

// Names × the three rule sets; "" passes.
TEST(IsoNameRules, NamesAgainstJolietLevelOneAndLevelTwo)
{
    // The messages are compared whole, so a change of wording or punctuation in the rules has to
    // be made here too.
    const QString joliet = QStringLiteral("Item Name violates Joliet naming rules (64 Char Max).");
    const QString level1 = QStringLiteral("Item Name violates ISO9660 Level 1 naming rules (8 + 3 Char Max).");
    const QString level2 = QStringLiteral("Item Name violates ISO9660 Level 2 naming rules (31 Char Max).");
    const QString blank = QStringLiteral("Item name cannot be blank.");
    // One name with the message expected under each rule set. An empty string, written {} in the
    // table, means that the rule set accepts the name.
    struct Case
    {
        QString name;
        QString joliet, level1, level2;
    };
    // Lengths on both sides of the two limits: 31 passes level 2 and 32 fails it, 64 passes Joliet
    // and 65 fails it.
    const QString a31(31, u'a');
    const QString a32(32, u'a');
    const QString a64(64, u'a');
    const QString a65(65, u'a');
    // Level 1 measures the name and the extension apart: ABCDEFGHI.TXT fails by its nine letters
    // before the dot, A.HTML by its four after it. The other two rule sets count the whole name,
    // dot and extension included, so 60 letters and ".txt" make 64 and pass Joliet, while 61 make
    // 65 and fail. Only the empty name counts as blank; three spaces pass.
    const Case cases[] = {
        {QString(), blank, blank, blank},
        {QStringLiteral("README.TXT"), {}, {}, {}},
        {QStringLiteral("ABCDEFGH.TXT"), {}, {}, {}},
        {QStringLiteral("ABCDEFGHI.TXT"), {}, level1, {}},
        {QStringLiteral("A.HTML"), {}, level1, {}},
        {QStringLiteral("ABCDEFGH"), {}, {}, {}},
        {QStringLiteral("ABCDEFGHI"), {}, level1, {}},
        {QStringLiteral("A.B.C"), {}, {}, {}},
        {QStringLiteral(".ABC"), {}, {}, {}},
        {QStringLiteral("   "), {}, {}, {}},
        {a31, {}, level1, {}},
        {a32, {}, level1, level2},
        {a64, {}, level1, level2},
        {a65, joliet, level1, level2},
        {QString(60, u'a') + QStringLiteral(".txt"), {}, level1, level2},
        {QString(61, u'a') + QStringLiteral(".txt"), joliet, level1, level2},
    };
    // The second argument of violation() turns Joliet on and the third level 1. With both off
    // level 2 applies, so the four calls go through the whole choice of rules.
    for (const Case &c : cases) {
        // Joliet decides whatever level 1 says.
        EXPECT_EQ(IsoNameRules::violation(c.name, true, false), c.joliet) << c.name.toStdString();
        EXPECT_EQ(IsoNameRules::violation(c.name, true, true), c.joliet) << c.name.toStdString();
        EXPECT_EQ(IsoNameRules::violation(c.name, false, true), c.level1) << c.name.toStdString();
        EXPECT_EQ(IsoNameRules::violation(c.name, false, false), c.level2) << c.name.toStdString();
    }
}

// Pins the state a user meets first: which controls are enabled, the default name, the totals, the
// layout and the menus. The two configuration names are added before open(), since the window's
// own list is checked against them right after opening.
TEST_F(WriteDiscTest, OpensIdleWithAnEmptyImageAndTheConfigurationNames)
{
    configurations->addItem(QStringLiteral("Daily"));
    configurations->addItem(QStringLiteral("Weekly"));
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pendrel CD Writer"));
    EXPECT_FALSE(window->cmdGetFiles->isEnabled());
    EXPECT_FALSE(window->cmdCancel->isEnabled());
    EXPECT_TRUE(window->cmdWriteDisc->isEnabled());
    EXPECT_TRUE(window->chkUseJoliet->isChecked());
    EXPECT_TRUE(window->chkCacheImage->isChecked());
    EXPECT_FALSE(window->chkMultiSession->isChecked());
    EXPECT_FALSE(window->chkMultiSession->isEnabled());
    EXPECT_FALSE(window->chkUseBurnProof->isChecked());
    EXPECT_EQ(window->txtVolIdentifier->text(), QStringLiteral("New Disc"));
    EXPECT_EQ(window->txtVolIdentifier->maxLength(), 32);
    EXPECT_EQ(treeKeys(), QStringList{QStringLiteral("/")});
    EXPECT_EQ(window->node(QStringLiteral("/"))->text(0), QStringLiteral("New Disc"));
    EXPECT_EQ(window->lvwImageFiles->rowCount(), 0);
    // The engine counts the volume descriptors of an empty image.
    EXPECT_EQ(window->sbrStatus->panelText(1),
              QStringLiteral("Data Image Size: ")
                  + ImageFormats::imageSize(DiscEngine::BlocksToBytes(window->CDWriterXP1->ImageSizeBlocks(), 1)));
    EXPECT_EQ(window->sbrStatus->panelText(2), QStringLiteral("Files: 0"));
    EXPECT_EQ(window->sbrStatus->panelText(3), QStringLiteral("Directories: 0"));
    EXPECT_TRUE(window->mblnUnloadOk);
    // A pseudo-drive reports no speed.
    ASSERT_EQ(window->cboWriteSpeed->count(), 1);
    EXPECT_EQ(window->cboWriteSpeed->itemText(0), QStringLiteral("Default"));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();

    // The layout of the first resize.
    EXPECT_EQ(window->tvwDirectories->geometry(), twips(20, 720, 3300, 4335));
    // The list starts 70 twips right of the tree's edge, 20 + 3300 + 70 = 3390, and ends at 3390 +
    // 5165 = 8555. The splitter test expects the same gap and the same right edge after a move.
    EXPECT_EQ(window->lvwImageFiles->geometry(), twips(3390, 720, 5165, 4335));
    EXPECT_EQ(window->lblImageFileTitle->geometry(), twips(20, 450, 8515, 270));
    // Only the corner is compared exactly. The box may be wider than its 4170 twips where its
    // caption needs the room, but the next check keeps it from being narrower.
    EXPECT_EQ(window->chkUseBurnProof->geometry().topLeft(), twips(390, 1950, 4170, 195).topLeft());
    EXPECT_GE(window->chkUseBurnProof->width(), Twips::toPixels(4170));

    // The names in the main window's order; nothing chosen.
    ASSERT_EQ(window->cboConfigList->count(), 2);
    EXPECT_EQ(window->cboConfigList->itemText(0), QStringLiteral("Daily"));
    EXPECT_EQ(window->cboConfigList->itemText(1), QStringLiteral("Weekly"));
    EXPECT_EQ(window->cboConfigList->currentIndex(), -1);
    // Choosing an entry is played in two steps, setting the index and calling the click handler.
    // Get Files, disabled above while nothing was chosen, has to be enabled by it.
    window->cboConfigList->setCurrentIndex(1);
    window->cboConfigList_Click();
    EXPECT_TRUE(window->cmdGetFiles->isEnabled());

    // Menus in order; no entry takes Copy's or Cut's key.
    const QList<QAction *> bar = window->menuBar()->actions();
    QStringList titles;
    for (QAction *menu : bar)
        titles << menu->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&CD-Recorder", "&Help"}));
    EXPECT_EQ(actionTexts(window->mnuFile, false),
              (QStringList{"Clear All Items", "-", "Remove Directory", "Rename Directory", "Remove File", "Rename File",
                           "-", "&Save Image as ISO File...", "&Write Disc from ISO File...", "-", "Exit"}));
    EXPECT_EQ(actionTexts(window->mnuCDRecorder, false),
              (QStringList{"Eject", "Close Tray", "Disc Information...", "Erase Disc...", "Import Previous Session"}));
    // Looks through the window's actions at all depths, so submenu entries and actions outside the
    // menu bar count too. An action with Copy's or Cut's key would compete with the text fields
    // for it. One without a shortcut has an empty sequence, which differs from both.
    for (QAction *action : window->findChildren<QAction *>()) {
        EXPECT_NE(action->shortcut(), QKeySequence(QKeySequence::Copy)) << action->objectName().toStdString();
        EXPECT_NE(action->shortcut(), QKeySequence(QKeySequence::Cut)) << action->objectName().toStdString();
    }
    // Compared with the standard key and not with a fixed text, because the keys for Close differ
    // between platforms.
    EXPECT_EQ(window->mnuFileExit->shortcut(), QKeySequence(QKeySequence::Close));
    EXPECT_EQ(window->mnuCDRecorderEject->shortcut(), QKeySequence(QStringLiteral("Ctrl+J")));
    EXPECT_EQ(window->mnuCDRecorderCloseTray->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")));
}

// Every caption of the window shows whole: its text fits its control, stays inside its
// frame and runs under no other control.
TEST_F(WriteDiscTest, CaptionsShowWholeInTheirPlaces)
{
    // The checks use the sizes the running style and font report, not fixed numbers, so they hold
    // the layout to whatever the texts really need on the machine.
    open();
    window->show();
    QList<QWidget *> captions;
    // Only direct children are taken, from the central widget and from the properties frame. A
    // caption and the controls it is compared with then share one parent, and so one coordinate
    // system.
    for (QWidget *parent : {window->centralWidget(), static_cast<QWidget *>(window->fraDiscProperties)})
        for (QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (qobject_cast<QLabel *>(child) || qobject_cast<QCheckBox *>(child))
                captions << child;
    // Keeps the test from passing with nothing checked, should the captions move to another parent
    // and the search come back short.
    ASSERT_GE(captions.size(), 14);
    for (QWidget *caption : std::as_const(captions)) {
        SCOPED_TRACE(caption->objectName().toStdString());
        if (!caption->isVisibleTo(window))
            continue;
        // The text's line, and a tick box's box, drawn whole.
        const int width = caption->sizeHint().width();
        int height = caption->fontMetrics().height();
        if (auto *box = qobject_cast<QCheckBox *>(caption)) {
            QStyleOptionButton option;
            // The style places the tick box according to the widget's state, size and font, so the
            // option is filled from the real box before the style is asked. A tick box can be
            // taller than the line of text, hence the larger of the two heights below.
            option.initFrom(box);
            option.text = box->text();
            const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
            EXPECT_TRUE(box->rect().contains(indicator)) << rectText(indicator) << " cut by " << rectText(box->rect());
            height = qMax(height, indicator.height());
        }
        EXPECT_LE(width, caption->width());
        EXPECT_LE(height, caption->height());
        // Where the caption is drawn: centred in its height, from its left edge or up to
        // its right edge.
        const auto *label = qobject_cast<QLabel *>(caption);
        // Takes the line of text, not the whole control, as the drawn part. A caption at y 100
        // that is 30 high with a 16-high line gives y 107 and height 16. Controls may overlap in
        // their empty margins without hiding a word, and that must not fail.
        QRect ink(caption->x(), caption->y() + (caption->height() - height) / 2, qMin(width, caption->width()), height);
        // moveRight() shifts the rectangle and keeps its width, so for a right-aligned label the
        // drawn part ends at the label's right edge.
        if (label && (label->alignment() & Qt::AlignRight))
            ink.moveRight(caption->geometry().right());
        QWidget *parent = caption->parentWidget();
        // For a group box the contents rectangle leaves out its frame and title, so a caption that
        // runs into the border fails although it is still inside the widget.
        const QRect inside = qobject_cast<QGroupBox *>(parent) ? parent->contentsRect() : parent->rect();
        EXPECT_TRUE(inside.contains(ink)) << rectText(ink) << " outside " << rectText(inside);
        for (QWidget *other : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            // Hidden controls are passed over: they cover nothing, even where they share a
            // caption's place.
            if (other != caption && other->isVisibleTo(window)) {
                EXPECT_FALSE(ink.intersects(other->geometry()))
                    << rectText(ink) << " runs under " << other->objectName().toStdString() << ' '
                    << rectText(other->geometry());
            }
        }
    }
}

// The tree may not get narrower than 1500 twips nor come closer than 1500 to the total of 8655. A
// request for 100 therefore gives 1500, and one for 8000 gives 8655 - 1500 = 7155.
TEST_F(WriteDiscTest, SplitterStopsAtTheEdgesAndLaysTheViewsOut)
{
    open();
    window->SizeControls(100);
    EXPECT_EQ(window->tvwDirectories->geometry(), twips(20, 720, 1500, 4335));
    window->SizeControls(8000);
    EXPECT_EQ(window->tvwDirectories->geometry(), twips(20, 720, 8655 - 1500, 4335));

    // Back to the width of the first layout, so that the drag starts from a known place and the
    // check during the drag has a width to compare with.
    window->SizeControls(3300);
    QWidget *bar = window->imgSplitter;
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(2, 10));
    EXPECT_TRUE(window->picSplitter->isVisibleTo(window));
    EXPECT_TRUE(window->mblnMoving);
    // Built by hand so that the move carries the held left button and a position far left of the
    // bar, well beyond the limit.
    QMouseEvent far(QEvent::MouseMove, QPointF(-400, 10), bar->mapToGlobal(QPointF(-400, 10)), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &far);
    // The marker has a limit of its own, 500 twips, while the tree's is 1500. After the release
    // the tree is therefore wider than the marker's last place suggests.
    EXPECT_EQ(window->picSplitter->x(), Twips::toPixels(500));
    // Nothing else moves during the drag.
    EXPECT_EQ(window->tvwDirectories->width(), Twips::toPixels(3300));
    // The release does the work the drag put off: it hides the marker, ends the moving state and
    // lays both views out once.
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(-400, 10));
    EXPECT_FALSE(window->picSplitter->isVisibleTo(window));
    EXPECT_FALSE(window->mblnMoving);
    EXPECT_EQ(window->tvwDirectories->geometry(), twips(20, 720, 1500, 4335));
    // The list takes what the tree leaves: it starts at 20 + 1500 + 70 = 1590 and still ends 100
    // twips before 8655.
    EXPECT_EQ(window->lvwImageFiles->geometry(), twips(1590, 720, 8655 - 1590 - 100, 4335));
}

// Dropped folders keep their whole tree below the selected folder; dropped files join it;
// the list shows a folder's files with their sizes and dates; other data changes nothing.
TEST_F(WriteDiscTest, DroppedFoldersAndFilesGoBelowTheSelectedFolder)
{
    // The source holds four files in five folders, itself included. One folder is empty, which a
    // walk over the files alone would miss, and one file name has umlauts and spaces.
    const QString source = path(QStringLiteral("Projects"));
    writeFile(source + QStringLiteral("/plan.txt"), QByteArray(1536, 'p'));
    writeFile(source + QStringLiteral("/src/main.cpp"), "int main() {}\n");
    writeFile(source + QStringLiteral("/src/lib/util.h"), "#pragma once\n");
    writeFile(source + QStringLiteral("/docs/Grüße aus Köln.txt"), "hallo\n");
    QDir().mkpath(source + QStringLiteral("/empty"));
    const QString first = path(QStringLiteral("loose/report.pdf"));
    const QString second = path(QStringLiteral("loose/numbers.csv"));
    writeFile(first, QByteArray(1234567, 'r'));
    writeFile(second, "1,2,3\n");
    QDir().mkpath(path(QStringLiteral("Backup")));
    open();

    std::unique_ptr<QMimeData> backup(urlList({path(QStringLiteral("Backup"))}));
    drop(window->tvwDirectories->viewport(), *backup);
    selectNode(QStringLiteral("/Backup"));
    // Set beforehand so that the check after the drop means something: a drop of local files has
    // to clear the flag. Further down it is set again to show that data without local files leaves
    // it alone.
    window->OperationCancelled = true;
    std::unique_ptr<QMimeData> dropped(urlList({source, first, second}));
    drop(window->lvwImageFiles->viewport(), *dropped);
    EXPECT_FALSE(window->OperationCancelled);

    // The tree's keys are the source's folders below /Backup/Projects.
    QStringList expected{QStringLiteral("/"), QStringLiteral("/Backup")};
    // The expected folders come from the find tool, so they don't rest on the program's own walk.
    // find names the source itself too; cutting its path leaves an empty rest, which gives
    // /Backup/Projects.
    const QStringList found = runTool(QStringLiteral("find"), {source, QStringLiteral("-type"), QStringLiteral("d")})
                                  .split(u'\n', Qt::SkipEmptyParts);
    for (const QString &folder : found)
        expected << QStringLiteral("/Backup/Projects") + folder.mid(source.size());
    expected.sort();
    EXPECT_EQ(treeKeys(), expected);
    // Projects, src, src/lib, docs and empty. A find that failed or came back short would
    // otherwise weaken the comparison above.
    EXPECT_EQ(found.size(), 5);

    // The listed folder shows its two files as the table says.
    const QLocale locale;
    // Builds a row as listRows() gives it, name, size and date joined by " | ", from the file on
    // disk. The date is read and not written down, since the file was made just now.
    const auto row = [&](const QString &file) {
        const QFileInfo info(file);
        return QStringList{info.fileName(), ImageFormats::fileSize(info.size(), locale),
                           ImageFormats::fileDate(info.lastModified(), locale)}
            .join(QStringLiteral(" | "));
    };
    QStringList rows{row(first), row(second)};
    rows.sort();
    EXPECT_EQ(listRows(), rows);
    // A fixed text beside the computed rows: 1234567 bytes with English marks. It requires the
    // default locale to use a comma for thousands and a point for decimals.
    EXPECT_TRUE(listRows().join(u'\n').contains(QStringLiteral("1,234.57 KB"))) << listRows().join(u'\n').toStdString();
    selectNode(QStringLiteral("/Backup/Projects/docs"));
    EXPECT_EQ(listRows(), QStringList{row(source + QStringLiteral("/docs/Grüße aus Köln.txt"))});

    // The totals.
    DiscEngine &engine = *window->CDWriterXP1;
    EXPECT_EQ(window->sbrStatus->panelText(1),
              QStringLiteral("Data Image Size: ")
                  + ImageFormats::imageSize(DiscEngine::BlocksToBytes(engine.ImageSizeBlocks(), 1)));
    EXPECT_EQ(window->sbrStatus->panelText(2), QStringLiteral("Files: 6"));
    // Four files from Projects and two loose ones make six. Backup and the five folders of
    // Projects make six directories; the root is not counted.
    EXPECT_EQ(window->sbrStatus->panelText(3), QStringLiteral("Directories: 6"));

    // Text, and web addresses alone, change nothing, wherever they land.
    const QStringList before = treeKeys();
    const QString totals = window->sbrStatus->panelText(2);
    QMimeData text;
    text.setText(source);
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.org/a.txt"))});
    window->OperationCancelled = true;
    // Text is refused as soon as it enters the view, so no drop follows. Web addresses are
    // accepted as a list of URLs, and the drop handler has to pass over them. The direct call to
    // OLEDragDrop below takes text past the first check as well.
    EXPECT_FALSE(drop(window->lvwImageFiles->viewport(), text));
    EXPECT_FALSE(drop(window->tvwDirectories->viewport(), text));
    EXPECT_TRUE(drop(window->lvwImageFiles->viewport(), web));
    window->OLEDragDrop(&text);
    EXPECT_EQ(treeKeys(), before);
    EXPECT_EQ(window->sbrStatus->panelText(2), totals);
    EXPECT_TRUE(window->OperationCancelled);

    // A drop on another node of the tree goes to the selected folder; with the root
    // selected, to the root.
    const QString third = path(QStringLiteral("loose/third.txt"));
    writeFile(third, "3\n");
    selectNode(QStringLiteral("/Backup/Projects/src"));
    // The drop lands on docs while src is selected. The list showing main.cpp together with
    // third.txt proves that the selection decides, not the node under the mouse.
    const QRect docs = window->tvwDirectories->visualItemRect(window->node(QStringLiteral("/Backup/Projects/docs")));
    std::unique_ptr<QMimeData> one(urlList({third}));
    drop(window->tvwDirectories->viewport(), *one, docs.center());
    EXPECT_TRUE(listRows().join(u'\n').startsWith(QStringLiteral("main.cpp"))
                && listRows().join(u'\n').contains(QStringLiteral("third.txt")));
    selectNode(QStringLiteral("/"));
    drop(window->tvwDirectories->viewport(), *one);
    EXPECT_TRUE(listRows().join(u'\n').contains(QStringLiteral("third.txt")));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

// Get Files on a configuration written by another tool, then a write to the pseudo-drive
// that other tools read back.
TEST_F(WriteDiscTest, GetFilesTakesTheSourcesUpToTheFirstGapAndWritesThem)
{
    const QString starred = path(QStringLiteral("data/Reports"));
    const QString plain = path(QStringLiteral("data/Photos"));
    const QString file = path(QStringLiteral("notes/Plan.txt"));
    // Goes into the configuration under key 5 while key 4 is left out. Reading stops at the first
    // missing number, so this file must reach neither the image nor the disc.
    const QString after = path(QStringLiteral("notes/after-the-gap.txt"));
    writeFile(starred + QStringLiteral("/q1.txt"), "first quarter\n");
    writeFile(starred + QStringLiteral("/2024/q2.txt"), "second quarter\n");
    writeFile(plain + QStringLiteral("/beach.jpg"), QByteArray(70000, 'j'));
    writeFile(plain + QStringLiteral("/winter/snow.jpg"), QByteArray(4096, 's'));
    writeFile(file, "the plan\n");
    writeFile(after, "never read\n");
    // The window finds the file by the name chosen in the list: Archive stands for Archive.ZVB in
    // the Configurations folder. The entry added below and this file name have to agree.
    const QString configuration = TestEnvironment::programFolder() + QStringLiteral("/Configurations/Archive.ZVB");
    writeFile(configuration, "[Backup]\nStatus=OK\n");
    // Writes one numbered source with crudini, so the file has another program's spacing and
    // layout. A failing ASSERT leaves only this lambda; the test itself goes on and fails again
    // further down.
    const auto set = [&](const QString &key, const QString &value) {
        int exitCode = -1;
        const QString output = runTool(QStringLiteral("crudini"),
                                   {QStringLiteral("--set"), configuration, QStringLiteral("Entries"), key, value}, &exitCode);
        ASSERT_EQ(exitCode, 0) << output.toStdString();
    };
    set(QStringLiteral("1"), starred + QStringLiteral("/*"));
    set(QStringLiteral("2"), plain);
    set(QStringLiteral("3"), file);
    set(QStringLiteral("5"), after);
    configurations->addItem(QStringLiteral("Archive"));
    open();
    // A name other than the default, so that the later check for "New Disc" shows that Get Files
    // starts a new image and doesn't just add to the one there.
    window->txtVolIdentifier->setText(QStringLiteral("Old Name"));
    window->cboConfigList->setCurrentIndex(0);
    window->cboConfigList_Click();
    window->cmdGetFiles_Click();

    // Everything keeps its path below the root.
    const auto below = [](const QString &local) { return frmWriteDisc::GetPathItem(local); };
    // The tree has a node for each folder on the way down, not just for the sources. The three
    // deepest folders are enough to start from, as their parents come up on the way.
    QStringList expected{QStringLiteral("/")};
    QString walked;
    for (const QString &folder : {starred + QStringLiteral("/2024"), plain + QStringLiteral("/winter"),
                                  QFileInfo(file).path()}) {
        walked.clear();
        // Adds each longer beginning of the path in turn: a/b/c gives /a, /a/b and /a/b/c. The
        // folders shared by the three paths come up more than once, hence removeDuplicates()
        // below.
        for (const QString &part : below(folder).split(u'/')) {
            walked += u'/' + part;
            expected << walked;
        }
    }
    expected.removeDuplicates();
    expected.sort();
    EXPECT_EQ(treeKeys(), expected);
    EXPECT_EQ(window->txtVolIdentifier->text(), QStringLiteral("New Disc"));
    // q1.txt, q2.txt, beach.jpg, snow.jpg and Plan.txt; the file behind the gap would make six.
    EXPECT_EQ(window->sbrStatus->panelText(2), QStringLiteral("Files: 5"));

    window->txtVolIdentifier->setText(QStringLiteral("Archive Disc"));
    window->cmdWriteDisc_Click();
    // The box is waited for because the disc may be read only when the write is over; the tools
    // below would otherwise see a half-written image.
    ASSERT_TRUE(waitForBox(QStringLiteral("Writing is complete!"))) << boxes.join(u'\n').toStdString();

    const QString listing = runTool(QStringLiteral("isoinfo"), {QStringLiteral("-J"), QStringLiteral("-l"), QStringLiteral("-i"), m_disc});
    EXPECT_TRUE(listing.contains(QStringLiteral("Directory listing of /") + below(starred) + QStringLiteral("/2024/")))
        << listing.toStdString();
    EXPECT_TRUE(listing.contains(QStringLiteral("Plan.txt"))) << listing.toStdString();
    EXPECT_FALSE(listing.contains(QStringLiteral("after-the-gap"))) << listing.toStdString();
    const QString out = extract();
    // diff -r prints nothing and returns 0 when both trees hold the same files with the same
    // bytes. The exit code starts at -1, so a diff that never ran can't pass as equal.
    for (const QString &folder : {starred, plain}) {
        int exitCode = -1;
        EXPECT_EQ(runTool(QStringLiteral("diff"), {QStringLiteral("-r"), folder, out + u'/' + below(folder)}, &exitCode),
                  QString());
        EXPECT_EQ(exitCode, 0);
    }
    EXPECT_EQ(readFile(out + u'/' + below(file)), "the plan\n");
    EXPECT_FALSE(QFileInfo::exists(out + u'/' + below(after)));
    // Nothing else is on the disc: the files extracted are exactly the sources'.
    const QStringList extracted =
        runTool(QStringLiteral("find"), {out, QStringLiteral("-type"), QStringLiteral("f")}).split(u'\n', Qt::SkipEmptyParts);
    // The comparisons above look just at the places where the sources belong. The count would also
    // show a file that ended up elsewhere on the disc.
    EXPECT_EQ(extracted.size(), 5) << extracted.join(u'\n').toStdString();
    EXPECT_TRUE(toc().contains(QStringLiteral("Archive Disc"))) << toc().toStdString();
}

// A source is read whole, however long its path.
TEST_F(WriteDiscTest, GetFilesReadsLongSourcesWhole)
{
    // Two folder names of 120 letters take the path past 255 characters while each name stays
    // within the usual limit of file systems. The assertion below makes sure that the path really
    // is that long.
    const QString folder = path(QString(120, u'a') + u'/' + QString(120, u'b'));
    const QString file = folder + QStringLiteral("/deep.txt");
    writeFile(file, "deep\n");
    ASSERT_GT(file.size(), 255);
    const QString configuration = TestEnvironment::programFolder() + QStringLiteral("/Configurations/Long.ZVB");
    writeFile(configuration, ("[Entries]\n1=" + file + "\n").toUtf8());
    configurations->addItem(QStringLiteral("Long"));
    open();
    window->cboConfigList->setCurrentIndex(0);
    window->cmdGetFiles_Click();
    // GetPathItem() cuts the leading slash and this puts it back, so the node's key equals the
    // folder's full path, with no character lost.
    const QString key = u'/' + frmWriteDisc::GetPathItem(folder);
    ASSERT_TRUE(window->node(key)) << treeKeys().join(u'\n').toStdString();
    selectNode(key);
    ASSERT_EQ(window->lvwImageFiles->rowCount(), 1);
    // The key of a list row is the whole path in the image, not just the file name in its first
    // column, so a cut anywhere along the path would show here.
    EXPECT_EQ(ListView::itemKey(window->lvwImageFiles->topLevelItem(0)), key + QStringLiteral("/deep.txt"));
}

// Removing and renaming act on the selected entry; a folder's rename re-keys the nodes
// below it; the root keeps its name; refusals keep the image.
TEST_F(WriteDiscTest, RemoveAndRenameThroughTheViews)
{
    // Three levels below the folder to be renamed, with files on each, and a sibling named other
    // that later serves as a name already taken.
    const QString source = path(QStringLiteral("Top"));
    writeFile(source + QStringLiteral("/a/b/c/deep.txt"), "deep\n");
    writeFile(source + QStringLiteral("/a/b/middle.txt"), "middle\n");
    writeFile(source + QStringLiteral("/a/side.txt"), "side\n");
    writeFile(source + QStringLiteral("/other/x.txt"), "x\n");
    open();
    std::unique_ptr<QMimeData> dropped(urlList({source}));
    drop(window->tvwDirectories->viewport(), *dropped);
    DiscEngine &engine = *window->CDWriterXP1;

    // Nothing selected in the list.
    window->lvwImageFiles->clearSelection();
    window->mnuFileRemoveFile->trigger();
    window->mnuFileRenameFile->trigger();
    // A box is recorded as its title, a colon and its text. The replacement puts the application's
    // name before the colon in both entries.
    EXPECT_EQ(boxes, (QStringList{": No Item Selected.", ": No Item Selected."}).replaceInStrings(
                         QStringLiteral(": "), QCoreApplication::applicationName() + QStringLiteral(": ")));
    boxes.clear();

    // The root cannot be renamed: no editor opens.
    selectNode(QStringLiteral("/"));
    window->mnuFileRenameDir->trigger();
    EXPECT_EQ(boxes.join(u'\n'), QCoreApplication::applicationName() + QStringLiteral(": Root directory can not be renamed."));
    // A rename is typed into a line edit that the view creates inside itself; finding none shows
    // that the refusal came before any editing began.
    EXPECT_FALSE(window->tvwDirectories->findChild<QLineEdit *>());
    boxes.clear();

    // A rename typed into the tree re-keys every node below the folder.
    selectNode(QStringLiteral("/Top/a"));
    window->mnuFileRenameDir->trigger();
    auto *editor = window->tvwDirectories->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("alpha"));
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    // The keys are whole paths, so renaming a has to change those of b and c too, although their
    // own texts stay the same. Top and other keep theirs.
    EXPECT_EQ(treeKeys(), (QStringList{"/", "/Top", "/Top/alpha", "/Top/alpha/b", "/Top/alpha/b/c", "/Top/other"}));
    EXPECT_EQ(window->node(QStringLiteral("/Top/alpha"))->text(0), QStringLiteral("alpha"));
    EXPECT_EQ(listRows().value(0).section(QStringLiteral(" | "), 0, 0), QStringLiteral("side.txt"));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();

    // A name the rules refuse keeps the old text and never reaches the engine.
    engine.setJolietNames(false);
    // Joliet was turned off just before because the level 1 setting has no say while it is on.
    engine.setIsoLevel1Names(true);
    bool cancel = false;
    // Called directly, without an editor, to see the cancel flag itself: it starts false and the
    // handler sets it to have the view drop the new text. TOOLONGNAME has eleven letters and no
    // extension, past the eight that level 1 allows.
    window->AfterLabelEdit(window->tvwDirectories, cancel, QStringLiteral("TOOLONGNAME"));
    EXPECT_TRUE(cancel);
    EXPECT_EQ(boxes.join(u'\n'), QCoreApplication::applicationName()
                                     + QStringLiteral(": Item Name violates ISO9660 Level 1 naming rules (8 + 3 Char Max)."));
    EXPECT_TRUE(window->node(QStringLiteral("/Top/alpha")));
    boxes.clear();
    engine.setJolietNames(true);

    // An engine refusal (the name is taken) keeps the image; the node shows what was typed.
    window->mnuFileRenameDir->trigger();
    // Looked up anew, because the editor of the first rename was closed by settle() and its
    // pointer must not be used again.
    editor = window->tvwDirectories->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("other"));
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    EXPECT_EQ(boxes.join(u'\n'), QCoreApplication::applicationName() + QStringLiteral(": Directory could not be renamed."));
    // From here on the node's text and its key differ: it reads "other" but is still /Top/alpha,
    // as in the engine's image. Code that needs the path has to go by the key.
    EXPECT_EQ(window->node(QStringLiteral("/Top/alpha"))->text(0), QStringLiteral("other"));
    EXPECT_TRUE(window->node(QStringLiteral("/Top/other")));
    boxes.clear();

    // A file renamed in the list; the list is read again from the engine.
    ASSERT_EQ(window->lvwImageFiles->rowCount(), 1);
    window->lvwImageFiles->topLevelItem(0)->setSelected(true);
    window->mnuFileRenameFile->trigger();
    editor = window->lvwImageFiles->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("beside.txt"));
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    EXPECT_EQ(listRows().value(0).section(QStringLiteral(" | "), 0, 0), QStringLiteral("beside.txt"));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();

    // Remove File without a question; the list shows the folder without it.
    window->lvwImageFiles->topLevelItem(0)->setSelected(true);
    // The row was selected again just before: the rename had the list filled anew, and the
    // selection made for it does not carry over.
    window->mnuFileRemoveFile->trigger();
    EXPECT_EQ(window->lvwImageFiles->rowCount(), 0);
    // Four files came in with the drop and one is gone, which leaves deep.txt, middle.txt and
    // x.txt.
    EXPECT_EQ(engine.ImageFileCount(), 3);

    // Remove Directory drops the folder's subtree, without a question.
    window->mnuFileRemoveDir->trigger();
    // The folder removed is /Top/alpha, the selected node, although its text reads "other" by now;
    // the real /Top/other stays. deep.txt and middle.txt go with it, and x.txt is the one file
    // left.
    EXPECT_EQ(treeKeys(), (QStringList{"/", "/Top", "/Top/other"}));
    EXPECT_EQ(engine.ImageFileCount(), 1);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();

    // Clear All Items empties the image without a question.
    window->txtVolIdentifier->setText(QStringLiteral("Mine"));
    // Typing a volume name renames the root node at once. Clearing then has to reset both the
    // image and this name.
    EXPECT_EQ(window->node(QStringLiteral("/"))->text(0), QStringLiteral("Mine"));
    window->mnuFileClear->trigger();
    EXPECT_EQ(treeKeys(), QStringList{QStringLiteral("/")});
    EXPECT_EQ(window->txtVolIdentifier->text(), QStringLiteral("New Disc"));
    EXPECT_EQ(window->sbrStatus->panelText(2), QStringLiteral("Files: 0"));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

TEST_F(WriteDiscTest, ContextMenusOfferTheirEntriesAndTheFileMenuStaysWhole)
{
    open();
    const QStringList whole = actionTexts(window->mnuFile, true);
    for (QWidget *control : {static_cast<QWidget *>(window->lvwImageFiles), static_cast<QWidget *>(window->tvwDirectories)}) {
        QStringList offered;
        // The menu holds up the mouse press until it closes, so the look at it is set up
        // beforehand and runs from a timer while it is open. Closing the menu there lets the press
        // return. If no menu comes up, the list stays empty and the comparison fails.
        QTimer::singleShot(50, [&] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                offered = actionTexts(menu, true);
                menu->close();
            }
        });
        // An item view gets its mouse events through its viewport, so the press has to go there
        // and not to the view.
        auto *view = static_cast<QAbstractItemView *>(control);
        QTest::mousePress(view->viewport(), Qt::RightButton, {}, QPoint(10, 10));
        if (control == window->lvwImageFiles)
            EXPECT_EQ(offered, (QStringList{"Clear All Items", "Remove File", "Rename File"}));
        else
            EXPECT_EQ(offered, (QStringList{"Clear All Items", "Remove Directory", "Rename Directory"}));
        // Checked after each popup: offering fewer entries in a context menu must not leave
        // entries of the File menu hidden.
        EXPECT_EQ(actionTexts(window->mnuFile, true), whole);
    }
}

// Copy in the volume identifier copies; the busy state refuses closing and keeps Get
// Files and the configuration list from emptying the image being written.
TEST_F(WriteDiscTest, CopyKeysStayWithTheTextAndTheBusyWindowStaysPut)
{
    configurations->addItem(QStringLiteral("Daily"));
    writeFile(path(QStringLiteral("a.txt")), "a\n");
    open();
    window->show();
    // Focus and key presses need a window that is really on the screen, so the test waits for it
    // before it types.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    std::unique_ptr<QMimeData> dropped(urlList({path(QStringLiteral("a.txt"))}));
    drop(window->lvwImageFiles->viewport(), *dropped);
    window->txtVolIdentifier->setText(QStringLiteral("Copy Me"));
    window->txtVolIdentifier->setFocus();
    window->txtVolIdentifier->selectAll();
    // Emptied first, so that the text found afterwards can only come from the key press.
    QApplication::clipboard()->clear();
    QTest::keyClick(window->txtVolIdentifier, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Copy Me"));
    QTest::keyClick(window->txtVolIdentifier, Qt::Key_X, Qt::ControlModifier);
    // Ctrl+X may cut the text and nothing more: the window stays open, and the image and the list
    // keep their file.
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->CDWriterXP1->ImageFileCount(), 1);
    EXPECT_EQ(window->lvwImageFiles->rowCount(), 1);

    window->cboConfigList->setCurrentIndex(0);
    window->cboConfigList_Click();
    // Puts the window into its busy state without a write, so the locks can be checked one by one
    // with no race against a real one. Cancel goes the other way and is enabled just while the
    // window is busy.
    window->EnableForm(false);
    for (QWidget *control : std::initializer_list<QWidget *>{window->cboConfigList, window->cmdGetFiles,
                                                             window->cmdWriteDisc, window->tvwDirectories,
                                                             window->lvwImageFiles, window->txtVolIdentifier,
                                                             window->cboDevices, window->chkUseBurnProof})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_FALSE(window->mnuFile->menuAction()->isEnabled());
    EXPECT_TRUE(window->cmdCancel->isEnabled());
    // close() returns false when the window turns the close event down, so a write in progress
    // can't lose its window.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    window->EnableForm(true);
    EXPECT_TRUE(window->cboConfigList->isEnabled());
    EXPECT_TRUE(window->cmdGetFiles->isEnabled());
    EXPECT_FALSE(window->cmdCancel->isEnabled());
    window->cboConfigList->setCurrentIndex(-1);
    // Leaving the busy state does not enable everything alike: Get Files comes back only when a
    // configuration is chosen, as the two calls with index 0 and index -1 show.
    window->EnableForm(true);
    EXPECT_FALSE(window->cmdGetFiles->isEnabled());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    EXPECT_TRUE(window->close());
    // Closing only schedules the deletion. Delivering the deferred deletes here carries it out,
    // after which the window pointer has to read null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
}

// The two helpers cut at opposite ends. GetLastPathItem() keeps what follows the last slash,
// GetPathItem() drops everything up to and including the first, so data/Notes.txt loses its folder
// while /data/Notes.txt loses just the slash. A path without a slash comes back whole from both.
TEST_F(WriteDiscTest, PathItems)
{
    EXPECT_EQ(frmWriteDisc::GetLastPathItem(QStringLiteral("/data/Notes.txt")), QStringLiteral("Notes.txt"));
    EXPECT_EQ(frmWriteDisc::GetLastPathItem(QStringLiteral("Notes.txt")), QStringLiteral("Notes.txt"));
    EXPECT_EQ(frmWriteDisc::GetLastPathItem(QStringLiteral("/")), QString());
    EXPECT_EQ(frmWriteDisc::GetPathItem(QStringLiteral("/data/Notes.txt")), QStringLiteral("data/Notes.txt"));
    EXPECT_EQ(frmWriteDisc::GetPathItem(QStringLiteral("data/Notes.txt")), QStringLiteral("Notes.txt"));
    EXPECT_EQ(frmWriteDisc::GetPathItem(QStringLiteral("Notes.txt")), QStringLiteral("Notes.txt"));
    // Read whole: a path past 255 characters keeps every character.
    const QString longPath = QStringLiteral("/") + QString(300, u'd') + QStringLiteral("/end.txt");
    // The path starts with its first slash, so cutting one character gives the expected rest, 300
    // letters and the file name.
    EXPECT_EQ(frmWriteDisc::GetPathItem(longPath), longPath.mid(1));
    EXPECT_TRUE(frmWriteDisc::IsPathDirectory(path(QString())));
    writeFile(path(QStringLiteral("f.txt")), "f");
    EXPECT_FALSE(frmWriteDisc::IsPathDirectory(path(QStringLiteral("f.txt"))));
}
