#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>

#include <optional>

// A silent animation: frames of one size shown one after another, each for the same
// time. Kept in files as a small header followed by the frames as PNG images.
struct AnimationClip
{
    QSize size;
    int frameMicroseconds = 0;
    QList<QImage> frames;

    QByteArray toBytes() const;
    // The clip in bytes; nothing when they are no clip or a frame differs in size.
    static std::optional<AnimationClip> fromBytes(const QByteArray &bytes);
};
