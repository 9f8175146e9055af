/*
 * Keeps an item's value and two pictures under three data roles of the list entry itself, so they
 * go when the entry is deleted. pCreateItemData must come first: a valid ValueRole marks the
 * record as present, and the setters do nothing without it.
 */
#include "listbox/mlitemdata.h"

#include <QListWidgetItem>

namespace mdlItemData {
namespace {

enum Role { ValueRole = Qt::UserRole + 1, ImageRole, SelectedImageRole };

bool hasRecord(const QListWidgetItem &item)
{
    return item.data(ValueRole).isValid();
}

int roleOf(ImageType type)
{
    return type == Image ? ImageRole : SelectedImageRole;
}

} // namespace

void pCreateItemData(QListWidgetItem &item, qint32 itemData, const OlePicture &image,
                     const OlePicture &selectedImage)
{
    item.setData(ValueRole, itemData);
    item.setData(ImageRole, QVariant::fromValue(image));
    item.setData(SelectedImageRole, QVariant::fromValue(selectedImage));
}

OlePicture pGetItemDataImage(const QListWidgetItem &item, ImageType type)
{
    const auto picture = item.data(roleOf(type)).value<OlePicture>();
    // The fallback is worked out at each read, so a later change of the ordinary picture shows in
    // the selected state too.
    if (type == SelectedImage && picture.isNull())
        return pGetItemDataImage(item, Image);
    return picture;
}

void pSetItemDataImage(QListWidgetItem &item, const OlePicture &picture, ImageType type)
{
    if (hasRecord(item))
        item.setData(roleOf(type), QVariant::fromValue(picture));
}

qint32 pGetItemDataData(const QListWidgetItem &item)
{
    return item.data(ValueRole).toInt();
}

void pSetItemDataData(QListWidgetItem &item, qint32 value)
{
    if (hasRecord(item))
        item.setData(ValueRole, value);
}

} // namespace mdlItemData
