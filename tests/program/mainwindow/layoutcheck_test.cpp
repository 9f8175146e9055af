// The layout check finds the controls a squeezed layout flattens below their text.
#include "tests/program/mainwindow/layoutcheck.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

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
