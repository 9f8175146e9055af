/*
 * These tests drive the notice window through its whole life without waiting for real time. Each
 * one sets the fake screen areas, fills in the notice's public settings, calls ShowTip and then
 * fires the two timers by hand: the display timer moves the window, the delay timer counts the
 * dwell. Geometry, captions and the two signals are read between ticks. The areas must be in place
 * before ShowTip, and a changed application font before the window is built. One test lets the
 * real timers run.
 */
#include "platform/controls/plaintip.h"
#include "program/ui/desktopscreen.h"
#include "program/wizard/frmtip.h"
#include "tests/testmain/testdesktopscreen.h"
#include "tests/testmain/testenvironment.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A work area of our own: 1024 x 740 below a 28-pixel band at the top of a 1024 x 768
// screen.
const QRect WorkArea(0, 28, 1024, 712);

// Runs one tick of an active timer, as its time having come would.
bool tick(QTimer *timer)
{
    // Emitting timeout would run the handler of a stopped timer too, so the check is what lets the
    // loops over tick() end: they go on until a handler stops its timer.
    if (!timer->isActive())
        return false;
    // The signal is emitted by name and its handlers run before the call returns, so the caller
    // can read the window's new position or caption at once.
    QMetaObject::invokeMethod(timer, "timeout");
    return true;
}

// Fixture holding one fresh frmTip per test on the fake work area. The helpers split a notice's
// life in two: announce() sets it up and starts it, slide() carries it through one movement.
class NoticeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestDesktopScreen::setAreas([] { return DesktopScreen::Areas{QRect(0, 0, 1024, 768), WorkArea, {}}; });
        tip = std::make_unique<frmTip>();
    }
    void TearDown() override { TestDesktopScreen::setAreas({}); }

    // Every setting is written before ShowTip, which starts the notice from them. The default
    // caption is the button's designed one, so tests that watch for a changed caption pass
    // another.
    void announce(qint32 delay, bool countDown, bool button, const QString &caption = QStringLiteral("&Defer"))
    {
        tip->setTipText(QStringLiteral("Preparing to backup using configuration Office"));
        tip->TipDelay = delay;
        tip->TipCountDown = countDown;
        tip->TipButton = button;
        tip->TipButtonCaption = caption;
        tip->ShowTip();
    }

    // Ticks the display timer until it stops; the tops the window took on the way.
    QList<int> slide()
    {
        // The top is read after each tick, so the list holds the position the last tick left, and
        // its size is the number of ticks. With no dwell between them, rise and descent come out
        // as one list.
        QList<int> tops;
        while (tick(tip->tmrTipDisplay))
            tops << tip->y();
        return tops;
    }

    // QRect::bottom() is the last row inside the rectangle; this is the first row below it, 28 +
    // 712 = 740, which is what top plus height of a resting window gives.
    int workBottom() const { return WorkArea.y() + WorkArea.height(); }

    std::unique_ptr<frmTip> tip;
};

TEST_F(NoticeTest, RisesToTheWorkAreasCornerCountsDownAndSinksOnce)
{
    QSignalSpy closing(tip.get(), &NoticeWindow::TipClosing);
    QSignalSpy clicked(tip.get(), &NoticeWindow::ButtonClicked);
    announce(10000, true, true);
    EXPECT_FALSE(tip->isVisible()) << "it first shows at the display timer's first tick";
    EXPECT_EQ(tip->y(), workBottom()) << "placed just below the work area";
    // Half a second passes before the window first shows; that first tick changes the interval to
    // the 10 ms of the movement.
    EXPECT_EQ(tip->tmrTipDisplay->interval(), 500);

    const QList<int> rising = slide();
    ASSERT_GT(rising.size(), 10);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->tmrTipDisplay->interval(), 10);
    // Sorted when read backwards means that no top is greater than the one before it. Equal
    // neighbours would pass.
    EXPECT_TRUE(std::is_sorted(rising.rbegin(), rising.rend())) << "it only rises";
    EXPECT_EQ(tip->y() + tip->height(), workBottom()) << "its bottom meets the work area's bottom";
    EXPECT_EQ(tip->x() + tip->width(), WorkArea.right() + 1 - 2) << "2 pixels from the right edge";
    // Steps of 50 twips: 10/3 pixels a tick.
    EXPECT_NEAR(rising.first(), workBottom() - 3, 1);
    // The height in twips, at 15 to a pixel, divided by 50 and rounded up. A notice 61 pixels high
    // has 915 twips, and (915 + 49) / 50 gives 19 ticks, the last one a shorter step.
    EXPECT_EQ(rising.size(), (tip->height() * 15 + 49) / 50);

    // The caption is taken before the first tick, so that the starting count is in the list as
    // well.
    QStringList captions{tip->TipCaption->text()};
    EXPECT_EQ(tip->tmrTipDelay->interval(), 1000);
    // The dwell ends when its timer stops or the display timer starts again for the descent;
    // either one ends the loop.
    while (!tip->tmrTipDisplay->isActive() && tick(tip->tmrTipDelay))
        captions << tip->TipCaption->text();
    QStringList expected;
    // 10000 ms at one tick a second count from 10 down to 0, which makes eleven captions with the
    // starting one.
    for (int count = 10; count >= 0; --count)
        expected << QStringLiteral("Pendrel (%1)").arg(count);
    EXPECT_EQ(captions, expected);
    EXPECT_FALSE(tip->tmrTipDelay->isActive()) << "the dwell is over";

    const QList<int> sinking = slide();
    EXPECT_TRUE(std::is_sorted(sinking.begin(), sinking.end()));
    EXPECT_GE(tip->y(), workBottom()) << "out of sight";
    // A notice that runs out raises TipClosing once, with the button's caption as its argument,
    // and ButtonClicked not at all.
    ASSERT_EQ(closing.count(), 1);
    EXPECT_EQ(closing.at(0).at(0).toString(), QStringLiteral("&Defer"));
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_FALSE(tip->isVisible());
    EXPECT_FALSE(tip->isLoaded());
    // A false result here means that the delay timer is stopped, so nothing is left to wake the
    // unloaded notice.
    EXPECT_FALSE(tick(tip->tmrTipDelay));
}

