/*
 * Turns a clip into bytes and back through QDataStream. Both directions share one order: magic,
 * version, width, height, frame time and count, then the frames. A change to one side needs the
 * same change to the other.
 */
#include "program/ui/animationclip.h"

#include <QDataStream>
#include <QIODevice>

namespace {

constexpr quint32 Magic = 0x50434C50; // "PCLP"
constexpr quint16 Version = 1;
// Fixes how QDataStream encodes its types, so the bytes do not vary with the Qt release in use.
constexpr QDataStream::Version StreamVersion = QDataStream::Qt_6_4;
// More frames than any clip has: a corrupt count fails before anything is allocated.
constexpr qint32 MaxFrames = 10000;

} // namespace

QByteArray AnimationClip::toBytes() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(StreamVersion);
    out << Magic << Version << qint32(size.width()) << qint32(size.height()) << qint32(frameMicroseconds)
        << qint32(frames.size());
    for (const QImage &frame : frames)
        out << frame;
    return bytes;
}

std::optional<AnimationClip> AnimationClip::fromBytes(const QByteArray &bytes)
{
    QDataStream in(bytes);
    in.setVersion(StreamVersion);
    quint32 magic = 0;
    quint16 version = 0;
    qint32 width = 0, height = 0, frameMicroseconds = 0, count = 0;
    in >> magic >> version >> width >> height >> frameMicroseconds >> count;
    if (in.status() != QDataStream::Ok || magic != Magic || version != Version || width <= 0 || height <= 0
        || frameMicroseconds <= 0 || count <= 0 || count > MaxFrames)
        return std::nullopt;

    AnimationClip clip;
    clip.size = QSize(width, height);
    clip.frameMicroseconds = frameMicroseconds;
    for (qint32 i = 0; i < count; ++i) {
        QImage frame;
        in >> frame;
        // An image that could not be read is null and has size 0 x 0, which fails here because
        // width and height are above zero.
        if (in.status() != QDataStream::Ok || frame.size() != clip.size)
            return std::nullopt;
        clip.frames.append(frame);
    }
    return clip;
}
