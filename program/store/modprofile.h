#pragma once

#include <QString>

class IniFile;
class QWidget;

// The configuration store: reads single values of configuration and template files,
// loads a file into a host window (the main window, the wizard, the template editor)
// with its option pages and source list, and saves a window back into its file. The
// open configuration lives only in the window's controls; the store keeps no copy.
namespace modProfile {

// The path of the configuration open in, or selected for, the main window.
inline QString ZVBFile;
// True while Initialize loads a file into a window.
inline bool InInitialize = false;

// The value of a key through the profile functions' buffer: at most 254 characters;
// a missing file, section or key gives the empty text.
QString GetProfileString(const QString &i_ApplicationName, const QString &i_KeyName,
                         const QString &sZVBFile);
// The same from a file read once: the caller loads the file and reads several keys.
QString GetProfileString(const IniFile &file, const QString &i_ApplicationName, const QString &i_KeyName);
// The value as a number: empty gives 0, otherwise the locale's number rules.
double GetProfileValue(const QString &i_ApplicationName, const QString &i_KeyName,
                       const QString &sZVBFile);

// Loads the file into the window. pNoFiles leaves the source list alone; pTemplate
// loads only the template description and the pages.
void Initialize(QWidget *pForm, const QString &pZVBFile, bool pNoFiles, bool pTemplate);

// Saves the window into the file. The whole file is built first and then replaces the
// old one in one step: when anything fails the old file stays as it was, the user is
// told, the changed flag stays set and the result is false. A missing configuration
// file is created only when the user agrees; pTemplate writes only the description and
// the pages and creates a missing file without asking.
bool SaveChanges(QWidget *pForm, const QString &pZVBFile, bool pTemplate);

// The control of that name on the window of the last SaveChanges, or nullptr.
QWidget *GetControl(const QString &sName);

// The schedule's share of a configuration file (section "When" and the keys
// "NotBefore" and "NotBeforeDate" of "Backup"), loaded into the main window's When
// panel and saved from a window's schedule controls: modSchedule's LoadSchedule and
// SaveSchedule. They stand alone (profileschedule.cpp, see pendrel_stand_alone) so that
// a test binary can link a share of its own in their place.
namespace ScheduleShare {
void Load(const QString &sZVBFile, bool bToDisplay);
void Save(IniFile &document, QWidget *pForm);
} // namespace ScheduleShare

// What writes a finished file in place of the old one: IniFile::save. It stands alone
// (profilewriter.cpp, see pendrel_stand_alone) so that a test binary can link a writer of
// its own in its place.
namespace FileWriter {
// Why a write failed goes into `why` (the system's error text).
bool write(const IniFile &document, const QString &path, QString &why);
} // namespace FileWriter

} // namespace modProfile
