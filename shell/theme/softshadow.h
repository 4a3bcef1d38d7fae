#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqml.h>

namespace kestrival {

/// @brief A blurred shadow of a rounded rectangle, for cards on the software backend too. A painted
/// item cannot draw past its bounds, so it is laid out `margin` larger on every side than the shape
/// that casts the shadow.
class SoftShadow : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double cornerRadius MEMBER m_cornerRadius NOTIFY cornerRadiusChanged)
    Q_PROPERTY(double blurRadius MEMBER m_blurRadius NOTIFY blurRadiusChanged)
    Q_PROPERTY(double offsetY MEMBER m_offsetY NOTIFY offsetYChanged)
    Q_PROPERTY(double shadowOpacity MEMBER m_opacity NOTIFY shadowOpacityChanged)
    Q_PROPERTY(double margin MEMBER m_margin NOTIFY marginChanged)
    /// Black for a shadow; a glow takes a colour of its own.
    Q_PROPERTY(QColor color MEMBER m_color NOTIFY colorChanged)

public:
    explicit SoftShadow(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

Q_SIGNALS:
    void cornerRadiusChanged();
    void blurRadiusChanged();
    void offsetYChanged();
    void shadowOpacityChanged();
    void marginChanged();
    void colorChanged();

private:
    double m_cornerRadius = 14;
    double m_blurRadius = 8;
    double m_offsetY = 2;
    double m_opacity = 0.2;
    double m_margin = 20;
    QColor m_color = Qt::black;
    QImage m_cache;
    QSize m_cacheSize;
    double m_cacheKey = -1;
    QRgb m_cacheColor = 0;
};

} // namespace kestrival
