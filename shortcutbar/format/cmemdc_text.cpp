/*
 * Draws text on the memory surface, either laid out inside a rectangle or placed at an offset.
 */
#include "shortcutbar/format/cmemdc.h"

void cMemDC::DrawText(const QString &Text, qint32 LeftX, qint32 TopY, qint32 RightX, qint32 BottomY, qint32 dtFlags)
{
    if (!IsCreated())
        return;
    // Gdi::drawText gets a pointer to this local rectangle, so the caller's edges stay as they
    // were.
    QRect rc = Gdi::rectFromEdges(LeftX, TopY, RightX, BottomY);
    Gdi::drawText(m_MemoryDC, Text, &rc, dtFlags);
}

void cMemDC::ExtTextOut(const QString &Text, qint32 LeftX, qint32 TopY, qint32 RightX, qint32 BottomY,
                        qint32 xOffset, qint32 yOffset, qint32 etoFlags)
{
    Gdi::extTextOut(m_MemoryDC, xOffset, yOffset, etoFlags, Gdi::rectFromEdges(LeftX, TopY, RightX, BottomY), Text);
}