// A desktop whose work area takes in its taskbar (a desk of several monitors) or whose
// notification area lies in the work area's corner: the notice rests on the notification
// area, in the corner beside it, covering none of it; elsewhere it rests on the work
// area's bottom.
TEST_F(NoticeTest, RestsAboveTheNotificationAreaItWouldCover)
{
    // The screen starts at x = 1400, as a right-hand monitor does, so a position reckoned from 0
    // would fail. It is given as the work area too, which leaves only the tray to keep the notice
    // up.
    const QRect screen(1400, 0, 1400, 1000);
    struct Case
    {
        const char *name;
        QRect tray;
        int bottom;
    };
    // The first tray spans x 2754 to 2776 and y 976 to 998, inside the corner the notice wants, so
    // the bottom becomes 976. A tray at the top or at the left leaves it at 1000.
    const Case cases[] = {
        {"tray in the taskbar the work area takes in", QRect(2754, 976, 23, 23), 976},
        {"tray of a taller area", QRect(2600, 950, 150, 50), 950},
        {"tray at the screen's top", QRect(2754, 1, 23, 23), 1000},
        {"tray at the bottom left", QRect(1402, 976, 23, 23), 1000},
        {"no tray", QRect(), 1000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestDesktopScreen::setAreas([&] { return DesktopScreen::Areas{screen, screen, c.tray}; });
        // A new window for each case, so that no position is carried over from the case before.
        tip = std::make_unique<frmTip>();
        announce(5000, true, true);
        EXPECT_EQ(tip->y(), c.bottom) << "it rises from that line";
        const QList<int> rising = slide();
        ASSERT_FALSE(rising.isEmpty());
        EXPECT_EQ(tip->y() + tip->height(), c.bottom);
        EXPECT_EQ(tip->x() + tip->width(), screen.right() + 1 - 2) << "in the right-hand corner";
        // QRect::intersects is false for a null rectangle, so the case without a tray passes here
        // too.
        EXPECT_FALSE(tip->geometry().intersects(c.tray));
        EXPECT_TRUE(screen.contains(tip->geometry()));
        tip->HideTip();
    }
}

// A configuration's name of one long word (40 Greek letters) shows whole, clear of the
// action button, at the desktop's font and at 14 points, the notice inside the work area.
TEST_F(NoticeTest, ALongWordShowsWholeBesideTheButton)
{
    const QString word = QStringLiteral("\u03b1\u03c1\u03c7\u03b5\u03b9\u03bf\u03b8\u03b5\u03c4\u03b7").repeated(4);
    ASSERT_EQ(word.size(), 40);
    // The application font outlives the test, so it is kept here and put back at the end.
    const QFont desktop = QApplication::font();
    for (const double points : {desktop.pointSizeF(), 14.0}) {
        SCOPED_TRACE(points);
        QFont larger = desktop;
        larger.setPointSizeF(points);
        // Set before the window is built, so that the notice is laid out with this font from the
        // start.
        QApplication::setFont(larger);
        tip = std::make_unique<frmTip>();
        tip->setTipText(QStringLiteral("Preparing to backup using configuration ") + word);
        tip->TipDelay = 5000;
        tip->TipButton = true;
        tip->ShowTip();
        slide();
        const QRect text = tip->TipText->geometry();
        const QRect button = tip->cmdTipbutton->geometry();
        // The label is at least as wide as the unbroken word; any narrower and the word would be
        // cut or split.
        EXPECT_GE(text.width(), tip->TipText->fontMetrics().horizontalAdvance(word));
        EXPECT_GE(text.height(), tip->TipText->heightForWidth(text.width()));
        EXPECT_FALSE(text.intersects(button)) << "text " << text.right() << ", button from " << button.left();
        // Measured without the ampersand, which marks the shortcut key and takes no room on the
        // button.
        EXPECT_GE(button.width(), tip->cmdTipbutton->fontMetrics().horizontalAdvance("Defer"));
        EXPECT_TRUE(tip->rect().contains(text.united(button)));
        EXPECT_TRUE(WorkArea.contains(tip->geometry()));
        tip->HideTip();
    }
    QApplication::setFont(desktop);
}

// A name wider than the screen leaves beside the button is shortened in its middle, never
// cut mid-letter at the notice's edge; the whole text is the tip.
TEST_F(NoticeTest, ANameTooLongForTheScreenIsShortenedWithItsWholeInTheTip)
{
    // The phrase has 34 characters, so eight of them give 272, cut to 250. It has no spaces, which
    // leaves no place to wrap, and the cut ends the name in "of_t".
    const QString name = QStringLiteral("Archive_of_the_family_photographs_").repeated(8).left(250);
    ASSERT_EQ(name.size(), 250);
    const QString whole = QStringLiteral("Preparing to backup using configuration ") + name;
    const QFont desktop = QApplication::font();
    for (const double points : {desktop.pointSizeF(), 14.0}) {
        SCOPED_TRACE(points);
        QFont larger = desktop;
        larger.setPointSizeF(points);
        QApplication::setFont(larger);
        tip = std::make_unique<frmTip>();
        tip->setTipText(whole);
        tip->TipDelay = 5000;
        tip->TipButton = true;
        tip->ShowTip();
        slide();
        const QLabel &text = *tip->TipText;
        const QString shown = text.text();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Preparing to backup using configuration Archive_of"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(name.right(4))) << shown.toStdString();
        // The label breaks lines at spaces, so each piece between spaces must fit its width, the
        // shortened name among them.
        for (const QString &word : shown.split(u' '))
            EXPECT_LE(text.fontMetrics().horizontalAdvance(word), text.width()) << word.toStdString();
        EXPECT_GE(text.height(), text.heightForWidth(text.width()));
        EXPECT_EQ(text.toolTip(), PlainTip::of(whole));
        // Qt shows tool tips only for active windows unless this attribute is set, and the notice
        // does not take activation when it shows.
        EXPECT_TRUE(tip->testAttribute(Qt::WA_AlwaysShowToolTips));
        EXPECT_FALSE(text.geometry().intersects(tip->cmdTipbutton->geometry()));
        EXPECT_TRUE(WorkArea.contains(tip->geometry()));
        tip->HideTip();
    }
    QApplication::setFont(desktop);
    // A short text again has no tip.
    tip->setTipText(QStringLiteral("Preparing to backup using configuration Office"));
    tip->ShowTip();
    EXPECT_EQ(tip->TipText->text(), "Preparing to backup using configuration Office");
    EXPECT_TRUE(tip->TipText->toolTip().isEmpty());
}

// Pressing the button ends the notice at once, whatever it was doing. The test then looks at what
// is reset (the controls) and what stays (the caller's settings), by showing a second notice.
TEST_F(NoticeTest, APressWhileRisingRaisesOnlyButtonClickedAndTheSettingsLiveOn)
{
    QSignalSpy closing(tip.get(), &NoticeWindow::TipClosing);
    QSignalSpy clicked(tip.get(), &NoticeWindow::ButtonClicked);
    const QImage tick16 = QImage(16, 16, QImage::Format_ARGB32);
    tip->TipButtonPicture = OlePicture::fromBitmap(tick16);
    announce(5000, false, true, QStringLiteral("OK"));
    for (int k = 0; k < 5; ++k)
        tick(tip->tmrTipDisplay);
    // Five steps of 10/3 pixels raise the window by about 17, less than its height, so the press
    // comes in mid-movement.
    EXPECT_GT(tip->y() + tip->height(), workBottom()) << "still rising";
    EXPECT_FALSE(tip->cmdTipbutton->icon().isNull());
    tip->cmdTipbutton->click();

    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toString(), QStringLiteral("OK"));
    EXPECT_EQ(closing.count(), 0);
    EXPECT_FALSE(tip->isVisible());
    EXPECT_FALSE(tip->tmrTipDisplay->isActive());
    EXPECT_FALSE(tip->tmrTipDelay->isActive());
    // The controls as designed; the public settings as the caller left them.
    EXPECT_EQ(tip->cmdTipbutton->text(), QStringLiteral("&Defer"));
    EXPECT_TRUE(tip->cmdTipbutton->icon().isNull());
    EXPECT_EQ(tip->TipButtonCaption, QStringLiteral("OK"));
    EXPECT_EQ(tip->TipDelay, 5000);
    EXPECT_FALSE(tip->TipButtonPicture.isNull());

    // The next notice without a caption keeps the button's; the stored picture returns.
    announce(0, false, true, QString());
    EXPECT_EQ(tip->cmdTipbutton->text(), QStringLiteral("&Defer"));
    EXPECT_FALSE(tip->cmdTipbutton->icon().isNull());
}

