#pragma once

#include <QtGlobal>

// The standard icon shown beside a tip's title.
enum TooltipIcon : qint32 {
    ttiNone = 0,
    ttiInfo = 1,
    ttiWarning = 2,
    ttiError = 3,
};

// How a rectangular tip unrolls when it shows; the directions may be combined.
enum TooltipShowMode : qint32 {
    ttsmDefault = 0,
    ttsmLeftToRight = 1,
    ttsmRightToLeft = 2,
    ttsmTopToBottom = 4,
    ttsmBottomToTop = 8,
    ttsmCenter = 16,
};

// The alignment of a tip's text.
enum TooltipAlignment : qint32 {
    ttaLeft = 0,
    ttaCentered = 1,
    ttaRight = 2,
};
