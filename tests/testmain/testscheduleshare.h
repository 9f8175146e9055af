#pragma once

#include <QString>
#include <functional>

class IniFile;
class QWidget;

// The schedule's share of a configuration file in the test binaries that link it (LIBS
// pendrel_test_scheduleshare) in place of the program's: `modProfile::ScheduleShare`'s
// Load and Save call the functions a test sets here. A member left empty stands for
// modSchedule's own function.
namespace TestScheduleShare {

struct ScheduleStore
{
    std::function<void(const QString &sZVBFile, bool bToDisplay)> LoadSchedule;
    std::function<void(IniFile &document, QWidget *pForm)> SaveSchedule;
};

// An empty store restores modSchedule's functions.
void setScheduleStore(ScheduleStore store);

} // namespace TestScheduleShare
