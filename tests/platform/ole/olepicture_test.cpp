/*
 * Checks a picture value that can hold a bitmap, an icon, a recorded metafile or nothing. Sizes
 * are reported in hundredths of a millimetre, and copies share one underlying picture instead of
 * duplicating it.
 */
#include "platform/ole/olepicture.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

TEST(OlePicture, SizesAreInHimetricAtNinetySixPixelsPerInch)
{
    QImage image(32, 16, QImage::Format_RGB32);
    const OlePicture bitmap = OlePicture::fromBitmap(image);
    EXPECT_EQ(bitmap.type(), OlePicture::Type::Bitmap);
    // 32 pixels * 2540 / 96 is 846.67, rounded to 847; 16 pixels give 423.33, rounded to 423.
    EXPECT_EQ(bitmap.width(), 847);
    EXPECT_EQ(bitmap.height(), 423);
    EXPECT_EQ(OlePicture::pixelsToHimetric(96), 2540);
    EXPECT_EQ(OlePicture::pixelsToHimetric(0), 0);
}

TEST(OlePicture, NullEmptyAndDrawableKindsDiffer)
{
    const OlePicture none;
    EXPECT_TRUE(none.isNull());
    EXPECT_EQ(none.type(), OlePicture::Type::None);
    // An empty picture is an object without content, unlike the null one above, though both have
    // the type None.
    const OlePicture empty = OlePicture::empty();
    EXPECT_FALSE(empty.isNull());
    EXPECT_EQ(empty.type(), OlePicture::Type::None);
    EXPECT_EQ(empty.width(), 0);

    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const OlePicture icon = OlePicture::fromIcon(image);
    EXPECT_EQ(icon.type(), OlePicture::Type::Icon);
    EXPECT_TRUE(icon.image().hasAlphaChannel());

    QPicture recording;
    // The temporary painter ends with this statement, which completes the recording before it is
    // used.
    QPainter(&recording).drawLine(0, 0, 10, 10);
    const OlePicture metafile = OlePicture::fromMetafile(recording, QSize(2540, 1270));
    EXPECT_EQ(metafile.type(), OlePicture::Type::EnhancedMetafile);
    EXPECT_EQ(metafile.himetricSize(), QSize(2540, 1270));
    EXPECT_TRUE(metafile.image().isNull());
}

TEST(OlePicture, CopiesReferToOnePictureThatGoesWithTheLastReference)
{
    QImage pixels(4, 4, QImage::Format_RGB32);
    pixels.fill(Qt::red);
    {
        const OlePicture picture = OlePicture::fromBitmap(pixels);
        const OlePicture copy = picture;
        EXPECT_TRUE(copy == picture);
        // Equality means the same picture object: equal pixels in a second picture are not enough.
        EXPECT_FALSE(OlePicture::fromBitmap(pixels) == picture);
        // The picture shares the image's pixel data; once both references are gone, the image is
        // its only owner again.
        EXPECT_FALSE(pixels.isDetached());
    }
    EXPECT_TRUE(pixels.isDetached());
}

} // namespace
