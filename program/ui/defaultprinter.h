#pragma once

class QPrinter;

// The program's default printer object: the printer that printing goes to. Created on
// first use with the system's default printer and its settings.
namespace DefaultPrinter {
QPrinter &printer();
} // namespace DefaultPrinter
