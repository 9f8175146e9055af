// The schedule's share of a configuration file. This file stands alone (compiled on its
// own, see pendrel_stand_alone): a test binary links a share of its own in its place.
#include "program/store/modprofile.h"

#include "program/schedule/modschedule.h"

namespace modProfile::ScheduleShare {

void Load(const QString &sZVBFile, bool bToDisplay)
{
    modSchedule::LoadSchedule(sZVBFile, bToDisplay);
}

void Save(IniFile &document, QWidget *pForm)
{
    modSchedule::SaveSchedule(document, pForm);
}

} // namespace modProfile::ScheduleShare
