#include "program/ui/textheights.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QWidget>

namespace TextHeights {

namespace {

// The height one line of the control's text needs: the line, and the frame the style
// draws around it where the control has one. Zero for a control that shows no line of text.
int textHeightNeeded(const QWidget &control)
{
    const int line = control.fontMetrics().height();
    if (qobject_cast<const QCheckBox *>(&control) || qobject_cast<const QRadioButton *>(&control))
        return line;
    const bool framed = qobject_cast<const QLineEdit *>(&control) || qobject_cast<const QComboBox *>(&control) ||
                        qobject_cast<const QAbstractSpinBox *>(&control) ||
                        (qobject_cast<const QAbstractButton *>(&control) && !qobject_cast<const QToolButton *>(&control));
    if (!framed)
        return 0;
    return line + 2 * control.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &control);
}

void keepTextHeights(QWidget &container)
{
    for (QObject *object : container.children()) {
        auto *control = qobject_cast<QWidget *>(object);
        if (!control || control->isWindow())
            continue;
        // A layout gives its controls the heights their texts ask for already.
        if (!container.layout()) {
            // A height set in code (a fixed one) was measured there.
            if (const int needed = textHeightNeeded(*control);
                control->height() < needed && control->maximumHeight() >= needed) {
                control->setMinimumHeight(needed);
                control->resize(control->width(), needed);
            }
        }
        // The parts of a composite control (a spin box's field) are its own.
        if (!qobject_cast<QAbstractSpinBox *>(control) && !qobject_cast<QComboBox *>(control))
            keepTextHeights(*control);
    }
}

} // namespace

void keepWhole(QWidget &window)
{
    keepTextHeights(window);
}

} // namespace TextHeights
