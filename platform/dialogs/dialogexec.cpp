// The run of every modal dialog. This file stands alone (compiled on its own, see
// pendrel_stand_alone): a test binary links a runner of its own in its place.
#include "platform/dialogs/dialogrunner.h"

int DialogRunner::exec(QDialog &dialog)
{
    return execModal(dialog);
}
