#pragma once

#include <QApplication>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <cmath>

// A dark or high-contrast desktop scheme for the test's lifetime, and the contrast of what windows draw on
// it, measured as the accessibility guidelines (WCAG 2) measure it.
class DarkPalette
{
public:
    enum Scheme {
        // The colours of a common dark scheme (qt6ct's "darker"): white text on a list of
        // rgb(61, 61, 61), windows of rgb(34, 32, 32).
        Darker,
        // A high-contrast scheme: white text on black windows and lists, cyan highlights,
        // green greyed text.
        HighContrast,
    };

    explicit DarkPalette(Scheme scheme = Darker)
        : m_before(QApplication::palette())
    {
        QPalette dark = m_before;
        const QHash<QPalette::ColorRole, QColor> darker{
            {QPalette::WindowText, QColor(0xFFFFFF)}, {QPalette::Button, QColor(0x424245)},
            {QPalette::Light, QColor(0x979797)},      {QPalette::Midlight, QColor(0x5E5C5B)},
            {QPalette::Dark, QColor(0x302F2E)},       {QPalette::Mid, QColor(0x4A4947)},
            {QPalette::Text, QColor(0xFFFFFF)},       {QPalette::BrightText, QColor(0xFFFFFF)},
            {QPalette::ButtonText, QColor(0xFFFFFF)}, {QPalette::Base, QColor(0x3D3D3D)},
            {QPalette::Window, QColor(0x222020)},     {QPalette::Shadow, QColor(0xE7E4E0)},
            {QPalette::Highlight, QColor(0x12608A)},  {QPalette::HighlightedText, QColor(0xF9F9F9)},
            {QPalette::AlternateBase, QColor(0x5C5B5A)}, {QPalette::ToolTipBase, QColor(0x3F3F36)},
            {QPalette::ToolTipText, QColor(0xFFFFFF)}};
        const QHash<QPalette::ColorRole, QColor> highContrast{
            {QPalette::WindowText, QColor(0xFFFFFF)}, {QPalette::Button, QColor(Qt::black)},
            {QPalette::Light, QColor(0xFFFFFF)},      {QPalette::Midlight, QColor(0x808080)},
            {QPalette::Dark, QColor(0x808080)},       {QPalette::Mid, QColor(0x808080)},
            {QPalette::Text, QColor(0xFFFFFF)},       {QPalette::BrightText, QColor(0xFFFFFF)},
            {QPalette::ButtonText, QColor(0xFFFFFF)}, {QPalette::Base, QColor(Qt::black)},
            {QPalette::Window, QColor(Qt::black)},     {QPalette::Shadow, QColor(0xFFFFFF)},
            {QPalette::Highlight, QColor(0x1AEBFF)},  {QPalette::HighlightedText, QColor(Qt::black)},
            {QPalette::AlternateBase, QColor(Qt::black)}, {QPalette::ToolTipBase, QColor(Qt::black)},
            {QPalette::ToolTipText, QColor(0xFFFFFF)}, {QPalette::PlaceholderText, QColor(0x3FF23F)},
            {QPalette::Link, QColor(0xFFFF00)}};
        const auto &colours = scheme == Darker ? darker : highContrast;
        for (auto it = colours.begin(); it != colours.end(); ++it)
            dark.setColor(it.key(), it.value());
        QApplication::setPalette(dark);
    }
    ~DarkPalette() { QApplication::setPalette(m_before); }
    DarkPalette(const DarkPalette &) = delete;
    DarkPalette &operator=(const DarkPalette &) = delete;

    // The relative luminance of a colour.
    static double luminance(const QColor &colour)
    {
        const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
    }

    // The contrast ratio of two colours, from 1 (none) to 21 (black on white).
    static double contrast(const QColor &a, const QColor &b)
    {
        const double la = luminance(a);
        const double lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    }

    // What is drawn in an area of an image: its background (the colour most of the area
    // shows) and its ink (the pixel that stands out most from it; the strokes of a text
    // line reach their full colour somewhere, whatever the font's smoothing).
    struct Drawn
    {
        QColor background;
        QColor ink;
        double contrast() const { return DarkPalette::contrast(background, ink); }
    };
    static Drawn drawn(const QImage &image, const QRect &area)
    {
        QHash<QRgb, int> counts;
        const QRect inside = area & image.rect();
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                ++counts[image.pixel(x, y) & 0xFFFFFF];
        Drawn result;
        int most = 0;
        for (auto it = counts.begin(); it != counts.end(); ++it)
            if (it.value() > most) {
                most = it.value();
                result.background = QColor(it.key());
            }
        result.ink = result.background;
        for (auto it = counts.begin(); it != counts.end(); ++it)
            if (contrast(QColor(it.key()), result.background) > result.contrast())
                result.ink = QColor(it.key());
        return result;
    }

    // What is drawn where a control stands, in a picture of its window (grab()).
    static Drawn drawn(const QImage &window, const QWidget &windowWidget, const QWidget &control)
    {
        return drawn(window, QRect(control.mapTo(&windowWidget, QPoint()), control.size()));
    }

private:
    QPalette m_before;
};
