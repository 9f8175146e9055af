#pragma once

#include <QString>

#include <optional>

// The program's string table: texts known by number (the information tips, and a few
// texts other parts compare or show). Shipped inside the program.
namespace StringTable {

// The text of that number; nothing when the table holds none.
std::optional<QString> LoadResString(int number);

} // namespace StringTable
