#pragma once

#include <QStringList>

class QWidget;

namespace modCommon {

// Ticks the nodes of the window's folder tree (dirSource) that its source list
// (lstSource) names, one row at a time, then selects and shows the tree's first node.
// Does nothing on the template editor and on a window whose tree has no bound list.
void SetNodes(QWidget *pForm);

// Adds the names, in order, as rows of the window's source list (lstSource); empty
// names are passed over.
void AddSources(QWidget *pForm, const QStringList &names);

} // namespace modCommon
