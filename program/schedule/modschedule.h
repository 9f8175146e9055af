#pragma once

#include "program/schedule/clsscheduleinfo.h"
#include "program/store/namedcontrols.h"

#include <QString>

class IniFile;
class QWidget;

// Moves the schedule of one configuration between its configuration file (the keys of
// section When, and NotBefore and NotBeforeDate of section Backup) and either the
// schedule controls of a window or a schedule record.
namespace modSchedule {

// The quick backup's own file: its schedule is never loaded.
extern const QString QuickBackupFileName;

// With bToDisplay the schedule goes into the controls of the main window ("frmMain"),
// otherwise into a new record that replaces SI(). Nothing happens for the quick backup's
// file.
void LoadSchedule(const QString &sZVBFile, bool bToDisplay);

// Writes the schedule controls of pForm (the main window or the wizard) into the
// configuration document, replacing the schedule keys it held. False when a value could
// not be stored.
bool SaveSchedule(IniFile &configuration, QWidget *pForm);

// The same into the configuration file, which is replaced whole only when written. A
// file that cannot be read whole is left as it is (false).
bool SaveSchedule(const QString &sZVBFile, QWidget *pForm);

// Records a successful run in the configuration file: the time it finished as the text the
// schedule shows (LastSuccessful), and the instants it finished and started
// (LastSuccessfulUTC, LastStartedUTC; the start only when known), which settle which of two
// showings a time the clocks show twice was, and which run time the run served when the
// clock was set back while it ran. False when the file was not written; a missing file is
// not made.
bool RecordLastSuccessful(const QString &sZVBFile, const clsScheduleInfo::SuccessfulRun &run);
// The same into the configuration's document; false when it does not take it.
bool RecordLastSuccessful(IniFile &configuration, const clsScheduleInfo::SuccessfulRun &run);

// Loads the file into a new record and returns its next run ("Manual" for the quick
// backup's file). requiredDelay: the start-up delay of the application options;
// lastSuccess, when it finished, a successful run the file could not take, which stands
// for the one it holds; at, when valid, the moment the next run is reckoned from (else now).
clsScheduleInfo::NextRun CalcNextBackup(const QString &sZVBFile, const QString &requiredDelay,
                                        const clsScheduleInfo::SuccessfulRun &lastSuccess = {},
                                        const QDateTime &at = {});

// The record of the last load that was not for display; nullptr before the first one.
const clsScheduleInfo *SI();

// The window handed to the last SaveSchedule.
QWidget *m_Form();

// The control named sName (member index of a control array) on m_Form(); an unknown
// name raises ComponentError.
template <class Control>
Control *GetControl(const QString &sName)
{
    return &NamedControls::require<Control>(m_Form(), sName);
}

template <class Control>
Control *GetControl(const QString &sName, int index)
{
    return &NamedControls::require<Control>(m_Form(), sName, index);
}

} // namespace modSchedule
