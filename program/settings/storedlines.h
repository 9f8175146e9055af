#pragma once

#include <QString>

// Texts of several lines in a configuration file, whose values hold one line: every line
// break is stored as "||".
namespace StoredLines {

QString encode(const QString &text);
QString decode(const QString &stored);

} // namespace StoredLines
