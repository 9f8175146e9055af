// The status bar of the main window on a 1024-pixel screen: a panel too narrow for its text
// shortens the configuration's name in its middle and keeps the time after it whole, and
// its tool tip holds the whole text. A child process runs the check on that screen.
#include "program/mainwindow/frmmain.h"
#include "program/ui/statusbar.h"
#include "tests/program/mainwindow/layoutcheck.h"
#include "tests/program/mainwindow/screenchild.h"
#include "tests/program/mainwindow/windowstest.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

using StatusPanelTest = WindowsTest;

TEST_F(StatusPanelTest, ALongNameIsShortenedAndTheTimeAfterItStaysWhole)
{
    if (!ScreenChild::isChild())
        GTEST_SKIP() << "run on a 1024-pixel screen by OnA1024PixelScreen";
    frmMain main;
    main.Form_Load(QString());
    main.tmrSchedule->stop();
    main.showNormal();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    main.setGeometry(area.left() + 10, area.top() + 40, area.width() - 20, main.height());
    QApplication::processEvents();

    const QString time = QStringLiteral("12/16/2026 02:30:00");
    struct Case
    {
        const char *what;
        QString name;
        bool shortened;
    };
    const Case cases[] = {
        {"a short name", QStringLiteral("Office"), false},
        {"120 characters", QStringLiteral("Quarterly accounts of the northern branch offices, ").repeated(3).left(120), true},
        {"120 characters without a blank", QString(120, u'W'), true},
        {"120 characters of markup", QStringLiteral("<b>Quarterly</b> accounts & <i>branch</i> offices, ").repeated(3).left(120), true},
    };
    const auto *panel = main.StatusBar1->findChild<const QLabel *>(QStringLiteral("Panel2"));
    ASSERT_NE(panel, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString whole = QStringLiteral("Next backup - ") + c.name + QStringLiteral(" (") + time + u')';
        main.setStatusPanel(2, whole, int(time.size()) + 2);
        QApplication::processEvents();
        const QString shown = panel->text();
        EXPECT_EQ(main.StatusBar1->panelText(2), whole);
        EXPECT_TRUE(shown.endsWith(u'(' + time + u')')) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Next backup - "))) << shown.toStdString();
        EXPECT_LE(panel->fontMetrics().horizontalAdvance(shown), panel->contentsRect().width()) << shown.toStdString();
        EXPECT_EQ(shown != whole, c.shortened) << shown.toStdString();
        // The tool tip reads as the whole text, markup in the name included.
        QTextDocument tip;
        tip.setHtml(panel->toolTip());
        EXPECT_EQ(c.shortened ? tip.toPlainText().remove(QChar(0x200B)) : panel->toolTip(), c.shortened ? whole : QString());
        // The window stays on the screen.
        const QRect frame = main.frameGeometry();
        EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        const QStringList faults =
            LayoutCheck::faults(main).filter(QStringLiteral("Panel")) + LayoutCheck::screenFaults(main);
        EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
    }
}

// A command's hint shown over the first panel while the pointer is on its menu item or
// button: whole where it fits, else cut at the end with an ellipsis, never cut mid-word
// without one.
TEST_F(StatusPanelTest, ACommandsHintTooLongForItsRoomEndsInAnEllipsis)
{
    frmMain main;
    main.Form_Load(QString());
    main.tmrSchedule->stop();
    main.showNormal();
    QApplication::processEvents();
    const auto *next = main.StatusBar1->findChild<const QLabel *>(QStringLiteral("Panel2"));
    ASSERT_NE(next, nullptr);
    const QString hint = QStringLiteral("Preview configuration");
    const int hintWidth = main.StatusBar1->fontMetrics().horizontalAdvance(hint);
    // The next backup's long name leaves the first panel all the room the window has, or
    // little of it in the window at its smallest.
    main.setStatusPanel(2, QStringLiteral("Next backup - ") + QString(60, u'W') + QStringLiteral(" (12/16/2026 02:30:00)"));
    for (const bool smallest : {false, true}) {
        SCOPED_TRACE(smallest);
        main.resize(smallest ? main.minimumSize() : QSize(main.minimumWidth() + hintWidth + 40, main.height()));
        QApplication::processEvents();
        const int available = next->x() - 2 - 6;
        QStatusTipEvent tip(hint);
        QApplication::sendEvent(&main, &tip);
        const QString shown = main.StatusBar1->currentMessage();
        EXPECT_LE(main.StatusBar1->fontMetrics().horizontalAdvance(shown), available) << shown.toStdString();
        if (hintWidth <= available) {
            EXPECT_EQ(shown, hint);
        } else {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026)) && hint.startsWith(shown.chopped(1))) << shown.toStdString();
        }
        EXPECT_EQ(!smallest, shown == hint) << shown.toStdString();
        QStatusTipEvent gone{QString()};
        QApplication::sendEvent(&main, &gone);
        EXPECT_TRUE(main.StatusBar1->currentMessage().isEmpty());
    }
}

