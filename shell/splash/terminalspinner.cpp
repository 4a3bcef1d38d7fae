#include "shell/splash/terminalspinner.h"

#include <QPainter>
#include <QPen>

namespace kestrival {

TerminalSpinnerArc::TerminalSpinnerArc(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAntialiasing(true);
}

void TerminalSpinnerArc::paint(QPainter *painter)
{
    constexpr double lineWidth = 2;
    const double side = std::min(width(), height());
    const QRectF circle((width() - side) / 2 + lineWidth / 2, (height() - side) / 2 + lineWidth / 2, side - lineWidth,
                        side - lineWidth);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(QColor(44, 62, 94), lineWidth));
    painter->drawEllipse(circle);
    QPen arc(QColor(255, 183, 3), lineWidth);
    arc.setCapStyle(Qt::RoundCap);
    painter->setPen(arc);
    // From the outline's start (3 o'clock) clockwise over 0.72 of the circle; Qt counts
    // counter-clockwise in sixteenths of a degree.
    painter->drawArc(circle, 0, -int(0.72 * 360 * 16));
}

} // namespace kestrival
