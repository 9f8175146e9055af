#pragma once

#include <QString>

// The naming rules of the image's directory formats: Joliet names (64 characters),
// ISO 9660 level 1 (8 + 3: the base before the first "." and the extension after it) and
// level 2 (31 characters). Lengths only; no character is refused.
namespace IsoNameRules {

// The message of the first rule the name breaks with the rules in force; empty when it
// passes.
QString violation(const QString &name, bool jolietNames, bool isoLevel1Names);

} // namespace IsoNameRules