// With a delay of 0 the display timer is not stopped between rising and sinking, so one slide()
// covers both and TipClosing has come by its end.
TEST_F(NoticeTest, NoDelayRisesAndSinksAtOnceAndAHiddenButtonStillNamesTheEvent)
{
    QSignalSpy closing(tip.get(), &NoticeWindow::TipClosing);
    announce(0, false, true);
    const int withButton = tip->width();
    tip->HideTip();
    EXPECT_EQ(closing.count(), 0) << "HideTip raises nothing";
    EXPECT_FALSE(tip->isVisible());

    announce(0, false, false, QStringLiteral("OK"));
    EXPECT_TRUE(tip->cmdTipbutton->isHidden());
    // 1185 twips at 15 to a pixel are 79 pixels.
    EXPECT_EQ(withButton - tip->width(), 79) << "narrower by the button's 1185 twips";
    slide();
    EXPECT_FALSE(tip->tmrTipDelay->isActive());
    ASSERT_EQ(closing.count(), 1);
    // "OK" was asked for together with a hidden button, and such a caption is not put on it; the
    // event carries the text the button still has.
    EXPECT_EQ(closing.at(0).at(0).toString(), QStringLiteral("&Defer"));
}

TEST_F(NoticeTest, ALongTextWrapsAndTheButtonStaysLevelWithItsBottom)
{
    announce(1000, false, true);
    const int oneLine = tip->height();
    tip->HideTip();
    tip->setTipText(QStringLiteral("Backup Completed - With Warnings. ").repeated(6));
    // Only the text is new; delay and button are still set from the announce() above.
    tip->ShowTip();
    EXPECT_EQ(tip->TipText->width(), 120) << "1800 twips";
    EXPECT_GT(tip->height(), oneLine + 30);
    EXPECT_NEAR(tip->cmdTipbutton->geometry().bottom(), tip->TipText->geometry().bottom(), 1);
    // bottom() is the text's last row, so 1 is added to get past it, and then a margin of 8
    // pixels.
    EXPECT_EQ(tip->height(), tip->TipText->geometry().bottom() + 1 + 8);
}

