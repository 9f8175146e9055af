#pragma once

#include "program/ui/clvheadersorticons.h"

#include <QList>
#include <QMetaType>

// The application settings under HKEY_CURRENT_USER "Software\Pendrel": the main
// window's place, heights and configuration list, the options dialog's pages and its
// archive-viewer columns. The options dialog reaches them by name: the window
// "frmAppOptions" (named before it loads the settings) with its list view "lstMain",
// its properties "m_SortKey" (int) and "Ascend" (bool) and "m_cHdrIcons" (a
// cLVHeaderSortIcons pointer), its pages "ApplicationOptions" (int properties
// chkServ, chkStartMinimized, chkShowInfoTips, chkSysTray, chkAssociate, chkIntegrate,
// bool property CloseTo) and "BackupOptions" (text properties RequiredDelay and
// WarningPeriod, int properties ShowSummary and ShowMessage).
namespace modFunctions {

// Reads every value and applies it to the main window and the options dialog. A missing
// or unreadable value takes its default; a stored place that lies on no screen puts the
// window on the primary screen.
void LoadSettings();

// A value of the options dialog's Backup page as text ("RequiredDelay", "WarningPeriod",
// "ShowSummary", "ShowMessage"): from the page while the dialog is loaded, else the
// stored setting or its default.
QString BackupOption(const QString &name);

// The longest warning period in seconds that a scheduled run's notice counts down.
inline constexpr int LongestWarningPeriod = 32000;
// A warning period as loaded: a number outside 0 to LongestWarningPeriod is brought to
// the nearer end; other text is kept.
QString ClampedWarningPeriod(const QString &text);

// The archive viewer's default column order `Cols` as the settings were last loaded:
// entry k is the column shown at position k; empty when no order is stored.
const QList<int> &ViewerColumnOrder();

// The archive viewer's default sort: the column (1-based; 0 none) and its direction.
struct ViewerSort
{
    int m_SortKey = 0;
    bool Ascend = false;
};
// From the options dialog while it is loaded, else as stored (none when nothing is).
ViewerSort ViewerDefaultSort();

// Writes every value back. The place is the main window's normal place, read without
// showing or restoring the window.
void SaveSettings();

} // namespace modFunctions

Q_DECLARE_METATYPE(cLVHeaderSortIcons *)
