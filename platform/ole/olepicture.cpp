/*
 * Builds picture values as bitmap, icon, metafile or empty, each around shared data that is
 * constant once made. Images get their himetric size from their pixels, whereas a metafile's size
 * comes from the caller.
 */
#include "platform/ole/olepicture.h"

#include <cmath>

namespace {

QSize himetricOf(const QImage &image)
{
    return QSize(OlePicture::pixelsToHimetric(image.width()), OlePicture::pixelsToHimetric(image.height()));
}

} // namespace

OlePicture OlePicture::fromBitmap(const QImage &image)
{
    return OlePicture(std::make_shared<const Data>(Data{Type::Bitmap, himetricOf(image), image, QPicture()}));
}

OlePicture OlePicture::fromIcon(const QImage &image)
{
    // Guarantees an alpha channel, whatever format the image came in.
    const QImage withMask = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return OlePicture(std::make_shared<const Data>(Data{Type::Icon, himetricOf(image), withMask, QPicture()}));
}

OlePicture OlePicture::fromMetafile(const QPicture &recording, const QSize &himetricSize, Type kind)
{
    return OlePicture(std::make_shared<const Data>(Data{kind, himetricSize, {}, recording}));
}

OlePicture OlePicture::empty()
{
    return OlePicture(std::make_shared<const Data>(Data{Type::None, QSize(0, 0), QImage(), QPicture()}));
}

int OlePicture::pixelsToHimetric(int pixels)
{
    // Computing in double avoids integer overflow in the product and lets the result round to
    // nearest instead of being cut off.
    return int(std::lround(double(pixels) * HimetricPerInch / PixelsPerInch));
}
