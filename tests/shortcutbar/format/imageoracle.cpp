/*
 * Gives tests something independent to compare pictures with: two functions run command-line
 * programs and use what they print, and two carry colours between surfaces and images. A shared
 * helper blocks until the program ends and returns empty bytes on failure, which becomes a null
 * image in read and an empty string in describe.
 */
#include "tests/shortcutbar/format/imageoracle.h"

#include <QProcess>
#include <QRegularExpression>

namespace ImageOracle {
namespace {

QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Failing to start, running past 30 seconds, crashing and a non-zero exit code all look the
    // same to the caller.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

} // namespace

QImage read(const QStringList &inputArguments)
{
    const QString text = QString::fromLatin1(
        run(QStringLiteral("convert"), inputArguments + QStringList{"-depth", "8", "txt:-"}));
    static const QRegularExpression header(QStringLiteral("^# ImageMagick pixel enumeration: (\\d+),(\\d+),"));
    // Takes the first three channels and ignores the rest of the line: "3,5: (255,0,0)" makes the
    // pixel at x 3, y 5 red.
    static const QRegularExpression pixel(QStringLiteral("^(\\d+),(\\d+): \\((\\d+),(\\d+),(\\d+)"));
    const QRegularExpressionMatch size = header.match(text);
    if (!size.hasMatch())
        return {};
    QImage image(size.captured(1).toInt(), size.captured(2).toInt(), QImage::Format_RGB32);
    image.fill(Qt::transparent);
    for (const QString &line : text.split(u'\n')) {
        const QRegularExpressionMatch m = pixel.match(line);
        if (m.hasMatch()) {
            image.setPixel(m.captured(1).toInt(), m.captured(2).toInt(),
                           qRgb(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(5).toInt()));
        }
    }
    return image;
}

QString describe(const QString &path)
{
    return QString::fromLocal8Bit(run(QStringLiteral("file"), {QStringLiteral("-b"), path})).trimmed();
}

QImage pixelsOf(const cMemDC &surface)
{
    QImage image(surface.Width(), surface.Height(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const ColorRef color = surface.GetPixel(x, y);
            // A ColorRef keeps red in its low byte, so 0x336699 becomes qRgb(0x99, 0x66, 0x33).
            image.setPixel(x, y, qRgb(color & 0xFF, color >> 8 & 0xFF, color >> 16 & 0xFF));
        }
    }
    return image;
}

ColorRef colorAt(const QImage &image, int x, int y)
{
    return OleColors::fromColor(image.pixelColor(x, y));
}

} // namespace ImageOracle
