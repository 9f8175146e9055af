/*
 * Finds one item in the bar's first group, by its position or by its tag. Both lookups go through
 * firstGroupItems(), which counts groups from 1 and gives null for a bar that has none.
 */
#include "program/ui/optionbar.h"

#include "shortcutbar/control/cbuttons.h"
#include "shortcutbar/control/ctxbrenlow.h"

namespace OptionBar {

namespace {

cButtonsPtr firstGroupItems(ctxBrenlow &bar)
{
    const cButtonsPtr groups = bar.Groups();
    if (!groups || groups->Count() < 1)
        return {};
    return groups->Item(1)->GroupItems();
}

} // namespace

cButtonPtr item(ctxBrenlow &bar, int position)
{
    const cButtonsPtr items = firstGroupItems(bar);
    if (!items || position < 1 || position > items->Count())
        return {};
    return items->Item(position);
}

cButtonPtr itemTagged(ctxBrenlow &bar, const QString &tag)
{
    const cButtonsPtr items = firstGroupItems(bar);
    if (!items)
        return {};
    for (int position = 1; position <= items->Count(); ++position) {
        const cButtonPtr button = items->Item(position);
        // Tags are compared as text, so a numeric tag 3 matches "3".
        if (button->Tag().toString() == tag)
            return button;
    }
    return {};
}

} // namespace OptionBar
