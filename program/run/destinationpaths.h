#pragma once

#include <QString>
#include <QtGlobal>

class QWidget;

// Where a backup goes: the destination folder with its custom and dated subfolders.
namespace DestinationRule {

// The destination settings of a configuration (the To panel's controls, or the keys of
// section Destination).
struct Settings
{
    QString baseDir;      // txtDest, BaseDir
    bool custom = false;  // chkCustom, CustomDir
    QString customName;   // txtCusDir, CustomName
    bool dated = false;   // chkDated, DatedDirectories
    bool andChosen = false; // optAnd, And
    bool orChosen = false;  // optOr, Or
    QString separator;    // cmbSep, DateSeperator
    QString fileName;     // txtFileName, FileName

    // From the destination controls of a window (the main window or the wizard).
    static Settings fromWindow(const QWidget *window);
    // From the configuration file as the configuration list reads it: the switches on
    // only for "1", And chosen only for "True", Or for every value but "False"; the
    // folder from BaseDir, else from Destination.
    static Settings fromConfigurationFile(const QString &path);
};

// The three readers of the rule differ when the custom folder is on and only one of
// Dated and And/Or says where the date goes.
enum class Use {
    Preview,           // the To panel's preview
    ConfigurationList, // the configuration list's destination column
    Run,               // the folder a run (and its disc step) writes into
};

// The destination folder: the base folder ending in "/", then the custom name, the dated
// folder name, or both one inside the other. The preview ends there; the other readers
// add "/" and the file name. An empty base folder gives an empty text.
QString folder(const Settings &settings, Use use);

// The archive a run of these settings writes today: the run's folder, "/" and the file
// name. The one answer to where a configuration's archive is, for the run and for every
// command that opens or looks for it.
QString archive(const Settings &settings);

// The folder ending in "/" (one added only when missing).
QString withTrailingSeparator(const QString &folder);

// A custom folder name that stays inside the destination: it does not begin with "/"
// and has no ".." among its parts.
bool staysInside(const QString &customName);

} // namespace DestinationRule

namespace modCommon {

// Today's dated folder name: month, day and four-digit year with leading zeros, joined by
// the separator named sSep ("Space" a blank, "-" a hyphen, anything else nothing).
QString GetDateFormat(const QString &sSep);

// Writes the preview of the destination folder into the window's txtFullPath.
void BuildTxtFullPath(QWidget *pForm);

// The system's temporary folder, ending in "/".
QString GetTempPath();

// The full path of a new, empty file with a unique name in the temporary folder; the
// name begins with the first three characters of Prefix. The caller deletes it.
QString pGetTempFileName(const QString &Prefix);

// The text after the last "/" of Arq; empty when Arq holds none.
QString ReturnFileName(const QString &Arq);

// The unsigned 64-bit count formed by two signed 32-bit halves, the high half first.
double GetDoubleFromTwoLongs(qint32 lHigh, qint32 lLow);

} // namespace modCommon
