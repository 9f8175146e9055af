#pragma once

#include "shortcutbar/control/ctxbrenlow.h"
#include "shortcutbar/format/brenlowerror.h"
#include "shortcutbar/format/cformatdef.h"

#include "platform/ole/componenterror.h"

#include <QElapsedTimer>
#include <QThread>

#include <QtNumeric>

#include <cmath>
#include <exception>

// Helpers shared by the files of the shortcut bar control.
namespace BrenlowControl {

inline constexpr const char *Module = "ctxBrenlow";
// The screen's twips per pixel, both ways.
inline constexpr qint32 TwipsPerPixel = 15;

// A window coordinate in twips, and a twips coordinate rounded to whole twips.
inline float twips(qreal pixels)
{
    return float(pixels * TwipsPerPixel);
}

inline qint32 wholeTwips(float value)
{
    return qint32(std::nearbyint(value));
}

// Runs a step that may fail; its failure is passed over and nothing is reported.
template<typename Step>
void skipFailure(Step &&step) noexcept
{
    try {
        step();
    } catch (...) {
    }
}

// Runs the body of a window notification: an unexpected error is reported once and
// never leaves the handler.
template<typename Body>
void entryPoint(const char *procedure, Body &&body) noexcept
{
    try {
        try {
            BrenlowError::guarded(Module, procedure, body);
        } catch (const ComponentError &) {
            // Reported where it was raised.
        } catch (const std::exception &error) {
            BrenlowError::raise(Module, procedure, 51, QString::fromLocal8Bit(error.what()));
        }
    } catch (...) {
    }
}

// Waits, sleeping 1 ms between looks at the clock, until a frame begun at the timer's
// start has lasted more than 10 ms. No other event is handled meanwhile.
inline void waitFrameEnd(const QElapsedTimer &frameTimer)
{
    constexpr qint64 FrameMilliseconds = 10;
    while (frameTimer.elapsed() <= FrameMilliseconds)
        QThread::msleep(1);
}

[[noreturn]] inline void raiseOverflow()
{
    throw ComponentError(ComponentError::Overflow, QStringLiteral("Overflow"));
}

// 32-bit sums, differences, products and truncated quotients of the layout; an
// overflow is error 6, a division by zero error 11.
inline qint32 add(qint32 a, qint32 b)
{
    qint32 sum;
    if (qAddOverflow(a, b, &sum))
        raiseOverflow();
    return sum;
}

inline qint32 sub(qint32 a, qint32 b)
{
    qint32 difference;
    if (qSubOverflow(a, b, &difference))
        raiseOverflow();
    return difference;
}

inline qint32 mul(qint32 a, qint32 b)
{
    qint32 product;
    if (qMulOverflow(a, b, &product))
        raiseOverflow();
    return product;
}

inline qint32 quot(qint32 a, qint32 b)
{
    if (b == 0)
        throw ComponentError(11, QStringLiteral("Division by zero"));
    if (b == -1)
        return sub(0, a);
    return a / b;
}

// A rendered format the layout reads; before the first paint there is none.
inline cFormatDef &rendered(const cFormatDefPtr &oFmt)
{
    if (!oFmt)
        throw ComponentError(BrenlowError::ObjectNotSet, QStringLiteral("Object variable or With block variable not set"));
    return *oFmt;
}

} // namespace BrenlowControl

// One row of the defaults table: the state's live format, its default member, name,
// parent and values; further settings are left undefined where the row has none.
struct ctxBrenlow::FormatDefault
{
    FormatField live;
    DefaultMember member;
    const char *name;
    FormatField parent;
    UcsFormatBorderStyle border;
    OleColor borderColor;
    UcsGradientType gradientType;
    OleColor backColor;
    UcsFormatHorAlignmentStyle horAlign;
    UcsFormatVertAlignmentStyle vertAlign;
    qint32 padding = cFormatDef::UndefinedLong;
    UcsTriState borderSunken = ucsTri_Undefined;
};
