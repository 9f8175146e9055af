/*
 * Draws the sort arrows once, in the constructor, and keeps them as an image list for the header
 * of the bound list view. setListView has to come before SetHeaderIcons, which attaches the
 * pictures if the header has others and then rewrites the format and image of each header item.
 */
#include "program/ui/clvheadersorticons.h"

#include "program/ui/imagelist.h"
#include "program/ui/listviewheader.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTreeView>

namespace {

constexpr int ArrowSize = 16;
constexpr int ArrowUp = 0;   // image for ascending order
constexpr int ArrowDown = 1; // image for descending order

// A green arrow whose head points up at the upper left and whose tail curves down to
// the lower right.
QImage upArrow()
{
    QImage image(ArrowSize, ArrowSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so they are cleared before painting.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor green(0, 150, 0);
    QPainterPath tail(QPointF(13.5, 14.5));
    // The tail ends at (5, 6), inside the head whose base lies at y = 7, so the two shapes join
    // without a gap.
    tail.cubicTo(QPointF(13.5, 9.0), QPointF(5.0, 10.0), QPointF(5.0, 6.0));
    painter.setPen(QPen(green, 2.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(tail);
    const QPointF head[] = {QPointF(5.0, 1.0), QPointF(1.0, 7.0), QPointF(9.0, 7.0)};
    painter.setPen(Qt::NoPen);
    painter.setBrush(green);
    painter.drawPolygon(head, 3);
    return image;
}

} // namespace

cLVHeaderSortIcons::cLVHeaderSortIcons()
{
    const QImage up = upArrow();
    const QPixmap upPicture = QPixmap::fromImage(up);
    // Flipped top to bottom: row y becomes row 15 - y, which moves the head from the upper left to
    // the lower left.
    const QPixmap downPicture = QPixmap::fromImage(up.mirrored(false, true));
    // Without both pictures m_himl stays empty, and SetHeaderIcons then returns false.
    if (upPicture.isNull() || downPicture.isNull())
        return;
    m_himl = std::make_unique<ImageList>(QSize(ArrowSize, ArrowSize));
    // The order of adding must match the indexes ArrowUp (0) and ArrowDown (1).
    m_himl->add(upPicture);
    m_himl->add(downPicture);
}

cLVHeaderSortIcons::~cLVHeaderSortIcons() = default;

QTreeView *cLVHeaderSortIcons::ListView() const
{
    return m_ListView;
}

void cLVHeaderSortIcons::setListView(QTreeView *lv)
{
    m_ListView = lv;
    m_hwndHdr = ListView_GetHeader(lv);
}

bool cLVHeaderSortIcons::SetHeaderIcons(int iActiveColumn, int iSortOrder)
{
    if (!m_ListView || !m_himl)
        return false;
    // The QPointer turns null when the header is deleted, so the view is asked again for its
    // present header.
    if (!m_hwndHdr)
        m_hwndHdr = ListView_GetHeader(m_ListView);
    if (!m_hwndHdr)
        return false;
    if (Header_GetImageList(m_hwndHdr) != m_himl.get())
        Header_SetImageList(m_hwndHdr, m_himl.get());
    const int image = iSortOrder == 0 ? ArrowUp : ArrowDown;
    const QAbstractItemModel *columns = m_ListView->model();
    for (int i = 0; i < m_hwndHdr->count(); ++i) {
        // AlignRight is a single bit, so it is found beside a vertical alignment too; a model that
        // gives no alignment yields 0 and counts as left-aligned.
        const bool rightAligned = columns->headerData(i, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignRight;
        int format = ListViewHeader::HDF_STRING | (rightAligned ? ListViewHeader::HDF_RIGHT : 0);
        if (i == iActiveColumn) {
            format |= ListViewHeader::HDF_IMAGE;
            if (!rightAligned)
                format |= ListViewHeader::HDF_BITMAP_ON_RIGHT;
        }
        // Writing all items, not just the active one, takes the arrow off the column that had it
        // before.
        m_hwndHdr->setItemFormat(i, format);
        m_hwndHdr->setItemImage(i, image);
    }
    return true;
}

ImageList *cLVHeaderSortIcons::Header_GetImageList(const ListViewHeader *hWnd)
{
    return hWnd ? hWnd->imageList() : nullptr;
}

ListViewHeader *cLVHeaderSortIcons::ListView_GetHeader(const QTreeView *lv)
{
    // A header of another class gives null here, just as a missing view does.
    return lv ? qobject_cast<ListViewHeader *>(lv->header()) : nullptr;
}

ImageList *cLVHeaderSortIcons::Header_SetImageList(ListViewHeader *hWnd, ImageList *himl)
{
    return hWnd->setImageList(himl);
}
