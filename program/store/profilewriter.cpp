// The writer of a finished configuration file. This file stands alone (compiled on its
// own, see pendrel_stand_alone): a test binary links a writer of its own in its place.
#include "program/store/modprofile.h"

#include "platform/profile/inifile.h"

bool modProfile::FileWriter::write(const IniFile &document, const QString &path, QString &why)
{
    return document.save(path, why);
}
