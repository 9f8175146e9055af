#include "tests/tooltip/tooltipfixture.h"

#include <new>

TEST_F(TooltipTest, RecordsAndIdentifiers)
{
    ASSERT_TRUE(tips->AddTool(lblHint, QStringLiteral("windowless")));
    ASSERT_TRUE(tips->AddTool(cmdOK, QStringLiteral("first"), QVariant(), QVariant(), false, QStringLiteral("One")));
    ASSERT_TRUE(tips->AddTool(cmdOK, QStringLiteral("second"), QVariant(), QVariant(), false, QStringLiteral("Two")));
    auto *second = new WindowlessControl(host.get(), QRect(150, 100, 50, 30));
    ASSERT_TRUE(tips->AddTool(second, QStringLiteral("later windowless")));

    EXPECT_EQ(tips->toolIndex(), 4);
    ASSERT_EQ(tips->tools().size(), 4);
    // A windowless control is known by the number of tools added before it.
    EXPECT_EQ(tips->tools()[0].identifier, quintptr(0));
    EXPECT_EQ(tips->tools()[3].identifier, quintptr(3));
    EXPECT_EQ(tips->tools()[1].identifier, quintptr(cmdOK));
    EXPECT_EQ(tips->tools()[2].identifier, quintptr(cmdOK));
    // The window holds one tool for the control; its record is the first one.
    EXPECT_EQ(window().toolCount(), 3);
    ASSERT_TRUE(hover(cmdOK));
    EXPECT_EQ(shownText(), QStringLiteral("second"));
    EXPECT_EQ(window().title(), QStringLiteral("One"));
    tips->UpdateTool(cmdOK, QVariant(), QVariant(), QVariant(), QVariant(), QStringLiteral("Updated"));
    EXPECT_EQ(tips->tools()[1].title, QStringLiteral("Updated"));
    EXPECT_EQ(tips->tools()[2].title, QStringLiteral("Two"));
}

TEST_F(TooltipTest, WindowlessControlsAreRectanglesOfTheirContainer)
{
    tips->SetDelayTimes(QVariant(), QVariant(), 0);
    ASSERT_TRUE(tips->AddTool(lblHint, QStringLiteral("hint")));
    const TipTool *tool = nullptr;
    EXPECT_FALSE(hover(host.get(), QPoint(200, 150)));
    EXPECT_FALSE(window().isVisible());
    EXPECT_TRUE(hover(host.get(), QPoint(20, 110)));
    tool = window().currentTool();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->rect, QRect(10, 100, 120, 30));
    EXPECT_EQ(shownText(), QStringLiteral("hint"));
    // Resting on a spot of the container outside the rectangle puts the tip away.
    EXPECT_FALSE(hover(host.get(), QPoint(200, 150)));
    EXPECT_FALSE(window().isVisible());

    // The tool follows the control when it is updated.
    lblHint->setProperty("geometry", QRect(200, 140, 50, 30));
    tips->UpdateTool(lblHint);
    EXPECT_TRUE(hover(host.get(), QPoint(210, 150)));
    EXPECT_EQ(shownText(), QStringLiteral("hint"));

    // A windowless control that goes takes its tool and its record with it.
    delete lblHint;
    EXPECT_EQ(window().toolCount(), 0);
    EXPECT_TRUE(tips->tools().isEmpty());
    EXPECT_FALSE(hover(host.get(), QPoint(210, 150)));
}

TEST_F(TooltipTest, NeedTextToolsAskTheHostEachTime)
{
    tips->SetDelayTimes(QVariant(), QVariant(), 0);
    QList<QObject *> asked;
    QString answer = QStringLiteral("first answer");
    QObject::connect(tips.get(), &Tooltip::NeedText, [&](QObject *tool, QString &text) {
        asked << tool;
        EXPECT_TRUE(text.isEmpty());
        text = answer;
    });
    ASSERT_TRUE(tips->AddTool(cmdOK));
    ASSERT_TRUE(hover(cmdOK));
    EXPECT_EQ(shownText(), QStringLiteral("first answer"));

    // Not held to a fixed buffer's length.
    answer = QString(300, u'x');
    send(cmdOK, QEvent::Leave);
    ASSERT_TRUE(hover(cmdOK));
    EXPECT_EQ(shownText(), answer);
    EXPECT_EQ(asked, (QList<QObject *>{cmdOK, cmdOK}));

    // No answer, no tip.
    answer.clear();
    send(cmdOK, QEvent::Leave);
    hover(cmdOK);
    EXPECT_FALSE(window().isVisible());

    // The empty text is a text: such a tool never asks and never shows.
    ASSERT_TRUE(tips->AddTool(cmdCancel, QString()));
    hover(cmdCancel);
    EXPECT_EQ(asked.size(), 3);
    EXPECT_FALSE(window().isVisible());
    // Updated with the empty text it asks again.
    answer = QStringLiteral("asked");
    tips->UpdateTool(cmdCancel, QString());
    ASSERT_TRUE(hover(cmdCancel));
    EXPECT_EQ(asked.last(), cmdCancel);
    EXPECT_EQ(shownText(), QStringLiteral("asked"));
}

