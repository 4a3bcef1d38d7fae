#include "shell/theme/glassbackdrop.h"

#include "shell/theme/glasstheme.h"

#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace kestrival {

GlassBackdrop::GlassBackdrop(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    // The blobs are constant: drawn once for the process and shared (QImage is implicitly shared)
    // by every backdrop, the panel's and the settings sheet's alike, which only composite them.
    static const QImage first = blob(QColor::fromRgbF(0.43f, 0.36f, 1.0f), 340, 70);
    static const QImage second = blob(QColor::fromRgbF(0.10f, 0.76f, 0.85f), 300, 70);
    m_first = first;
    m_second = second;
}

void GlassBackdrop::setTheme(GlassPalette *theme)
{
    if (m_theme == theme)
        return;
    m_theme = theme;
    Q_EMIT themeChanged();
    update();
}

QImage GlassBackdrop::blob(const QColor &color, double diameter, double blurRadius)
{
    // A blurred disc has a radial profile of (approximately) half the complementary error
    // function around its edge; a gradient with that profile is the blur without a convolution.
    const double radius = diameter / 2;
    const double sigma = blurRadius / 2;
    const double extent = radius + 3 * sigma;
    const int size = int(std::ceil(extent * 2));
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QRadialGradient gradient(QPointF(size / 2.0, size / 2.0), extent);
    constexpr int steps = 24;
    for (int i = 0; i <= steps; ++i) {
        const double d = extent * i / steps;
        const double alpha = 0.5 * std::erfc((d - radius) / (sigma * std::sqrt(2.0)));
        QColor c = color;
        c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
        gradient.setColorAt(double(i) / steps, c);
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawEllipse(QPointF(size / 2.0, size / 2.0), extent, extent);
    return image;
}

void GlassBackdrop::paint(QPainter *painter)
{
    if (!m_theme)
        return;
    const GlassTheme &theme = m_theme->theme();
    painter->fillRect(boundingRect(), theme.materialColor());
    const QPointF centre = boundingRect().center();
    // Shifted right-and-up and left-and-down of the centre; the shifts move only the drawing.
    const QPointF first = centre + QPointF(150, -190);
    const QPointF second = centre + QPointF(-170, 210);
    painter->setOpacity(theme.blobOpacity);
    painter->drawImage(first - QPointF(m_first.width() / 2.0, m_first.height() / 2.0), m_first);
    painter->setOpacity(theme.secondBlobOpacity());
    painter->drawImage(second - QPointF(m_second.width() / 2.0, m_second.height() / 2.0), m_second);
}

} // namespace kestrival
