#pragma once

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

class OlePicture;

// A list of pictures of one size, addressed by index from 0 and optionally by a key,
// that controls draw from without owning it. A control that holds one by pointer sees it
// vanish when it is destroyed.
class ImageList : public QObject
{
    Q_OBJECT

public:
    explicit ImageList(const QSize &imageSize, QObject *parent = nullptr);

    QSize imageSize() const { return m_imageSize; }
    int count() const { return int(m_images.size()); }

    // Appends a picture, scaled to the list's size, under key (keys need not be unique);
    // returns its index.
    int add(const QPixmap &image, const QString &key = {});
    // The picture at index, or a null pixmap outside the list.
    QPixmap image(int index) const;
    // The last picture added under key; a null pixmap when none has it.
    QPixmap image(const QString &key) const;
    // The picture at index as a picture object; null outside the list.
    OlePicture picture(int index) const;
    // The key of the picture at index; empty outside the list.
    QString key(int index) const;

private:
    QSize m_imageSize;
    QList<QPixmap> m_images;
    QStringList m_keys;
};
