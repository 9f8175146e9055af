/*
 * Checks the tip window from the outside: a test registers controls with AddTool, delivers help
 * and leave events with hover and send, and then reads the window's text, look, place and
 * visibility. One window serves the Tooltip objects of the thread, so the delays and the current
 * tip are state that the steps of a test share. Going from one tip to the next, a test first takes
 * the old one away and either waits out the re-show delay or has set it to 0. Arguments that do
 * not convert are checked through the collected reports.
 */
#include "tests/tooltip/tooltipfixture.h"
#include "tests/testmain/testenvironment.h"

#include <QListWidget>
#include <QStyle>

#include <new>

TEST_F(TooltipTest, AHelpEventOverAToolShowsItsTipAndNothingElseIsTaken)
{
    ASSERT_TRUE(tips->AddTool(cmdOK, QStringLiteral("Confirm the changes")));
    // cmdCancel has no tool yet, so its help event must go untaken.
    EXPECT_FALSE(hover(cmdCancel));
    EXPECT_FALSE(window().isVisible());

    EXPECT_TRUE(hover(cmdOK));
    ASSERT_TRUE(window().isVisible());
    EXPECT_EQ(window().tipText(), QStringLiteral("Confirm the changes"));
    ASSERT_NE(window().currentTool(), nullptr);
    // A widget's tool is known by the widget's address.
    EXPECT_EQ(window().currentTool()->uId, quintptr(cmdOK));
    // Below the pointer, not over it.
    EXPECT_GT(window().geometry().top(), cmdOK->mapToGlobal(cmdOK->rect().center()).y());

    // The tool's own Qt tooltip never shows over ours.
    cmdCancel->setToolTip(QStringLiteral("plain"));
    tips->AddTool(cmdCancel, QStringLiteral("ours"));
    send(cmdOK, QEvent::Leave);
    // Until the re-show delay has passed, the next tip could still be held back when its text is
    // read; the 20 ms are slack.
    QTest::qWait(window().delayTime(TipWindow::ReShow) + 20);
    EXPECT_TRUE(hover(cmdCancel));
    EXPECT_EQ(shownText(), QStringLiteral("ours"));
}

TEST_F(TooltipTest, TipsShowTheLookOfTheirOwnRecord)
{
    // With a re-show delay of 0 the second tip needs no wait after the first one has gone.
    tips->SetDelayTimes(QVariant(), QVariant(), 0);
    // The first tool has every setting; the second only the defaults, and shows none of
    // the first tool's look after it.
    ASSERT_TRUE(tips->AddTool(cmdOK, QStringLiteral("Body"), 0x00FF0000, 0x0000FFFF, true,
                              QStringLiteral("   Title   "), ttiWarning, ttsmDefault, 5));
    ASSERT_TRUE(tips->AddTool(cmdCancel, QStringLiteral("Plain")));

    ASSERT_TRUE(hover(cmdOK));
    // AddTool was given three blanks on either side; the window shows the title trimmed.
    EXPECT_EQ(window().title(), QStringLiteral("Title"));
    EXPECT_EQ(window().titleIcon(), ttiWarning);
    EXPECT_EQ(window().tipTextColor(), 0x00FF0000u);
    EXPECT_EQ(window().tipBkColor(), 0x0000FFFFu);
    EXPECT_TRUE(window().isBalloon());
    EXPECT_EQ(window().margin(), QMargins(5, 5, 5, 5));
    // Copied now, because the same window lays out the second tip and its text rectangle changes
    // with it.
    const QRect balloonText = window().textRect();

    send(cmdOK, QEvent::Leave);
    ASSERT_TRUE(hover(cmdCancel));
    EXPECT_EQ(window().title(), QString());
    EXPECT_EQ(window().titleIcon(), ttiNone);
    EXPECT_EQ(window().tipBkColor(), OleColors::systemColor(OleColors::InfoBackground));
    EXPECT_EQ(window().tipTextColor(), OleColors::systemColor(OleColors::InfoText));
    EXPECT_FALSE(window().isBalloon());
    EXPECT_EQ(window().margin(), QMargins());
    // The title row and the margins pushed the first text down.
    EXPECT_GT(balloonText.top(), window().textRect().top());

    // As drawn: the tip's inside is its back colour.
    const QImage shot = window().grab().toImage();
    EXPECT_EQ(shot.pixelColor(2, 2), OleColors::fromColorRef(OleColors::systemColor(OleColors::InfoBackground)));
}

