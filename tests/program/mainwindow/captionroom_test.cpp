// Captions that stand side by side or on a frame keep their room at every resolution: the
// Filters dialog's two attribute captions whole and apart, inside their frame; the Backup
// options' check boxes below their frame's caption and line. Checked here, and again in
// child processes at 120 and 192 dots per inch.
#include "program/viewers/frmfilters.h"
#include "program/wizard/frmappoptions.h"
#include "tests/program/mainwindow/screenchild.h"
#include "tests/program/mainwindow/windowstest.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class CaptionRoomTest : public WindowsTest
{
};

// Where the caption's text ends, in its parent's coordinates.
int textEnd(const QLabel &caption)
{
    return caption.x() + caption.contentsRect().left() + QFontMetrics(caption.font()).horizontalAdvance(caption.text());
}

TEST_F(CaptionRoomTest, CaptionsKeepTheirRoomHere)
{
    frmFilters filters;
    filters.show();
    QApplication::processEvents();
    const QLabel &on = *filters.lblRequiredAttributes;
    const QLabel &off = *filters.lblExcludedAtrributes;
    const int blank = QFontMetrics(on.font()).horizontalAdvance(u' ');
    EXPECT_GE(off.x() - textEnd(on), blank) << "\"on:\" runs into the next caption";
    EXPECT_LE(textEnd(on), on.geometry().right() + 1) << "\"on:\" is cut";
    EXPECT_LE(textEnd(off), off.geometry().right() + 1) << "\"off:\" is cut";
    const QRect inside = filters.fraAttributes->contentsRect();
    EXPECT_LE(textEnd(off) + blank, inside.right()) << "\"off:\" reaches the frame's edge";
    EXPECT_LE(filters.lstExcludedAttributes->geometry().right(), inside.right());
    EXPECT_TRUE(filters.rect().contains(filters.fraAttributes->geometry()));
    EXPECT_GE(filters.cmdOK->x(), filters.fraAttributes->x()) << "the buttons stay under the frame";
    EXPECT_LE(filters.cmdCancel->geometry().right(), filters.fraAttributes->geometry().right());

    frmAppOptions options;
    options.show();
    QApplication::processEvents();
    auto *completion = options.findChild<QGroupBox *>("ctlFrame1");
    ASSERT_NE(completion, nullptr);
    for (const char *name : {"chkShowMessage", "chkShowSummary"}) {
        auto *box = completion->findChild<QCheckBox *>(name);
        ASSERT_NE(box, nullptr) << name;
        EXPECT_GE(box->y(), completion->contentsRect().top()) << name << ": the frame's line runs through it";
        EXPECT_LE(box->geometry().bottom(), completion->contentsRect().bottom()) << name;
    }
}

TEST_F(CaptionRoomTest, AtLargerResolutions)
{
    if (ScreenChild::isChild())
        GTEST_SKIP() << "this is the child";
    for (const int dpi : {120, 192}) {
        SCOPED_TRACE(dpi);
        const ScreenChild::Result child =
            ScreenChild::run(QStringLiteral("CaptionRoomTest.CaptionsKeepTheirRoomHere"), {}, QSize(1600, 1200), dpi);
        ASSERT_TRUE(child.finished) << child.output.toStdString();
        EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
        EXPECT_TRUE(child.output.contains("[  PASSED  ] 1 test")) << child.output.toStdString();
    }
}

} // namespace
