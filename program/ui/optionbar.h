#pragma once

#include "shortcutbar/control/cbutton.h"

#include <QString>

class ctxBrenlow;

// The shortcut bar that chooses the option page a host shows: the items of its first
// group, each tagged with the number of the page it shows.
namespace OptionBar {

// The item at a position of the bar's first group (from 1); null when there is none.
cButtonPtr item(ctxBrenlow &bar, int position);

// The first item of the bar's first group whose tag is the text tag; null when none is.
cButtonPtr itemTagged(ctxBrenlow &bar, const QString &tag);

} // namespace OptionBar
