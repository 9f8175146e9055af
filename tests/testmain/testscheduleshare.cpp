/*
 * Defines ScheduleShare's Load and Save for the test binaries; both look into one static
 * ScheduleStore at each call and go on to modSchedule where their function is empty.
 */
#include "tests/testmain/testscheduleshare.h"

#include "program/schedule/modschedule.h"
#include "program/store/modprofile.h"

namespace TestScheduleShare {

namespace {

ScheduleStore &installedTestScheduleStore()
{
    static ScheduleStore current;
    return current;
}

} // namespace

void setScheduleStore(ScheduleStore store)
{
    installedTestScheduleStore() = std::move(store);
}

} // namespace TestScheduleShare

namespace modProfile::ScheduleShare {

void Load(const QString &sZVBFile, bool bToDisplay)
{
    // Load and Save choose separately: with only SaveSchedule set, saves go to the test while
    // loads still run modSchedule::LoadSchedule.
    if (const auto &installed = TestScheduleShare::installedTestScheduleStore().LoadSchedule)
        installed(sZVBFile, bToDisplay);
    else
        modSchedule::LoadSchedule(sZVBFile, bToDisplay);
}

void Save(IniFile &document, QWidget *pForm)
{
    if (const auto &installed = TestScheduleShare::installedTestScheduleStore().SaveSchedule)
        installed(document, pForm);
    else
        modSchedule::SaveSchedule(document, pForm);
}

} // namespace modProfile::ScheduleShare
