#pragma once

class QWidget;

namespace modCommon {

// Ticks the nodes of the window's folder tree (dirSource) that its source list
// (lstSource) names, one row at a time, then selects and shows the tree's first node.
// Does nothing on the template editor and on a window whose tree has no bound list.
void SetNodes(QWidget *pForm);

} // namespace modCommon
