#pragma once

class QWidget;

// Flat borders painted around a control in place of its own frame. The state lives in
// properties of the control itself ("SED_OLDPROC", "SED_OLDGWLSTYLE",
// "SED_OLDGWLEXSTYLE", "SED_BORDERS"), so any number of controls can carry one.
//
// Border styles: 0 none, 1 sunken, 2 thin sunken, 3 raised, 4 thin raised, 5 bump,
// 6 etched; any other value reserves no band and draws nothing.
namespace SmartEdge {

// Gives the control the border; on a control that has one already, changes its style
// and keeps the frame saved the first time. True when the border painting took over.
bool EdgeSubClass(QWidget *hWnd, int eBorderStyle);

// Takes the border off and gives the control back the frame it had before the first
// EdgeSubClass. False (and nothing changes) when it carried no border.
bool EdgeUnSubClass(QWidget *hWnd);

} // namespace SmartEdge
