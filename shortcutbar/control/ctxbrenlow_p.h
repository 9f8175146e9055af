#pragma once

#include "shortcutbar/format/brenlowerror.h"
#include "shortcutbar/format/cformatdef.h"

#include "platform/ole/componenterror.h"

#include <QtNumeric>

// Helpers shared by the files of the shortcut bar control.
namespace BrenlowControl {

inline constexpr const char *Module = "ctxBrenlow";
// The screen's twips per pixel, both ways.
inline constexpr qint32 TwipsPerPixel = 15;

// Runs a step that may fail; its failure is passed over and nothing is reported.
template<typename Step>
void skipFailure(Step &&step) noexcept
{
    try {
        step();
    } catch (...) {
    }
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
