#pragma once

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QTest>
#include <QToolTip>
#include <QWidget>

#include "tests/testmain/testenvironment.h"

// Pictures of drawn text, compared as a person compares them: the same glyphs in the same
// order, wherever they stand and whatever fraction of a pixel apart.
namespace DrawnText {

// The part of a picture the text was drawn into: the smallest rectangle that holds every
// pixel unlike the top left one (the background).
inline QImage ink(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb background = image.pixel(0, 0);
    QRect drawn;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                drawn |= QRect(x, y, 1, 1);
    return image.copy(drawn);
}

// Whether two drawings show the same glyphs in the same order: of the pixels they share,
// few differ by more than half the range (a glyph placed a fraction of a pixel apart
// differs a little at its edges; another glyph differs outright).
inline bool same(const QImage &one, const QImage &other)
{
    const int width = qMin(one.width(), other.width());
    const int height = qMin(one.height(), other.height());
    if (width == 0 || height == 0 || qAbs(one.width() - other.width()) > 2 || qAbs(one.height() - other.height()) > 2)
        return false;
    int differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            differing += qAbs(qGray(one.pixel(x, y)) - qGray(other.pixel(x, y))) > 128;
    return differing * 20 < width * height;
}

// A line of text drawn as a list draws it: by a painter of that layout direction.
inline QImage line(const QString &text, Qt::LayoutDirection direction)
{
    const QFontMetrics metrics(QApplication::font());
    QImage picture(metrics.horizontalAdvance(text) + 80, metrics.height() + 8, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setLayoutDirection(direction);
    painter.setPen(Qt::black);
    painter.drawText(picture.rect(), Qt::AlignLeft | Qt::AlignVCenter, text);
    return picture;
}

// The tip a widget shows when the pointer rests on it at `at`: empty for none.
inline QString tipAt(QWidget &widget, const QPoint &at)
{
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, TestEnvironment::HangGuardMilliseconds))
        return QStringLiteral("(an earlier tip stayed shown)");
    QHelpEvent help(QEvent::ToolTip, at, widget.mapToGlobal(at));
    QApplication::sendEvent(&widget, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace DrawnText