TEST_F(TooltipTest, TitlesAndColoursFollowTheirRules)
{
    tips->SetDelayTimes(QVariant(), QVariant(), 0);
    // What AddTool is given, followed by what the window must then show; the name marks the case
    // in a failure's trace.
    struct Case
    {
        const char *name;
        QString title;
        TooltipIcon icon;
        QVariant backColor;
        QString shownTitle;
        TooltipIcon shownIcon;
        ColorRef shownBack;
    };
    const QString longTitle(100, u'T');
    // A colour with the top bit set names a system colour by its index: 0x80000005 is index 5, the
    // window background. 0x40000000 is neither such an index nor a plain colour and ends as 0,
    // black.
    const Case cases[] = {
        {"blank title: neither title nor icon", QStringLiteral("    "), ttiError, QVariant(), QString(), ttiNone,
         OleColors::systemColor(OleColors::InfoBackground)},
        {"long title cut to 80", longTitle, ttiInfo, QVariant(), longTitle.left(80), ttiInfo,
         OleColors::systemColor(OleColors::InfoBackground)},
        {"system colour translated", QStringLiteral("t"), ttiNone, QVariant(0x80000005u), QStringLiteral("t"),
         ttiNone, OleColors::systemColor(OleColors::Window)},
        {"untranslatable colour is black", QStringLiteral("t"), ttiNone, QVariant(0x40000000u),
         QStringLiteral("t"), ttiNone, 0},
        {"colour that is no number is black", QStringLiteral("t"), ttiNone, QVariant(QStringLiteral("red")),
         QStringLiteral("t"), ttiNone, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a control of its own, deleted at the end of the round along with its tool
        // and record. With one control for all cases, the record added first would go on deciding
        // the look.
        auto *control = new QPushButton(host.get());
        control->setGeometry(10, 50, 50, 20);
        ASSERT_TRUE(tips->AddTool(control, QStringLiteral("text"), QVariant(), c.backColor, false, c.title, c.icon));
        // The record keeps the title untrimmed and cut to TitleLength: the blank title still
        // counts 4 characters here, though the window shows none.
        EXPECT_EQ(tips->tools().last().title.size(), std::min<qsizetype>(c.title.size(), Tooltip::TitleLength));
        ASSERT_TRUE(hover(control));
        EXPECT_EQ(window().title(), c.shownTitle);
        EXPECT_EQ(window().titleIcon(), c.shownIcon);
        EXPECT_EQ(window().tipBkColor(), c.shownBack);
        delete control;
    }
}

TEST_F(TooltipTest, WidthWrapsTheTextAndAlignmentAppliesToBothPasses)
{
    tips->SetDelayTimes(QVariant(), QVariant(), 0);
    const QString longLine = QStringLiteral("A long sentence that runs on and on well past three hundred pixels of "
                                            "width when it is set in the tip's font.\nSecond line");
    // Both tools get the same text, so the differences measured below come from the last two
    // arguments alone, the alignment and the width.
    ASSERT_TRUE(tips->AddTool(cmdOK, longLine, QVariant(), QVariant(), false, QString(), ttiNone, ttsmDefault, 0,
                              false, false, ttaLeft, 0));
    ASSERT_TRUE(tips->AddTool(cmdCancel, longLine, QVariant(), QVariant(), false, QString(), ttiNone, ttsmDefault,
                              0, false, false, ttaCentered, 300));

    ASSERT_TRUE(hover(cmdOK));
    const int lineHeight = window().fontMetrics().height();
    // No width: lines break only at the text's line breaks.
    EXPECT_GT(window().textRect().width(), 300);
    // The text holds one line break, so unwrapped it stands two lines high; wrapping its first
    // sentence at 300 pixels makes it at least three below.
    EXPECT_LT(window().textRect().height(), 3 * lineHeight);
    EXPECT_FALSE(window().measureFlags() & Qt::AlignHCenter);

    send(cmdOK, QEvent::Leave);
    ASSERT_TRUE(hover(cmdCancel));
    EXPECT_LE(window().textRect().width(), 300);
    EXPECT_GE(window().textRect().height(), 3 * lineHeight);
    EXPECT_TRUE(window().measureFlags() & Qt::TextWordWrap);
    EXPECT_TRUE(window().measureFlags() & Qt::AlignHCenter);
    // Grabbing paints the window at once, so the flags of the drawing pass are there to compare
    // with those of the measuring pass.
    window().grab();
    EXPECT_TRUE(window().textFlags() & Qt::AlignHCenter);
}

TEST_F(TooltipTest, RectangularTipsUnrollAndBalloonsNever)
{
    tips->SetDelayTimes(QVariant(), QVariant(), 0);
    ASSERT_TRUE(tips->AddTool(cmdOK, QStringLiteral("unrolls"), QVariant(), QVariant(), false, QString(), ttiNone,
                              ttsmCenter));
    // The balloon asks for an animation as well; that it stands still below is therefore due to
    // its being a balloon, not to a missing setting.
    ASSERT_TRUE(tips->AddTool(cmdCancel, QStringLiteral("balloon"), QVariant(), QVariant(), true, QString(),
                              ttiNone, ttsmLeftToRight));

    ASSERT_TRUE(hover(cmdOK));
    EXPECT_TRUE(window().isAnimating());
    // During the animation the window already has its full width and the mask lets only a part of
    // it show.
    EXPECT_LT(window().mask().boundingRect().width(), window().width());
    QTRY_VERIFY_WITH_TIMEOUT(!window().isAnimating(), TestEnvironment::HangGuardMilliseconds);
    // An empty mask is no mask: the whole rectangle is visible.
    EXPECT_TRUE(window().mask().isEmpty());

    send(cmdOK, QEvent::Leave);
    ASSERT_TRUE(hover(cmdCancel));
    EXPECT_FALSE(window().isAnimating());
    // The balloon's outline is its shape.
    EXPECT_FALSE(window().mask().isEmpty());
}

TEST_F(TooltipTest, TipsGoWhenThePointerLeavesOrPressesOrTheirTimeIsUp)
{
    int pops = 0;
    QObject::connect(tips.get(), &Tooltip::Pop, [&pops] { ++pops; });
    int shows = 0;
    // Show is also the name of the method that takes a control, so the signal without arguments
    // has to be picked out.
    QObject::connect(tips.get(), qOverload<>(&Tooltip::Show), [&shows] { ++shows; });
    // 150 ms is the time a tip stays up. It is short for the sake of the last step; the three
    // actions before it follow their hover directly.
    tips->SetDelayTimes(QVariant(), 150, 0);
    ASSERT_TRUE(tips->AddTool(cmdOK, QStringLiteral("tip")));

    const std::pair<const char *, std::function<void()>> actions[] = {
        {"leave", [this] { send(cmdOK, QEvent::Leave); }},
        {"press", [this] { QTest::mousePress(cmdOK, Qt::LeftButton); }},
        {"hide", [this] { cmdOK->hide(); }},
    };
    for (const auto &[name, action] : actions) {
        SCOPED_TRACE(name);
        cmdOK->show();
        ASSERT_TRUE(hover(cmdOK));
        EXPECT_TRUE(window().isVisible());
        action();
        EXPECT_FALSE(window().isVisible());
    }
    // The hide case ran last, and the timed tip needs the button on the screen again.
    cmdOK->show();
    // One show and one pop for each of the three actions; the tip that runs out of time adds the
    // fourth pop.
    EXPECT_EQ(shows, 3);
    EXPECT_EQ(pops, 3);

    ASSERT_TRUE(hover(cmdOK));
    QTRY_VERIFY_WITH_TIMEOUT(!window().isVisible(), TestEnvironment::HangGuardMilliseconds);
    EXPECT_EQ(pops, 4);
}

TEST_F(TooltipTest, DelayTimes)
{
    // Read before any delay is set, as the value the reset further down must bring back.
    const int automatic = window().delayTime(TipWindow::Initial);
    tips->SetDelayTimes(100, 2000, 50);
    EXPECT_EQ(window().delayTime(TipWindow::Initial), 100);
    EXPECT_EQ(window().delayTime(TipWindow::AutoPop), 2000);
    EXPECT_EQ(window().delayTime(TipWindow::ReShow), 50);

    // One argument sets that delay alone.
    tips->SetDelayTimes(QVariant(), 30000);
    EXPECT_EQ(window().delayTime(TipWindow::Initial), 100);
    EXPECT_EQ(window().delayTime(TipWindow::AutoPop), 30000);
    EXPECT_EQ(window().delayTime(TipWindow::ReShow), 50);

    // None: the automatic proportions of the initial delay.
    tips->SetDelayTimes();
    // An automatic initial delay of 500 ms, for example, gives 5000 for AutoPop and 100 for
    // ReShow.
    EXPECT_EQ(window().delayTime(TipWindow::Initial), automatic);
    EXPECT_EQ(window().delayTime(TipWindow::AutoPop), automatic * 10);
    EXPECT_EQ(window().delayTime(TipWindow::ReShow), automatic / 5);

    // The delays are the shared window's, whichever object sets them.
    Tooltip other;
    other.SetDelayTimes(QVariant(), QVariant(), 7);
    EXPECT_EQ(window().delayTime(TipWindow::ReShow), 7);

    // The caller sees AlreadyReported in both cases; the particular number stands in reports, 13
    // for a text that is no number and 6 for 3e9, which is above 2147483647, the largest 32-bit
    // int.
    EXPECT_EQ(errorNumberOf([&] { tips->SetDelayTimes(QStringLiteral("soon")); }), ComponentError::AlreadyReported);
    EXPECT_EQ(errorNumberOf([&] { tips->SetDelayTimes(QVariant(), 3e9); }), ComponentError::AlreadyReported);
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports[0].number, 13);
    EXPECT_EQ(reports[0].procedure, QStringLiteral("SetDelayTimes"));
    EXPECT_EQ(reports[1].number, 6) << "a delay out of range overflows";
}

