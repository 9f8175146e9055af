/*
 * Shows a set of file attributes as ticked rows and as one integer mask. fill stores the bit in
 * each row, and mask and setMask read it back from there. They do not depend on the order of the
 * rows, but the list must have been filled first.
 */
#include "program/ui/attributechecklist.h"

#include <QTreeWidget>

namespace AttributeChecklist {

namespace {

struct Attribute
{
    const char *text;
    int bit;
};
constexpr Attribute Attributes[] = {{"Archive", 32}, {"Folder", 16}, {"Hidden", 2},         {"Read-Only", 1},
                                    {"System", 4},   {"Volume", 8},  {"Compressed", 2048}};

int bitOf(const QTreeWidgetItem *item)
{
    return item->data(0, Qt::UserRole).toInt();
}

} // namespace

void fill(QTreeWidget *list)
{
    list->clear();
    list->setHeaderLabels({QStringLiteral("Attribute")});
    list->setRootIsDecorated(false);
    for (const Attribute &attribute : Attributes) {
        auto *item = new QTreeWidgetItem(list, {QString::fromLatin1(attribute.text)});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        item->setData(0, Qt::UserRole, attribute.bit);
    }
}

int mask(const QTreeWidget *list)
{
    // Archive and Read-Only ticked give 32 | 1 = 33.
    int result = 0;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = list->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            result |= bitOf(item);
    }
    return result;
}

// Bits without a row are lost: a mask of 66 (64 + 2) ticks Hidden alone, and mask then returns 2.
void setMask(QTreeWidget *list, int mask)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = list->topLevelItem(i);
        item->setCheckState(0, (bitOf(item) & mask) > 0 ? Qt::Checked : Qt::Unchecked);
    }
}

} // namespace AttributeChecklist
