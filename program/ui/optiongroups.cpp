/*
 * Moves the Tab stop of each set of option buttons to its checked one. tabToChecked() gathers the
 * sets once, and every toggle then runs giveTabToChecked() over the whole set, so a button added
 * later is not covered.
 */
#include "program/ui/optiongroups.h"

#include <QHash>
#include <QPointer>
#include <QRadioButton>
#include <QWidget>

#include <algorithm>

namespace OptionGroups {

namespace {

using OptionGroup = QList<QPointer<QRadioButton>>;

// Tab to the checked button of the group, or to each while none is checked.
void giveTabToChecked(const OptionGroup &group)
{
    const bool anyChecked =
        std::any_of(group.begin(), group.end(), [](const QPointer<QRadioButton> &b) { return b && b->isChecked(); });
    for (const QPointer<QRadioButton> &button : group) {
        if (!button)
            continue;
        const bool takesTab = !anyChecked || button->isChecked();
        // Only the Tab bit changes; a button that takes focus by click keeps doing so.
        button->setFocusPolicy(takesTab ? Qt::FocusPolicy(button->focusPolicy() | Qt::TabFocus)
                                        : Qt::FocusPolicy(button->focusPolicy() & ~Qt::TabFocus));
    }
}

} // namespace

void tabToChecked(QWidget &window)
{
    QHash<QWidget *, OptionGroup> groups;
    // Buttons in a QButtonGroup are left out; the others exclude each other by parent.
    for (QRadioButton *button : window.findChildren<QRadioButton *>())
        if (button->autoExclusive() && !button->group())
            groups[button->parentWidget()].append(button);
    for (const OptionGroup &group : std::as_const(groups)) {
        if (group.size() < 2)
            continue;
        giveTabToChecked(group);
        // The lambda holds its own copy of the list, whose pointers turn null as buttons are
        // deleted.
        for (const QPointer<QRadioButton> &button : group)
            QObject::connect(button, &QAbstractButton::toggled, button, [group] { giveTabToChecked(group); });
    }
}

} // namespace OptionGroups
