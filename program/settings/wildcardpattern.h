#pragma once

#include <QString>

// Whole-text wildcard patterns: "*" any run of characters (none, and "/" included), "?"
// any one character, "#" one digit 0 to 9, "[...]" one character of the list ("a-f" a
// range; "[!...]" one character not in it), every other character itself. Case counts:
// callers fold both sides when it must not. A malformed pattern (a "[" never closed, a
// range whose first character sorts after its last) matches nothing.
namespace WildcardPattern {

bool matches(const QString &pattern, const QString &text);

} // namespace WildcardPattern
