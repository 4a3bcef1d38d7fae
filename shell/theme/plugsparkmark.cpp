/*
 * Draws the logo mark as one filled outline. path() builds the shape on a 256-unit grid scaled to
 * the item's smaller side. paint() fills it with the current colour, and setColor repaints only on
 * a real change.
 */
#include "shell/theme/plugsparkmark.h"

#include <QPainter>

namespace kestrival {

PlugSparkMark::PlugSparkMark(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    // Accepts no mouse buttons, so clicks go to the items beneath.
    setAcceptedMouseButtons(Qt::NoButton);
    setAntialiasing(true);
}

void PlugSparkMark::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

QPainterPath PlugSparkMark::path(const QSizeF &size)
{
    // u is pixels per grid unit; a 128×64 item gives u = 0.25, so the mark spans 64×64 from the
    // top-left corner.
    const double u = std::min(size.width(), size.height()) / 256.0;
    auto rounded = [u](double x, double y, double w, double h, double r) {
        QPainterPath p;
        p.addRoundedRect(QRectF(x * u, y * u, w * u, h * u), r * u, r * u);
        return p;
    };
    QPolygonF spark;
    for (const QPointF &p : {QPointF(185, 50), QPointF(225, 50), QPointF(207, 118), QPointF(238, 118),
                             QPointF(187, 206), QPointF(187, 142), QPointF(160, 142)})
        spark << p * u;
    // Repeating the first point closes the polygon before it becomes a path.
    spark << spark.first();
    QPainterPath sparkPath;
    sparkPath.addPolygon(spark);
    // A union, not a fill rule, keeps overlapping pieces solid whatever their orientation.
    return rounded(18, 110, 36, 36, 12).united(rounded(46, 88, 92, 80, 18)).united(rounded(124, 102, 48, 52, 14)).united(sparkPath);
}

void PlugSparkMark::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(path(boundingRect().size()), m_color);
}

} // namespace kestrival