TEST_F(TooltipTest, UpdateToolChangesOnlyWhatItIsGiven)
{
    tips->SetDelayTimes(QVariant(), QVariant(), 0);
    ASSERT_TRUE(tips->AddTool(cmdOK, QStringLiteral("before"), QVariant(), 0x00112233, false, QStringLiteral("Title"),
                              ttiInfo, ttsmDefault, 0, false, false, ttaLeft, 300));
    ASSERT_TRUE(hover(cmdOK));

    // The tip that is up shows the change at once.
    tips->UpdateTool(cmdOK, QStringLiteral("after"));
    EXPECT_EQ(shownText(), QStringLiteral("after"));
    EXPECT_EQ(window().title(), QStringLiteral("Title"));
    EXPECT_EQ(window().tipBkColor(), 0x00112233u);

    // A missing text keeps the text; numbers given as texts or truth values convert.
    tips->UpdateTool(cmdOK, QVariant(), QVariant(), QVariant(), QStringLiteral("True"), QVariant(), 2, QVariant(),
                     QStringLiteral("4"), true);
    EXPECT_EQ(shownText(), QStringLiteral("after"));
    const ToolData &record = tips->tools().first();
    EXPECT_TRUE(record.balloon);
    EXPECT_EQ(record.icon, ttiWarning);
    EXPECT_EQ(record.margin, 4);
    EXPECT_EQ(record.width, 300);
    EXPECT_EQ(record.backColor, 0x00112233u);
    ASSERT_NE(window().currentTool(), nullptr);
    EXPECT_TRUE(window().currentTool()->uFlags & TipTool::CenterTip);
    // Centred below the control.
    const QRect control(cmdOK->mapToGlobal(QPoint(0, 0)), cmdOK->size());
    EXPECT_NEAR(window().geometry().center().x(), control.center().x(), 1);
    EXPECT_GT(window().geometry().top(), control.bottom());
    tips->UpdateTool(cmdOK, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                     QVariant(), false);
    EXPECT_FALSE(window().currentTool()->uFlags & TipTool::CenterTip);

    // A control never added and an argument that does not convert are errors; a bad
    // argument changes nothing.
    EXPECT_EQ(errorNumberOf([&] { tips->UpdateTool(cmdCancel, QStringLiteral("x")); }),
              ComponentError::AlreadyReported);
    EXPECT_EQ(errorNumberOf([&] {
                  tips->UpdateTool(cmdOK, QStringLiteral("changed"), QVariant(), QVariant(), QVariant(),
                                   QVariant(), QStringLiteral("big"));
              }),
              ComponentError::AlreadyReported);
    EXPECT_EQ(shownText(), QStringLiteral("after"));
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports[0].number, 9);
    EXPECT_EQ(reports[1].number, 13);
    EXPECT_EQ(reports[1].procedure, QStringLiteral("UpdateTool"));
    EXPECT_EQ(reports[1].project, QStringLiteral("Pellit"));
    EXPECT_EQ(reports[1].version, QStringLiteral("1.0.0"));
    EXPECT_TRUE(reports[1].context.contains(QStringLiteral("m_ToolIndex = ")));
    EXPECT_TRUE(reports[1].context.contains(QStringLiteral("Icon = big")));
}

