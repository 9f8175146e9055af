#include "program/ui/pb.h"

#include "platform/controls/plaintip.h"
#include "tests/testmain/drawntext.h"

#include <QTextLayout>
#include <gtest/gtest.h>

namespace {

// Whether a text drawn in a right-to-left paragraph (as a mirrored bar draws its text)
// reads left to right: each letter stands right of the one before it.
bool readsLeftToRightWhenMirrored(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    qreal last = -1;
    for (int at = 0; at < text.size(); ++at) {
        if (text[at].isSpace() || text[at].category() == QChar::Other_Format)
            continue;
        const qreal x = line.cursorToX(at);
        if (x <= last)
            return false;
        last = x;
    }
    return true;
}

// A caption wider than its bar ends in an ellipsis, the whole of it in the bar's tip; one
// that fits is drawn whole with no tip. Either reads left to right over a mirrored bar.
TEST(PB, ACaptionIsWholeOrShortenedWithItsTipAndReadsLeftToRight)
{
    const QString caption = QStringLiteral("4.77 Mb of 286.10 Mb");
    PB bar;
    bar.setShowPercent(false);
    bar.setCaption(caption);
    const int whole = bar.fontMetrics().horizontalAdvance(caption);
    bar.show();
    for (const int width : {whole + 40, whole * 2 / 3}) {
        SCOPED_TRACE(width);
        bar.resize(width, bar.sizeHint().height());
        const QString shown = QString(bar.text()).remove(QChar(0x200E));
        EXPECT_LE(bar.fontMetrics().horizontalAdvance(shown), width);
        if (width > whole) {
            EXPECT_EQ(shown, caption);
            EXPECT_EQ(DrawnText::tipAt(bar, QPoint(4, 4)), QString());
        } else {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(caption.startsWith(shown.chopped(1))) << shown.toStdString();
            EXPECT_EQ(DrawnText::tipAt(bar, QPoint(4, 4)), PlainTip::of(caption));
        }
        EXPECT_TRUE(readsLeftToRightWhenMirrored(bar.text(), bar.font())) << shown.toStdString();
        EXPECT_EQ(bar.Caption(), caption);
    }
}

} // namespace
