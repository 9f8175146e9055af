#pragma once

// What the main window shows and where: the display states (no configuration selected,
// a configuration selected or open, the running state), collapse and expand, and the
// layout of the window's panes, all in twips.
namespace modMainDisplayFunctions {

// Layout state. The settings load holds InResize while it restores the window's place
// and heights, and writes the heights.
inline bool InResize = false;
// Outer height of the window in the collapsed and in the expanded layout.
inline int m_CollSize = 0;
inline int m_ExpSize = 0;
// Collapsed: the configuration list's height; expanded: the bottom edge given to it.
inline int m_ListSize = 0;
// The collapsed list height, kept while the window is expanded.
inline int m_ListSizeColl = 0;
// The To and When panels' sizes at their previous scaling; 0 until their first layout.
inline int PrevResizeToX = 0;
inline int PrevResizeToY = 0;
inline int PrevResizeX = 0;
inline int PrevResizeY = 0;
// The layout passes run so far, each one whole pass of DoResize.
inline int LayoutPasses = 0;

// Display states.
void SetNoIni();
void SetWithIni();
void ShowJustSummary();
void HideTabs();
// The running state of a backup, preview or test, and the reset of its progress.
void SetInBackup();
void ClearProgress();

// Lays the whole window out from its current state (modmainlayout.cpp). W and H are the
// window's size without the window manager's frame.
void DoResize();
// Scale the To and When panels' controls to the panels' sizes.
void DoPicToResize();
void DoPicWhenResize();
// Switches between the collapsed and the expanded layout.
void DoCollapse();

} // namespace modMainDisplayFunctions