TEST_F(TooltipTest, ShowAndHideWorkFromCode)
{
    ASSERT_TRUE(tips->AddTool(cmdOK, QStringLiteral("tracked")));
    tips->SetDelayTimes(QVariant(), 50);
    tips->Show(cmdOK);
    ASSERT_TRUE(window().isVisible());
    EXPECT_EQ(window().tipText(), QStringLiteral("tracked"));
    // Below the control, and not taken away by the pointer or the clock.
    EXPECT_GT(window().geometry().top(), cmdOK->mapToGlobal(QPoint(0, cmdOK->height() - 1)).y());
    send(cmdOK, QEvent::Leave);
    QTest::qWait(150);
    EXPECT_TRUE(window().isVisible());
    // A control this object never added finds no tool.
    tips->Hide(cmdCancel);
    EXPECT_TRUE(window().isVisible());
    tips->Hide(cmdOK);
    EXPECT_FALSE(window().isVisible());
    tips->Show(cmdCancel);
    EXPECT_FALSE(window().isVisible());
}

TEST_F(TooltipTest, RemovedToolsShowNothingAndComeBackWithTheirNewSettings)
{
    tips->SetDelayTimes(QVariant(), QVariant(), 0);
    ASSERT_TRUE(tips->AddTool(cmdOK, QStringLiteral("old"), QVariant(), QVariant(), false, QStringLiteral("Old")));
    ASSERT_TRUE(hover(cmdOK));
    tips->RemoveTool(cmdOK);
    EXPECT_FALSE(window().isVisible());
    EXPECT_FALSE(hover(cmdOK));
    EXPECT_EQ(window().toolCount(), 0);

    ASSERT_TRUE(tips->AddTool(cmdOK, QStringLiteral("new"), QVariant(), QVariant(), false, QStringLiteral("New")));
    ASSERT_TRUE(hover(cmdOK));
    EXPECT_EQ(shownText(), QStringLiteral("new"));
    EXPECT_EQ(window().title(), QStringLiteral("New"));
}

TEST_F(TooltipTest, AControlThatGoesTakesItsToolsAlong)
{
    tips->SetDelayTimes(QVariant(), QVariant(), 0);
    int pops = 0;
    QObject::connect(tips.get(), &Tooltip::Pop, [&pops] { ++pops; });
    // Two controls made in turn in the same storage: the second has the first one's
    // address, as a new control may have after another was destroyed.
    alignas(QPushButton) unsigned char storage[sizeof(QPushButton)];
    auto *dead = new (storage) QPushButton(QStringLiteral("Dead"), host.get());
    dead->setGeometry(10, 50, 80, 24);
    ASSERT_TRUE(tips->AddTool(dead, QStringLiteral("dead control's tip"), QVariant(), QVariant(), false,
                              QStringLiteral("Dead")));
    ASSERT_TRUE(hover(dead));
    ASSERT_EQ(tips->tools().size(), 1);

    dead->~QPushButton();
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(pops, 1);
    EXPECT_EQ(window().toolCount(), 0);
    EXPECT_TRUE(tips->tools().isEmpty());

    auto *reborn = new (storage) QPushButton(QStringLiteral("New"), host.get());
    reborn->setGeometry(10, 50, 80, 24);
    ASSERT_EQ(static_cast<void *>(reborn), static_cast<void *>(storage));
    EXPECT_FALSE(hover(reborn));
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(errorNumberOf([&] { tips->UpdateTool(reborn, QStringLiteral("x")); }), ComponentError::AlreadyReported);
    reborn->~QPushButton();

    // A container that goes takes the tools of all its controls.
    auto *panel = new QWidget(host.get());
    auto *inside = new QPushButton(panel);
    tips->AddTool(inside, QStringLiteral("inside"));
    tips->AddTool(new WindowlessControl(panel, QRect(0, 0, 10, 10)), QStringLiteral("windowless inside"));
    EXPECT_EQ(window().toolCount(), 2);
    delete panel;
    EXPECT_EQ(window().toolCount(), 0);
    EXPECT_TRUE(tips->tools().isEmpty());
}

TEST_F(TooltipTest, AControlNeverAddedReachesNoOtherTool)
{
    // The windowless control added first is known by 0, as a control never added is.
    ASSERT_TRUE(tips->AddTool(lblHint, QStringLiteral("windowless")));
    ASSERT_EQ(tips->tools().first().identifier, quintptr(0));

    tips->Show(cmdCancel);
    EXPECT_FALSE(window().isVisible());
    tips->Show(lblHint);
    ASSERT_TRUE(window().isVisible());
    tips->Hide(cmdCancel);
    EXPECT_TRUE(window().isVisible());
    tips->Hide(lblHint);
    EXPECT_FALSE(window().isVisible());

    tips->RemoveTool(cmdCancel);
    EXPECT_EQ(window().toolCount(), 1);
    EXPECT_EQ(tips->tools().size(), 1);
}
