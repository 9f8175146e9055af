#pragma once

class QWidget;

// Option buttons that choose one of several (those sharing a container) as a keyboard user
// meets them: Tab and Shift+Tab into the group land on the checked one, so the arrow keys,
// which choose as they move from a checked button, choose from the first key. The checked
// button alone takes Tab, from the start and after every change, by the user or in code.
namespace OptionGroups {

// Keeps every group of the window's option buttons so.
void tabToChecked(QWidget &window);

} // namespace OptionGroups
