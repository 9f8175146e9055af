#include "platform/profile/checkedsave.h"

#include <QSaveFile>

namespace CheckedSave {

bool commit(QSaveFile &file)
{
    if (file.error() != QFileDevice::NoError || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace CheckedSave