TEST_F(TooltipTest, AnInitialDelayLongerThanTheRestHoldsTheTipBack)
{
    // Qt sends a help event once the pointer has rested for the style's wake-up delay. An initial
    // delay 150 ms longer leaves that remainder for the tip window to wait out.
    tips->SetDelayTimes(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay) + 150);
    ASSERT_TRUE(tips->AddTool(cmdOK, QStringLiteral("later")));
    // The event is taken although no tip is up yet: hover's answer is about the event, not about
    // the window.
    EXPECT_TRUE(hover(cmdOK));
    EXPECT_FALSE(window().isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(window().isVisible(), TestEnvironment::HangGuardMilliseconds);
    EXPECT_EQ(window().tipText(), QStringLiteral("later"));

    // Leaving before the delay has passed cancels the tip.
    send(cmdOK, QEvent::Leave);
    QTest::qWait(window().delayTime(TipWindow::ReShow) + 20);
    // Only the re-show delay changes; the initial delay keeps its extra 150 ms, so the leave below
    // still comes before the tip.
    tips->SetDelayTimes(QVariant(), QVariant(), 0);
    hover(cmdOK);
    send(cmdOK, QEvent::Leave);
    // A tip that was not cancelled would come up after the remaining 150 ms; waiting twice that
    // long gives it time to appear.
    QTest::qWait(300);
    EXPECT_FALSE(window().isVisible());
}