// A panel a little narrower or wider than its text with the room a framed label keeps
// beside it: the text whole where that room is left, else shortened with an ellipsis,
// never running under the panel's frame.
TEST_F(StatusPanelTest, AFramedPanelShortensItsTextBeforeItsFrame)
{
    StatusBar bar({100});
    bar.setObjectName(QStringLiteral("StatusBar1"));
    const QString whole = QStringLiteral("Ready...");
    bar.setPanelText(1, whole);
    bar.show();
    QApplication::processEvents();
    auto *panel = bar.findChild<QLabel *>(QStringLiteral("Panel1"));
    ASSERT_NE(panel, nullptr);
    const int text = panel->fontMetrics().horizontalAdvance(whole);
    const int framed = text + 2 * panel->frameWidth();
    const int x = panel->fontMetrics().horizontalAdvance(u'x');
    for (const int width : {framed - 4, framed, framed + x / 2, framed + x - 1, framed + x, framed + x + 4}) {
        SCOPED_TRACE(width);
        panel->resize(width, panel->height());
        const QString shown = panel->text();
        EXPECT_EQ(shown == whole, width >= framed + x) << shown.toStdString();
        if (shown != whole) {
            EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        }
        const QStringList faults = LayoutCheck::faults(bar).filter(QStringLiteral("Panel1"));
        EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
    }
}

// A text that ends in dots, in a panel of every width from its whole text's down to
// nothing, in each face at the sizes of 9 to 14 points at 96 to 144 dpi: whole, or its
// beginning followed by one ellipsis and nothing after it (never "Rea", an ellipsis and
// the text's dots).
TEST_F(StatusPanelTest, ATextEndingInDotsIsShortenedAtItsEnd)
{
    StatusBar bar({100});
    bar.setObjectName(QStringLiteral("StatusBar1"));
    bar.show();
    auto *panel = bar.findChild<QLabel *>(QStringLiteral("Panel1"));
    ASSERT_NE(panel, nullptr);
    QStringList wrong;
    for (const QString &face : {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"), QStringLiteral("Noto Sans")}) {
        for (int pixels = 12; pixels <= 28; ++pixels) {
            QFont font(face);
            font.setPixelSize(pixels);
            bar.setFont(font);
            for (const QString &whole : {QStringLiteral("Ready..."), QStringLiteral("Loading Configuration...")}) {
                bar.setPanelText(1, whole);
                const QFontMetrics metrics = panel->fontMetrics();
                const int framed = metrics.horizontalAdvance(whole) + 2 * panel->frameWidth() + metrics.horizontalAdvance(u'x');
                for (int width = framed; width >= 0; --width) {
                    panel->resize(width, panel->height());
                    const QString shown = panel->text();
                    if (shown == whole || shown.isEmpty())
                        continue;
                    const QString beginning = shown.chopped(1);
                    if (!shown.endsWith(QChar(0x2026)) || beginning.contains(QChar(0x2026)) || beginning.endsWith(u'.') ||
                        !whole.startsWith(beginning))
                        wrong << QStringLiteral("%1 %2 px, %3 px wide: \"%4\"").arg(face).arg(pixels).arg(width).arg(shown);
                }
            }
        }
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " texts, first " << wrong.mid(0, 5).join('\n').toStdString();
}

TEST_F(StatusPanelTest, OnA1024PixelScreen)
{
    if (ScreenChild::isChild())
        GTEST_SKIP() << "this is the child";
    const ScreenChild::Result child =
        ScreenChild::run("StatusPanelTest.ALongName*", {}, QSize(1024, 768), 96);
    ASSERT_TRUE(child.finished) << child.output.toStdString();
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    EXPECT_TRUE(child.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << child.output.toStdString();
}

} // namespace
