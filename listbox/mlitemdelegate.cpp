#include "listbox/mlitemdelegate.h"

#include "listbox/mlitemdata.h"
#include "listbox/mllistbox.h"
#include "platform/ole/olecolor.h"

#include <QFontMetrics>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <cmath>

namespace {

// Room for the separator bar under an item, and how far its line sits above the bottom.
constexpr int BarStrip = 10;
constexpr int BarHighlightGap = 8;
constexpr int BarLineRise = 5;
constexpr int BarIndent = 8;

// HIMETRIC units per pixel of the list's pictures.
constexpr double HimetricPerPixel = 26.45;

// The nearest whole number, halves to the even neighbour.
int roundEven(double value)
{
    return int(std::nearbyint(value));
}

// A rectangle by its edges; right and bottom lie just outside it.
struct Edges
{
    int left;
    int top;
    int right;
    int bottom;

    QRect rect() const { return QRect(left, top, right - left, bottom - top); }
};

// Bitmaps and icons are drawn beside the text; other pictures are not drawn.
bool drawsPicture(const OlePicture &picture)
{
    return !picture.isNull()
        && (picture.type() == OlePicture::Type::Bitmap || picture.type() == OlePicture::Type::Icon);
}

// A dotted frame that inverts every other pixel, so it shows on any background.
void drawFocusRect(QPainter &painter, const Edges &edges)
{
    QList<QPoint> dots;
    auto dot = [&dots, &edges](int x, int y) {
        if ((x - edges.left + y - edges.top) % 2 == 0)
            dots << QPoint(x, y);
    };
    for (int x = edges.left; x < edges.right; ++x) {
        dot(x, edges.top);
        if (edges.bottom - 1 > edges.top)
            dot(x, edges.bottom - 1);
    }
    for (int y = edges.top + 1; y < edges.bottom - 1; ++y) {
        dot(edges.left, y);
        if (edges.right - 1 > edges.left)
            dot(edges.right - 1, y);
    }
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(Qt::white);
    painter.drawPoints(dots.constData(), int(dots.size()));
    painter.restore();
}

// An etched line along the top of the rectangle: shadow, with highlight below it.
void drawEtchedTop(QPainter &painter, const Edges &edges)
{
    if (edges.right <= edges.left)
        return;
    painter.setPen(OleColors::toColor(OleColors::system(OleColors::ButtonShadow)));
    painter.drawLine(edges.left, edges.top, edges.right - 1, edges.top);
    painter.setPen(OleColors::toColor(OleColors::system(OleColors::ButtonHighlight)));
    painter.drawLine(edges.left, edges.top + 1, edges.right - 1, edges.top + 1);
}

// The text as it is measured and drawn: a carriage return, alone or before a line
// feed, breaks the line as a line feed does.
QString displayText(const QListWidgetItem &item)
{
    QString text = item.text();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

} // namespace

MLItemDelegate::MLItemDelegate(const MLListBox &control, QListWidget &list)
    : QAbstractItemDelegate(&list)
    , m_control(control)
    , m_list(list)
{
}

int MLItemDelegate::textFlags(bool drawing) const
{
    int flags = Qt::TextExpandTabs;
    if (m_control.WordWrap())
        flags |= Qt::TextWordWrap;
    if (!drawing)
        return flags | Qt::AlignLeft | Qt::AlignTop;
    const bool rightToLeft = m_control.isRightToLeft();
    const qint32 alignment = m_control.Alignment();
    flags |= Qt::AlignAbsolute | Qt::AlignTop;
    if ((alignment == MLListBox::RightJustify && !rightToLeft) || (alignment == MLListBox::LeftJustify && rightToLeft))
        flags |= Qt::AlignRight;
    else if (alignment == MLListBox::Center)
        flags |= Qt::AlignHCenter;
    else
        flags |= Qt::AlignLeft;
    return flags;
}

int MLItemDelegate::pvItemHeight(const QListWidgetItem &item, bool withPicture) const
{
    const int padding = m_control.Padding();
    const OlePicture image = withPicture ? mdlItemData::pGetItemDataImage(item, mdlItemData::Image) : OlePicture();
    // The text is measured as wide as it is drawn: beside the picture, and beside the
    // list's scroll bar, which a later item may bring.
    int width = m_control.width() - 3 * padding;
    if (m_list.verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        width -= m_list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list.verticalScrollBar());
    if (drawsPicture(image))
        width -= roundEven(image.width() / HimetricPerPixel);
    const QFontMetrics metrics(m_control.Font()->toQFont());
    int height = metrics.boundingRect(QRect(padding, 0, width, 0x0FFFFFFF), textFlags(false), displayText(item)).height();
    if (withPicture)
        height = std::max(height, roundEven(image.height() / HimetricPerPixel));
    if (m_control.ShowBar())
        height += BarStrip;
    return height + 2 * padding;
}

QSize MLItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const QListWidgetItem *item = m_list.item(index.row());
    // Items span the list's visible width (measuring uses the control's width).
    return QSize(m_list.viewport()->width(), item ? item->sizeHint().height() : 0);
}

void MLItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QListWidgetItem *item = m_list.item(index.row());
    if (!item)
        return;
    const bool showBar = m_control.ShowBar();
    const int padding = m_control.Padding();
    const int separator = showBar ? -BarStrip : 0;
    const QColor background = OleColors::toColor(m_control.BackColor(), m_control.palette());
    Edges edges{option.rect.left(), option.rect.top(), option.rect.right() + 1, option.rect.bottom() + 1};

    painter->save();
    if (showBar) {
        painter->fillRect(Edges{edges.left, edges.bottom - BarStrip, edges.right, edges.bottom}.rect(), background);
        edges.bottom -= BarHighlightGap;
    }

    OlePicture picture;
    if (option.state & QStyle::State_Selected) {
        painter->fillRect(edges.rect(), OleColors::toColor(OleColors::system(OleColors::Highlight)));
        painter->setPen(OleColors::toColor(OleColors::system(OleColors::HighlightText)));
        picture = mdlItemData::pGetItemDataImage(*item, mdlItemData::SelectedImage);
    } else {
        painter->fillRect(edges.rect(), background);
        painter->setPen(OleColors::toColor(m_control.ForeColor(), m_control.palette()));
        picture = mdlItemData::pGetItemDataImage(*item, mdlItemData::Image);
    }
    const QPen textPen = painter->pen();

    if (option.state & QStyle::State_HasFocus)
        drawFocusRect(*painter, edges);

    if (showBar) {
        edges.bottom += BarHighlightGap;
        drawEtchedTop(*painter, {edges.left + BarIndent, edges.bottom - BarLineRise, edges.right - BarIndent, edges.bottom});
    }

    if (drawsPicture(picture)) {
        const auto kind = picture.type();
        const double width = picture.width() / HimetricPerPixel;
        const double height = picture.height() / HimetricPerPixel;
        const int top = roundEven(((edges.bottom - edges.top + separator) - height) / 2 + edges.top + 2);
        // The picture stands before the text: at the right edge in a mirrored list.
        const bool rightToLeft = m_control.isRightToLeft();
        const int left = rightToLeft ? edges.right - padding - roundEven(width) : edges.left + padding;
        const QRect target(left, top, roundEven(width), roundEven(height));
        if (kind == OlePicture::Type::Icon)
            painter->drawImage(target, picture.image());
        else
            painter->drawImage(target.topLeft(), picture.image(), QRect(QPoint(0, 0), target.size()));
        if (rightToLeft)
            edges.right = roundEven(edges.right - width - padding);
        else
            edges.left = roundEven(edges.left + width + padding);
    }

    edges.left += padding;
    edges.right -= padding;
    edges.top += padding;
    const int flags = textFlags(true);
    painter->setFont(m_control.Font()->toQFont());
    painter->setLayoutDirection(m_control.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    const QString text = displayText(*item);
    const int textHeight = painter->fontMetrics().boundingRect(edges.rect(), flags, text).height();
    edges.top = roundEven(double((edges.bottom - edges.top) - textHeight + separator) / 2 + edges.top);
    painter->setPen(textPen);
    painter->drawText(edges.rect(), flags, text);
    painter->restore();
}
