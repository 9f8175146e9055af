#pragma once

#include <functional>

class QWidget;

namespace modCommon {

// The configuration check of a host window (pForm, ShowMessage, SetFocus; true when a
// check fails). Installed by the owner of the checks; change marking re-runs it silently.
using ConfigurationCheck = std::function<bool(QWidget *pForm, bool ShowMessage, bool SetFocus)>;
void setConfigurationCheck(ConfigurationCheck check);

// Runs the configuration check of the host window: true when a check fails; false when
// no check is installed.
bool VerifyErrors(QWidget *pForm, bool ShowMessage, bool SetFocus);

// Re-runs the configuration check of the host window silently (no message, no focus
// change), so that its error marks follow; nothing when no check is installed.
void RecheckConfiguration(QWidget *pForm);

// Marks the open configuration changed after an edit on the host window pForm and
// re-checks that window silently, so that its red fields and tab marks follow the edit.
// Does nothing while the program fills the controls itself (RunState::OverrideChanged).
void DoChanged(QWidget *pForm);

// Held by a window that edits settings of its own (the template editor, the wizard) for as
// long as it is loaded: the changed flag then stands for that window alone. The main
// window's value is set aside (the flag cleared) on construction and put back on
// destruction; nested windows stack.
class ChangedFlagSetAside
{
public:
    ChangedFlagSetAside();
    ~ChangedFlagSetAside();
    ChangedFlagSetAside(const ChangedFlagSetAside &) = delete;
    ChangedFlagSetAside &operator=(const ChangedFlagSetAside &) = delete;

    // True while a window holds the flag: the flag is not the main window's.
    static bool Active() { return s_held > 0; }

private:
    bool m_saved;
    static inline int s_held = 0;
};

} // namespace modCommon

namespace modFunctions {

// Asks whether to save the open configuration (modProfile::ZVBFile) over the main
// window; returns 6 Yes, 7 No or 2 Cancel. Saves nothing itself.
int AskSave();

} // namespace modFunctions
