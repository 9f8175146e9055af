// The main toolbar's pictures read on the toolbar under dark and high-contrast schemes: each
// button, as drawn, shows a picture at least 3:1 against the toolbar's colour.
#include "program/mainwindow/frmmain.h"
#include "tests/program/mainwindow/windowstest.h"
#include "tests/testmain/darkpalette.h"

#include <QAction>
#include <QApplication>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

using ToolbarPicturesTest = WindowsTest;

TEST_F(ToolbarPicturesTest, EveryPictureReadsOnTheToolbarInEveryScheme)
{
    const std::pair<const char *, DarkPalette::Scheme> schemes[] = {{"dark", DarkPalette::Darker},
                                                                    {"high contrast", DarkPalette::HighContrast}};
    for (const auto &[name, scheme] : schemes) {
        SCOPED_TRACE(name);
        DarkPalette palette(scheme);
        frmMain main;
        main.Form_Load(QString());
        main.tmrSchedule->stop();
        main.show();
        auto *bar = main.findChild<QToolBar *>(QStringLiteral("bandMainTB"));
        ASSERT_NE(bar, nullptr);
        QApplication::processEvents();
        // Offered or not, a picture is looked at as it shows when offered.
        for (QAction *action : bar->actions())
            action->setEnabled(true);
        QApplication::processEvents();
        const QImage drawn = bar->grab().toImage();
        int looked = 0;
        for (QAction *action : bar->actions()) {
            const QWidget *button = bar->widgetForAction(action);
            if (action->isSeparator() || !button || !button->isVisible())
                continue;
            ++looked;
            const DarkPalette::Drawn picture = DarkPalette::drawn(drawn, *bar, *button);
            const QString what = action->objectName().isEmpty() ? action->text() : action->objectName();
            EXPECT_GE(picture.contrast(), 3.0) << what.toStdString() << ": " << picture.ink.name().toStdString()
                                               << " on " << picture.background.name().toStdString()
                                               << (button->isEnabled() ? "" : " (greyed)");
        }
        EXPECT_GE(looked, 11);
    }
}

} // namespace
