#pragma once

#include "shortcutbar/control/ctxbrenlow.h"

#include "platform/ole/olepicture.h"

#include <QImage>
#include <QStringList>

// A control that counts the repaint requests it receives.
class CountingBar : public ctxBrenlow
{
public:
    int refreshes = 0;

    void RefreshControl() override
    {
        ++refreshes;
        ctxBrenlow::RefreshControl();
    }
};

// The control's selection events, in the order raised.
struct SelectionLog
{
    QStringList events;

    explicit SelectionLog(ctxBrenlow &bar)
    {
        QObject::connect(&bar, &ctxBrenlow::SelGroupChange, [this] { events << "group"; });
        QObject::connect(&bar, &ctxBrenlow::SelItemChange, [this] { events << "item"; });
    }
    QStringList take() { return std::exchange(events, {}); }
};

// A square picture of one colour with a diagonal line, so that its pixels are not uniform.
inline QImage squareImage(int size, QRgb colour)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    for (int i = 0; i < size; ++i)
        image.setPixel(i, i, qRgb(0, 0, 0));
    return image;
}

inline OlePicture bitmap(int size, QRgb colour)
{
    return OlePicture::fromBitmap(squareImage(size, colour));
}

inline OlePicture icon(int size, QRgb colour)
{
    QImage image = squareImage(size, colour);
    image.setPixel(size - 1, 0, qRgba(0, 0, 0, 0));
    return OlePicture::fromIcon(image);
}

// A control that shows its pointer state and tooltip tool, and writes every host event,
// and every frame it shows, into one log.
class LoggingBar : public ctxBrenlow
{
public:
    QStringList log;
    bool logMoves = false;

    LoggingBar()
    {
        auto caption = [](const cButtonPtr &oBtn) { return oBtn ? oBtn->Caption() : QStringLiteral("none"); };
        connect(this, &ctxBrenlow::MouseDown, [this](qint16 &b, qint16 &, float &, float &) { log << QStringLiteral("MouseDown %1").arg(b); });
        connect(this, &ctxBrenlow::MouseUp, [this](qint16 &b, qint16 &, float &, float &) { log << QStringLiteral("MouseUp %1").arg(b); });
        connect(this, &ctxBrenlow::MouseMove, [this](qint16 &, qint16 &, float &x, float &y) {
            if (logMoves)
                log << QStringLiteral("MouseMove %1 %2").arg(x).arg(y);
        });
        connect(this, &ctxBrenlow::ButtonClick, [this, caption](const cButtonPtr &b) { log << "ButtonClick " + caption(b); });
        connect(this, &ctxBrenlow::ButtonDblClick, [this, caption](const cButtonPtr &b) { log << "ButtonDblClick " + caption(b); });
        connect(this, &ctxBrenlow::Click, [this] { log << "Click"; });
        connect(this, &ctxBrenlow::DblClick, [this] { log << "DblClick"; });
        connect(this, &ctxBrenlow::SelGroupChange, [this] { log << "SelGroupChange"; });
        connect(this, &ctxBrenlow::SelItemChange, [this] { log << "SelItemChange"; });
    }
    QStringList take() { return std::exchange(log, {}); }

    const cButtonPtr &pressed() const { return m_oPressed; }
    const cButtonPtr &over() const { return m_oOver; }
    qint32 &offset() { return m_lGroupOffset; }
    qint32 scrollState() const { return m_lScrollBtnState; }
    const BarTooltip *tooltip() const { return m_hWndTooltip.get(); }
    int refreshes = 0;
    void RefreshControl() override
    {
        ++refreshes;
        ctxBrenlow::RefreshControl();
    }
    // The centre of a button as the control lays it out, in pixels; found by hit testing.
    QPoint centreOf(const cButtonPtr &oBtn)
    {
        grab(); // lays the control out
        QRect area;
        for (int y = 0; y < height(); y += 2)
            for (int x = 0; x < width(); x += 2) {
                cButtonPtr hit;
                HitTest(x * 15, y * 15, hit);
                if (hit == oBtn)
                    area |= QRect(x, y, 2, 2);
            }
        return area.center();
    }

protected:
    void pvFrameShown(const QImage &) override { log << "frame"; }
};
