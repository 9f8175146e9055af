#pragma once

#include "platform/ole/olepicture.h"

#include <QtGlobal>

class QListWidgetItem;

// The record of an item: the caller's 32-bit value and the item's two pictures, kept in
// the entry of the inner list. An entry without a record reads as value 0 and no
// pictures, and writes to its record are ignored.
namespace mdlItemData {

enum ImageType { Image = 0, SelectedImage = 1 };

// Gives the entry its record, holding a reference on each picture.
void pCreateItemData(QListWidgetItem &item, qint32 itemData, const OlePicture &image,
                     const OlePicture &selectedImage);

// Image: the picture. SelectedImage: the selected picture, or the picture when the
// item has no selected picture of its own.
OlePicture pGetItemDataImage(const QListWidgetItem &item, ImageType type);
// Replaces the picture (releasing the old one); null removes it.
void pSetItemDataImage(QListWidgetItem &item, const OlePicture &picture, ImageType type);

qint32 pGetItemDataData(const QListWidgetItem &item);
void pSetItemDataData(QListWidgetItem &item, qint32 value);

} // namespace mdlItemData
