#pragma once

#include <QImage>
#include <QMetaType>
#include <QPicture>
#include <QSize>

#include <memory>

// A picture object, shared like a handle: copies refer to the same picture, and the
// picture goes when its last reference goes. A default-made OlePicture refers to no
// picture at all (null); a picture of kind None is a picture object that holds nothing.
class OlePicture
{
public:
    enum class Type : int { None = 0, Bitmap = 1, Metafile = 2, Icon = 3, EnhancedMetafile = 4 };

    // HIMETRIC units (hundredths of a millimetre) per inch; pictures made from pixels
    // count 96 pixels to the inch.
    static constexpr int HimetricPerInch = 2540;
    static constexpr int PixelsPerInch = 96;

    OlePicture() = default;

    // A bitmap, or an icon whose transparent pixels are its mask.
    static OlePicture fromBitmap(const QImage &image);
    static OlePicture fromIcon(const QImage &image);
    // A recorded drawing, played scaled into its target rectangle; its size in HIMETRIC.
    static OlePicture fromMetafile(const QPicture &recording, const QSize &himetricSize,
                                   Type kind = Type::EnhancedMetafile);
    // A picture object that holds nothing (kind None, size 0).
    static OlePicture empty();

    // Pixels to HIMETRIC at 96 pixels per inch, rounded to the nearest unit.
    static int pixelsToHimetric(int pixels);

    bool isNull() const { return !d; }
    Type type() const { return d ? d->type : Type::None; }
    // Width and height in HIMETRIC.
    int width() const { return d ? d->himetricSize.width() : 0; }
    int height() const { return d ? d->himetricSize.height() : 0; }
    QSize himetricSize() const { return d ? d->himetricSize : QSize(); }

    // The pixels of a bitmap or an icon (null for other kinds).
    QImage image() const { return d ? d->image : QImage(); }
    // The recording of a metafile (empty for other kinds).
    QPicture metafile() const { return d ? d->metafile : QPicture(); }

    // The same picture object (not merely the same look).
    bool operator==(const OlePicture &other) const { return d == other.d; }

private:
    struct Data
    {
        Type type = Type::None;
        QSize himetricSize;
        QImage image;
        QPicture metafile;
    };

    explicit OlePicture(std::shared_ptr<const Data> data) : d(std::move(data)) {}

    std::shared_ptr<const Data> d;
};

Q_DECLARE_METATYPE(OlePicture)
