#include "platform/controls/plaintip.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QToolTip>

#include <limits>

namespace PlainTip {

namespace {

// Room left for a tip's frame and margins on its screen.
constexpr int TipFrame = 40;

// The widest line of text a tip can show on every screen.
int lineRoom()
{
    int room = std::numeric_limits<int>::max();
    for (const QScreen *screen : QGuiApplication::screens())
        room = qMin(room, screen->availableGeometry().width() - TipFrame);
    return room;
}

// The line with a break allowed between the letters of each word wider than the room a
// wrapping tip gives a line (eighty "x" of its font, as Qt sizes it).
QString breakableWords(const QString &line, const QFontMetrics &metrics)
{
    static const QRegularExpression word(QStringLiteral("\\S+"));
    const int wrapWidth = metrics.horizontalAdvance(u'x') * 80;
    QString breakable;
    qsizetype kept = 0;
    for (const QRegularExpressionMatch &match : word.globalMatch(line)) {
        if (metrics.horizontalAdvance(match.captured()) <= wrapWidth)
            continue;
        breakable += QStringView(line).sliced(kept, match.capturedStart() - kept);
        const QStringView letters = match.capturedView();
        for (qsizetype k = 0; k < letters.size(); ++k) {
            // Never inside a letter: between the halves of a pair or before an accent.
            if (k > 0 && !letters[k].isLowSurrogate() && !letters[k].isMark())
                breakable += QChar(0x200B);
            breakable += letters[k];
        }
        kept = match.capturedEnd();
    }
    breakable += QStringView(line).sliced(kept);
    return breakable;
}

} // namespace

QString of(const QString &text)
{
    if (text.isEmpty())
        return {};
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    const QFontMetrics metrics(QToolTip::font());
    const int room = lineRoom();
    bool wraps = false;
    for (const QString &line : lines)
        wraps = wraps || metrics.horizontalAdvance(line) > room;
    for (QString &line : lines)
        line = (wraps ? breakableWords(line, metrics) : line).toHtmlEscaped();
    return QStringLiteral("<p style='white-space:%1'>").arg(wraps ? QStringLiteral("pre-wrap") : QStringLiteral("pre")) +
        lines.join(QStringLiteral("<br>")) + QStringLiteral("</p>");
}

} // namespace PlainTip
