#pragma once

class QTreeWidget;

// The attribute lists of the filter windows: the seven file attributes, each item with a
// check box and its attribute bit as the item's data (Qt::UserRole), in the order
// Archive, Folder, Hidden, Read-Only, System, Volume, Compressed.
namespace AttributeChecklist {

// Gives the list its one column "Attribute" and the seven items, none ticked.
void fill(QTreeWidget *list);

// The bitwise or of the ticked items' bits.
int mask(const QTreeWidget *list);

// Ticks each item whose bit is set in mask and clears the others.
void setMask(QTreeWidget *list, int mask);

} // namespace AttributeChecklist
