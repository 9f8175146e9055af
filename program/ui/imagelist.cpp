#include "program/ui/imagelist.h"

ImageList::ImageList(const QSize &imageSize, QObject *parent)
    : QObject(parent)
    , m_imageSize(imageSize)
{
}

int ImageList::add(const QPixmap &image)
{
    m_images.append(image.size() == m_imageSize
                        ? image
                        : image.scaled(m_imageSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return count() - 1;
}

QPixmap ImageList::image(int index) const
{
    return m_images.value(index);
}