// The first notice is left resting in its dwell. ShowTip must stop that dwell, or its timer would
// send the new notice down too early.
TEST_F(NoticeTest, ANewNoticeOnAWindowThatIsUpStartsAgainFromBelow)
{
    announce(5000, false, true);
    slide();
    ASSERT_TRUE(tip->tmrTipDelay->isActive());
    announce(5000, false, true, QStringLiteral("OK"));
    EXPECT_FALSE(tip->tmrTipDelay->isActive());
    EXPECT_EQ(tip->y(), workBottom());
    slide();
    EXPECT_EQ(tip->y() + tip->height(), workBottom());
}

// Real timers: a warning period under half a second with the count-down starts the count
// at 0, and the notice must still go away.
TEST_F(NoticeTest, AShortCountDownStillEnds)
{
    QSignalSpy closing(tip.get(), &NoticeWindow::TipClosing);
    announce(400, true, true);
    // wait() runs the event loop, so the timers fire by themselves; the limit only stops a hang.
    EXPECT_TRUE(closing.wait(TestEnvironment::HangGuardMilliseconds));
    EXPECT_EQ(closing.count(), 1);
    EXPECT_EQ(tip->TipCaption->text(), QStringLiteral("Pendrel")) << "unloaded";
}

TEST_F(NoticeTest, TheNoticeWindowIsTheOneInstalled)
{
    frmTip::install();
    std::unique_ptr<NoticeWindow> made(NoticeWindow::create());
    // The factory is shared by the whole process, so it is cleared before the first ASSERT, which
    // could leave the test early.
    NoticeWindow::setFactory({});
    ASSERT_TRUE(qobject_cast<frmTip *>(made.get()));
    EXPECT_EQ(made->objectName(), QStringLiteral("frmTip"));
    EXPECT_TRUE(made->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(made->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(made->windowFlags().testFlag(Qt::FramelessWindowHint));
}

} // namespace
