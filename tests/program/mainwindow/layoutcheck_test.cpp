// The layout check finds the controls a squeezed layout flattens below their text, and the
// texts their control's size cuts.
#include "tests/program/mainwindow/layoutcheck.h"

#include "program/ui/statusbar.h"
#include "program/ui/twips.h"
#include "program/viewers/drawingbox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A group laid out in less height than its rows need, as a fixed place leaves it: every
// row is pressed below its text; given the height its layout asks for, none is.
TEST(LayoutCheckFlattened, ControlsLowerThanTheirTextAreNamed)
{
    QWidget window;
    auto *group = new QGroupBox(QStringLiteral("Custom Directory Options"), &window);
    auto *rows = new QGridLayout(group);
    const QList<QWidget *> controls = {
        new QLineEdit(QStringLiteral("name")), new QRadioButton(QStringLiteral("And")),
        new QComboBox, new QSpinBox, new QPushButton(QStringLiteral("&Reset")), new QLabel(QStringLiteral("Separator")),
    };
    for (QWidget *control : controls) {
        control->setObjectName(QString::fromLatin1(control->metaObject()->className()));
        control->setMinimumHeight(0);
        control->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
        rows->addWidget(control, int(controls.indexOf(control)), 0);
    }
    window.resize(400, 400);
    group->setGeometry(0, 0, 300, 60);
    window.show();
    QCoreApplication::processEvents();
    const QStringList found = LayoutCheck::flattenedControls(window);
    for (const QWidget *control : controls) {
        SCOPED_TRACE(control->objectName().toStdString());
        ASSERT_LT(control->height(), control->fontMetrics().height());
        EXPECT_EQ(found.filter(control->objectName() + " at ").size(), 1) << found.join('\n').toStdString();
    }

    for (QWidget *control : controls)
        control->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    rows->invalidate();
    group->setGeometry(0, 0, 300, group->sizeHint().height());
    rows->activate();
    EXPECT_TRUE(LayoutCheck::flattenedControls(window).isEmpty())
        << LayoutCheck::flattenedControls(window).join('\n').toStdString();
    // A control out of sight is not looked at.
    group->setGeometry(0, 0, 300, 60);
    group->hide();
    EXPECT_TRUE(LayoutCheck::flattenedControls(window).isEmpty());
}

} // namespace

// Texts cut by the size of their control, each named: a status bar panel narrower than its
// text, a status bar lower than its panels' text, lines printed into a picture box below
// its border, and a row of tabs lower than its captions. Given the room their text needs,
// none is.
TEST(LayoutCheckCut, TextsCutByTheirControlsSizeAreNamed)
{
    QWidget window;
    window.resize(600, 400);
    auto *bar = new StatusBar({40}, &window);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setPanelText(1, QStringLiteral("Ready..."));
    bar->setPanelText(2, QStringLiteral("Elapsed Time: 00:00:05  Time Remaining: 00:01:23"));
    auto *panel = bar->findChild<QLabel *>(QStringLiteral("Panel2"));
    ASSERT_NE(panel, nullptr);
    auto *stats = new DrawingBox(&window);
    stats->setObjectName(QStringLiteral("picStats"));
    for (const char *line : {"1200 Files Processed", "3 Files Skipped", "1203 Files Total"})
        stats->print(QString::fromLatin1(line) + "\r\n");
    auto *tabs = new QTabBar(&window);
    tabs->setObjectName(QStringLiteral("TabOptions"));
    for (const char *caption : {"Application", "Backup", "Viewer"})
        tabs->addTab(QString::fromLatin1(caption));
    window.show();
    const int line = window.fontMetrics().height();
    const QSize lines = QSize(300, Twips::toPixels(stats->CurrentY) + 2 * stats->frameWidth());

    struct Case
    {
        const char *name;
        std::function<void()> cut;
        const char *fault;
    };
    const Case cases[] = {
        // (The status bar shortens its own panels' texts: the label is given its whole
        // text again once narrowed.)
        {"a panel narrower than its text",
         [&] {
             panel->setFixedWidth(40);
             QApplication::processEvents();
             panel->setText(bar->panelText(2));
         },
         "StatusBar1/Panel2 cuts its caption"},
        {"a status bar lower than its text", [&] { bar->setGeometry(0, 300, 600, line - 2); },
         "StatusBar1/Panel2 cuts its caption"},
        {"lines below the picture box's border", [&] { stats->setGeometry(0, 0, 300, lines.height() - line); },
         "picStats cuts its caption"},
        {"a line wider than the picture box",
         [&] { stats->setGeometry(0, 0, stats->printedArea().width() / 2, lines.height()); },
         "picStats cuts its caption"},
        {"a row of tabs lower than its captions", [&] { tabs->setGeometry(0, 200, 400, line - 4); },
         "TabOptions cuts the caption of its tab \"Application\""},
    };
    const auto whole = [&] {
        panel->setMinimumWidth(panel->sizeHint().width());
        panel->setMaximumWidth(QWIDGETSIZE_MAX);
        bar->setGeometry(0, 300, 600, bar->sizeHint().height());
        stats->setGeometry(QRect(QPoint(0, 0), lines));
        tabs->setGeometry(0, 200, 400, tabs->sizeHint().height());
        QCoreApplication::processEvents();
    };
    whole();
    EXPECT_TRUE(LayoutCheck::faults(window).isEmpty()) << LayoutCheck::faults(window).join('\n').toStdString();
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        each.cut();
        QCoreApplication::processEvents();
        const QStringList found = LayoutCheck::faults(window);
        EXPECT_EQ(found.filter(QString::fromLatin1(each.fault)).size(), 1) << found.join('\n').toStdString();
        whole();
    }
}
