#pragma once

#include <QString>

#include <optional>

namespace modCommon {

// The state of a check box on the application options dialog's application page
// (0 cleared, 1 ticked) while the dialog is loaded; none when it is not.
std::optional<int> ApplicationOptionsCheck(const QString &box);

} // namespace modCommon
