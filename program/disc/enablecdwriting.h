#pragma once

class QWidget;

namespace modFunctions {

// Native writing packs the archive in the temporary folder: when it goes on (pEnabled
// false), the temporary-file box of pForm's General page is ticked if it is clear, which
// runs that box's own handling. Switching native writing off changes nothing.
void EnableCDWriting(QWidget *pForm, bool pEnabled);

} // namespace modFunctions
