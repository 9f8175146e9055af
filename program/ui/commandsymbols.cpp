/*
 * Draws each symbol as shapes at the size asked for, instead of keeping finished pictures. icon()
 * wraps an engine in a QIcon; Qt then calls paint() directly or through pixmap(), so both ways
 * give the same symbol.
 */
#include "program/ui/commandsymbols.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>

namespace CommandSymbols {
namespace {

class CommandSymbolEngine : public QIconEngine
{
public:
    explicit CommandSymbolEngine(Symbol symbol)
        : m_symbol(symbol)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // Only the disabled mode changes the ink; the other icon modes share one colour.
        const QPalette::ColorGroup group = mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active;
        const QColor ink = QGuiApplication::palette().color(group, QPalette::ButtonText);
        // A fifth of the size stays free on each side: a 20 by 20 rectangle leaves an area of 12
        // by 12.
        const QRectF area = QRectF(rect).marginsRemoved(QMarginsF(rect.width() * 0.2, rect.height() * 0.2,
                                                                  rect.width() * 0.2, rect.height() * 0.2));
        // The painter belongs to the caller, so its pen, brush and hints are put back at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(ink);
        switch (m_symbol) {
        case Symbol::Run: {
            const QPointF corners[] = {area.topLeft(), QPointF(area.right(), area.center().y()), area.bottomLeft()};
            painter->drawPolygon(corners, 3);
            break;
        }
        case Symbol::Stop:
            painter->drawRect(area);
            break;
        case Symbol::Exit:
            // An area 12 wide gives a pen of 2.4; one 9.6 wide would give 1.92 and is raised to 2.
            painter->setPen(QPen(ink, qMax(2.0, area.width() / 5), Qt::SolidLine, Qt::RoundCap));
            painter->drawLine(area.topLeft(), area.bottomRight());
            painter->drawLine(area.topRight(), area.bottomLeft());
            break;
        }
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap picture(size);
        // A new pixmap has undefined contents, and the symbol covers only part of it.
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return picture;
    }

    QIconEngine *clone() const override { return new CommandSymbolEngine(m_symbol); }

private:
    Symbol m_symbol;
};

} // namespace

QIcon icon(Symbol symbol)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new CommandSymbolEngine(symbol));
}

} // namespace CommandSymbols