TEST_F(TooltipTest, ATipThatIsUpIsNotRepaintedOverAndOver)
{
    // Counts the paintings of the tip window.
    struct PaintCounter : QObject
    {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint;
            // False passes the event on, so the window still paints itself.
            return false;
        }
    } counter;
    tips->SetDelayTimes(QVariant(), QVariant(), 0);
    ASSERT_TRUE(tips->AddTool(cmdOK, QStringLiteral("steady"), 0x00000080, 0x0080FFFF));
    // Needs no removal at the end: Qt drops an event filter once the filtering object is
    // destroyed.
    window().installEventFilter(&counter);
    ASSERT_TRUE(hover(cmdOK));
    QTest::qWait(50);
    // The first 50 ms are for the paintings that come with showing the tip; from here on the count
    // must stand still.
    const int settled = counter.paints;
    EXPECT_GE(settled, 1);
    QTest::qWait(300);
    EXPECT_EQ(counter.paints, settled);
}

TEST_F(TooltipTest, TheInsideOfAToolShowsTheToolsTip)
{
    tips->SetDelayTimes(QVariant(), QVariant(), 0);
    auto *list = new QListWidget(host.get());
    list->setGeometry(10, 50, 120, 80);
    list->addItem(QStringLiteral("item"));
    list->show();
    // Only the list is added, so its tip has to be found from a child widget that has no tool.
    ASSERT_TRUE(tips->AddTool(list, QStringLiteral("the list")));
    // The pointer rests on the list's viewport, a widget of its own inside the list.
    EXPECT_TRUE(hover(list->viewport(), QPoint(5, 40)));
    EXPECT_EQ(shownText(), QStringLiteral("the list"));
}

TEST_F(TooltipTest, AnUpdatedTipStaysWhereItStands)
{
    tips->SetDelayTimes(QVariant(), QVariant(), 0);
    for (const bool balloon : {false, true}) {
        SCOPED_TRACE(balloon ? "balloon" : "rectangle");
        ASSERT_TRUE(tips->AddTool(cmdOK, QStringLiteral("before"), QVariant(), QVariant(), balloon));
        ASSERT_TRUE(hover(cmdOK));
        const QPoint shownAt = window().pos();
        tips->UpdateTool(cmdOK, QStringLiteral("after!"));
        // Back to the first text, and so to the first size: a shift made by either update would
        // remain as a difference in position.
        tips->UpdateTool(cmdOK, QStringLiteral("before"));
        EXPECT_EQ(shownText(), QStringLiteral("before"));
        EXPECT_EQ(window().pos(), shownAt);
        // Without the removal the rectangle's record would stay the button's first one and decide
        // the look of the balloon round too.
        tips->RemoveTool(cmdOK);
    }
}
