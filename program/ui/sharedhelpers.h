#pragma once

#include "platform/ole/olepicture.h"
#include "platform/system/osversion.h"

#include <QString>

class DTPicker;
class QWidget;

namespace modFunctions {

// The picture keyed sFilename (case included) in the main window's image list
// "MenuIcons"; of several with that key the last; null when none has it or the main
// window is not loaded.
OlePicture GetPicture(const QString &sFilename);

// The version record of the running system.
OsVersionInfo GetOS();

// Shows dtp blank when it holds no date (no value, or the zero date, which also clears
// its check box when it shows one), else in the user's short date format.
void SetDateFmt(DTPicker *dtp);

// The key press to keep in a number-only box: digits and backspace pass, every other
// character code gives 0, which swallows the key.
int ValidateNumbers(int key);

// Makes box a number-only box: every key press that types a character passes through
// ValidateNumbers, and a key it turns into 0 is swallowed.
void AcceptOnlyNumbers(QWidget *box);

} // namespace modFunctions
