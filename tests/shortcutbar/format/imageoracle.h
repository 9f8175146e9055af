#pragma once

#include "shortcutbar/format/cmemdc.h"

#include <QImage>
#include <QString>
#include <QStringList>

// ImageMagick as an outside reader of pictures, and surfaces read back pixel by pixel.
namespace ImageOracle {

// The pixels that convert reads from the input arguments, through its text form.
QImage read(const QStringList &inputArguments);

// What file says of a file.
QString describe(const QString &path);

// The surface's pixels read with GetPixel, as a 32-bit RGB image.
QImage pixelsOf(const cMemDC &surface);

// The RGB value of a pixel of an image as a ColorRef.
ColorRef colorAt(const QImage &image, int x, int y);

} // namespace ImageOracle
