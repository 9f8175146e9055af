#pragma once

#include <QHeaderView>
#include <QList>
#include <QPointer>

class ImageList;

// The column header of a ListView. Each item has a format (text alignment, whether it
// shows a picture and on which side of its text) and the index of its picture in the
// header's image list. Items that behave as buttons can be clicked; a flat header's
// cannot.
class ListViewHeader : public QHeaderView
{
    Q_OBJECT

public:
    // Format bits of a header item.
    static constexpr int HDF_LEFT = 0;
    static constexpr int HDF_RIGHT = 1;
    static constexpr int HDF_CENTER = 2;
    static constexpr int HDF_JUSTIFYMASK = 3;
    static constexpr int HDF_IMAGE = 0x0800;
    static constexpr int HDF_BITMAP_ON_RIGHT = 0x1000;
    static constexpr int HDF_STRING = 0x4000;

    explicit ListViewHeader(QWidget *parent = nullptr);

    // Item formats and pictures by logical (creation-order) index. An item never set
    // has the format HDF_STRING | HDF_LEFT and picture 0. Setting an item outside the
    // header's columns does nothing.
    int itemFormat(int logicalIndex) const;
    void setItemFormat(int logicalIndex, int format);
    int itemImage(int logicalIndex) const;
    void setItemImage(int logicalIndex, int image);

    // The pictures of the items; none by default. Returns the list used before.
    ImageList *imageList() const;
    ImageList *setImageList(ImageList *images);

    // Items that behave as buttons (clickable, drawn raised) or a flat header.
    bool hasButtons() const { return sectionsClickable(); }
    void setButtons(bool buttons) { setSectionsClickable(buttons); }

    // The picture an item shows (null when it shows none). A section narrower than its
    // caption and picture together grows to fit them when it is given the picture.
    QPixmap itemPicture(int logicalIndex) const;

signals:
    void imageListChanged(ImageList *images);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    struct Item
    {
        int format = HDF_STRING | HDF_LEFT;
        int image = 0;
    };

    void fitItems(int oldCount, int newCount);
    // A section that shows a picture is made wide enough for its caption beside it.
    void fitPicture(int logicalIndex);

    QList<Item> m_items;
    QPointer<ImageList> m_images;
};
