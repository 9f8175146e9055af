#include "program/ui/textheights.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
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

// A bar or panel of the design (a plain widget or frame, placed without a layout) that
// holds controls: it grows with them.
bool growsWithItsControls(const QWidget &container)
{
    const QMetaObject *type = container.metaObject();
    return !container.isWindow() && !container.layout() &&
           (type == &QWidget::staticMetaObject || type == &QFrame::staticMetaObject) &&
           !qobject_cast<const QAbstractScrollArea *>(container.parentWidget());
}

void keepTextHeights(QWidget &container)
{
    // The lowest edge a grown control now needs, with the room the design left below it.
    int needed = 0;
    for (QObject *object : container.children()) {
        auto *control = qobject_cast<QWidget *>(object);
        if (!control || control->isWindow())
            continue;
        const int designBottom = control->y() + control->height();
        // A layout gives its controls the heights their texts ask for already.
        if (!container.layout()) {
            // A height set in code (a fixed one) was measured there.
            if (const int text = textHeightNeeded(*control);
                control->height() < text && control->maximumHeight() >= text) {
                control->setMinimumHeight(text);
                control->resize(control->width(), text);
            }
        }
        // The parts of a composite control (a spin box's field) are its own.
        if (!qobject_cast<QAbstractSpinBox *>(control) && !qobject_cast<QComboBox *>(control))
            keepTextHeights(*control);
        if (const int bottom = control->y() + control->height(); bottom > designBottom && !control->isHidden())
            needed = qMax(needed, bottom + qMax(0, container.height() - designBottom));
    }
    if (needed > container.height() && growsWithItsControls(container) && container.maximumHeight() >= needed) {
        container.setMinimumHeight(needed);
        container.resize(container.width(), needed);
    }
}

} // namespace

void keepWhole(QWidget &window)
{
    keepTextHeights(window);
}

} // namespace TextHeights
