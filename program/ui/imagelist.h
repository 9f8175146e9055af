#pragma once

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QSize>

// A list of pictures of one size, addressed by index from 0, that controls draw from
// without owning it. A control that holds one by pointer sees it vanish when it is
// destroyed.
class ImageList : public QObject
{
    Q_OBJECT

public:
    explicit ImageList(const QSize &imageSize, QObject *parent = nullptr);

    QSize imageSize() const { return m_imageSize; }
    int count() const { return int(m_images.size()); }

    // Appends a picture, scaled to the list's size; returns its index.
    int add(const QPixmap &image);
    // The picture at index, or a null pixmap outside the list.
    QPixmap image(int index) const;

private:
    QSize m_imageSize;
    QList<QPixmap> m_images;
};
