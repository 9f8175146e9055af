#pragma once

#include "shortcutbar/control/ctxbrenlow.h"

#include "platform/ole/olepicture.h"

#include <QImage>
#include <QStringList>

// A control that counts the repaint requests it receives.
class CountingBar : public ctxBrenlow
{
public:
    int refreshes = 0;

    void RefreshControl() override
    {
        ++refreshes;
        ctxBrenlow::RefreshControl();
    }
};

// The control's selection events, in the order raised.
struct SelectionLog
{
    QStringList events;

    explicit SelectionLog(ctxBrenlow &bar)
    {
        QObject::connect(&bar, &ctxBrenlow::SelGroupChange, [this] { events << "group"; });
        QObject::connect(&bar, &ctxBrenlow::SelItemChange, [this] { events << "item"; });
    }
    QStringList take() { return std::exchange(events, {}); }
};

// A square picture of one colour with a diagonal line, so that its pixels are not uniform.
inline QImage squareImage(int size, QRgb colour)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    for (int i = 0; i < size; ++i)
        image.setPixel(i, i, qRgb(0, 0, 0));
    return image;
}

inline OlePicture bitmap(int size, QRgb colour)
{
    return OlePicture::fromBitmap(squareImage(size, colour));
}

inline OlePicture icon(int size, QRgb colour)
{
    QImage image = squareImage(size, colour);
    image.setPixel(size - 1, 0, qRgba(0, 0, 0, 0));
    return OlePicture::fromIcon(image);
}
