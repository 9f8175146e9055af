/*
 * Keeps pictures and keys in two parallel lists, which add extends together so that one index
 * serves both.
 */
#include "program/ui/imagelist.h"

#include "platform/ole/olepicture.h"

ImageList::ImageList(const QSize &imageSize, QObject *parent)
    : QObject(parent)
    , m_imageSize(imageSize)
{
}

int ImageList::add(const QPixmap &image, const QString &key)
{
    m_keys.append(key);
    // The aspect ratio is not kept: 32 by 16 is squeezed into 16 by 16.
    m_images.append(image.size() == m_imageSize
                        ? image
                        : image.scaled(m_imageSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return count() - 1;
}

QPixmap ImageList::image(int index) const
{
    return m_images.value(index);
}

QPixmap ImageList::image(const QString &key) const
{
    // An unknown key gives -1, for which value returns a null pixmap.
    return m_images.value(m_keys.lastIndexOf(key));
}

OlePicture ImageList::picture(int index) const
{
    if (index < 0 || index >= count())
        return {};
    return OlePicture::fromBitmap(m_images.at(index).toImage());
}

QString ImageList::key(int index) const
{
    return m_keys.value(index);
}
