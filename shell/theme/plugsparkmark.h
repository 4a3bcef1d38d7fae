#pragma once

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QtQml/qqml.h>

namespace kestrival {

/// @brief The logo mark, a plug with a spark, drawn on a 256-unit grid scaled to the smaller side
/// of the item and anchored at its top-left corner.
class PlugSparkMark : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit PlugSparkMark(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;
    /// The mark's outline for an offered size.
    static QPainterPath path(const QSizeF &size);

Q_SIGNALS:
    void colorChanged();

private:
    QColor m_color = QColor(255, 183, 3);
};

} // namespace kestrival
