#pragma once

#include "listbox/mllistbox.h"
#include "platform/ole/olefont.h"

#include <QFontMetrics>
#include <QListWidget>
#include <QStringList>

#include <cmath>

// The rows of a shown multi-line list that are lower than the text they draw: the text
// wraps in the row's width less the padding on both sides and, beside a picture, the
// picture and one more padding.
inline QStringList rowsShorterThanTheirText(const MLListBox &list)
{
    QStringList cut;
    const auto *inner = list.findChild<QListWidget *>();
    const int padding = list.Padding();
    const QFontMetrics metrics(list.Font()->toQFont());
    for (int row = 0; row < inner->count(); ++row) {
        const QRect rect = inner->visualItemRect(inner->item(row));
        const OlePicture picture = list.Picture(row);
        const bool beside = picture.type() == OlePicture::Type::Bitmap || picture.type() == OlePicture::Type::Icon;
        const int pictureWidth = beside ? int(std::nearbyint(picture.width() / 26.45)) + padding : 0;
        const QString text = list.List(short(row));
        const int textHeight =
            metrics.boundingRect(QRect(0, 0, rect.width() - 2 * padding - pictureWidth, 1 << 20),
                                 Qt::TextWordWrap | Qt::TextExpandTabs, text).height();
        if (rect.height() < textHeight + 2 * padding + (list.ShowBar() ? 10 : 0))
            cut << text;
    }
    return cut;
}
