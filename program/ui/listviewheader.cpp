/*
 * A horizontal header that can draw a picture beside a caption. It keeps a record of format and
 * picture number for each section, resized whenever the section count changes. Setting a format, a
 * picture number or an image list widens sections too narrow for their picture. When painting, the
 * style draws the section without its content, and the caption and picture are then placed as one
 * block by the format bits.
 */
#include "program/ui/listviewheader.h"

#include "program/ui/imagelist.h"

#include <QPainter>
#include <QStyleOptionHeader>

namespace {
// Space between an item's text and its picture.
constexpr int PictureGap = 4;
} // namespace

ListViewHeader::ListViewHeader(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setSortIndicatorShown(false);
    setHighlightSections(false);
    connect(this, &QHeaderView::sectionCountChanged, this, &ListViewHeader::fitItems);
}

void ListViewHeader::fitItems(int, int newCount)
{
    // Records are added and dropped at the end, which fits columns appended at the end; new ones
    // have the default format, without the picture bit.
    m_items.resize(newCount);
}

int ListViewHeader::itemFormat(int logicalIndex) const
{
    return m_items.value(logicalIndex).format;
}

void ListViewHeader::setItemFormat(int logicalIndex, int format)
{
    if (logicalIndex < 0 || logicalIndex >= m_items.size())
        return;
    m_items[logicalIndex].format = format;
    fitPicture(logicalIndex);
    updateSection(logicalIndex);
}

int ListViewHeader::itemImage(int logicalIndex) const
{
    return m_items.value(logicalIndex).image;
}

void ListViewHeader::setItemImage(int logicalIndex, int image)
{
    if (logicalIndex < 0 || logicalIndex >= m_items.size())
        return;
    m_items[logicalIndex].image = image;
    fitPicture(logicalIndex);
    updateSection(logicalIndex);
}

ImageList *ListViewHeader::imageList() const
{
    return m_images;
}

ImageList *ListViewHeader::setImageList(ImageList *images)
{
    ImageList *previous = m_images;
    m_images = images;
    // Pictures of another size may need more room; sections are widened here, never narrowed.
    for (int logicalIndex = 0; logicalIndex < m_items.size(); ++logicalIndex)
        fitPicture(logicalIndex);
    viewport()->update();
    emit imageListChanged(images);
    return previous;
}

void ListViewHeader::fitPicture(int logicalIndex)
{
    // A column hidden by a width of 0 stays hidden.
    if (itemPicture(logicalIndex).isNull() || isSectionHidden(logicalIndex) || sectionSize(logicalIndex) == 0)
        return;
    // A caption needing 60 with a picture of 16 needs 80 with the gap: a section of 50 grows to
    // 80, one of 120 stays.
    const int needed = sectionSizeFromContents(logicalIndex).width();
    if (sectionSize(logicalIndex) < needed)
        resizeSection(logicalIndex, needed);
}

QPixmap ListViewHeader::itemPicture(int logicalIndex) const
{
    if (!m_images || !(itemFormat(logicalIndex) & HDF_IMAGE))
        return {};
    return m_images->image(itemImage(logicalIndex));
}

void ListViewHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    QStyleOptionHeader option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    const QString text = option.text;
    // The style draws the section; the text and picture are placed here, because the
    // picture may stand on either side of the text.
    option.text.clear();
    option.icon = QIcon();
    painter->save();
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
    painter->restore();

    const QRect label = style()->subElementRect(QStyle::SE_HeaderLabel, &option, this);
    const QPixmap picture = itemPicture(logicalIndex);
    const int pictureWidth = picture.isNull() ? 0 : picture.width() + PictureGap;
    // In a label 50 wide a picture of 16 takes 20, leaving 30 for the caption; the maximum with 0
    // keeps a very narrow section from giving a negative width.
    const QString shown = fontMetrics().elidedText(text, Qt::ElideRight, qMax(0, label.width() - pictureWidth));
    const int textWidth = fontMetrics().horizontalAdvance(shown);
    // Capped at the label's width, so that a right-aligned or centred block too wide for it starts
    // at the label's left edge.
    const int blockWidth = qMin(label.width(), textWidth + pictureWidth);

    int x = label.left();
    switch (itemFormat(logicalIndex) & HDF_JUSTIFYMASK) {
    case HDF_RIGHT:
        x = label.right() + 1 - blockWidth;
        break;
    case HDF_CENTER:
        x = label.left() + (label.width() - blockWidth) / 2;
        break;
    default:
        break;
    }
    const bool pictureOnRight = itemFormat(logicalIndex) & HDF_BITMAP_ON_RIGHT;
    int textLeft = x;
    if (!picture.isNull()) {
        // With x at 0 and a caption 40 wide, a picture of 16 on the right starts at 44; on the
        // left it starts at 0 and the caption at 20.
        const int pictureLeft = pictureOnRight ? x + textWidth + PictureGap : x;
        if (!pictureOnRight)
            textLeft = x + pictureWidth;
        painter->drawPixmap(pictureLeft, label.top() + (label.height() - picture.height()) / 2, picture);
    }
    const QRect textRect(textLeft, label.top(), textWidth, label.height());
    style()->drawItemText(painter, textRect, Qt::AlignLeft | Qt::AlignVCenter, option.palette,
                          isEnabled(), shown, QPalette::ButtonText);
}

QSize ListViewHeader::sectionSizeFromContents(int logicalIndex) const
{
    // The width found here serves fitPicture and, through sectionSizeHint, ListView::fitColumn.
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    const QPixmap picture = itemPicture(logicalIndex);
    if (!picture.isNull())
        size.rwidth() += picture.width() + PictureGap;
    return size;
}
