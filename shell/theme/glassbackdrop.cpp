#include "shell/theme/glassbackdrop.h"

#include "shell/theme/glasstheme.h"

#include <QPainter>
#include <QQuickWindow>
#include <QRadialGradient>
#include <QSGImageNode>
#include <QSGOpacityNode>
#include <QSGRectangleNode>

#include <cmath>

namespace kestrival {

namespace {

/// The blob under `opacity`, a child of the material's fill. The fill is the root of the backdrop's
/// nodes, and not a plain grouping node: the software renderer takes the position of a changed
/// subtree from its parent, and knows it for drawn, opacity and transform nodes only.
QSGImageNode *blobNode(QSGNode *fill, int index)
{
    QSGNode *opacity = fill->childAtIndex(index);
    return static_cast<QSGImageNode *>(opacity->firstChild());
}

/// Places `image`, centred on `centre`, cut to `bounds`: the blobs reach past the window's edges and
/// the backdrop, like any item, draws inside its own bounds only.
void placeBlob(QSGImageNode *node, const QImage &image, QPointF centre, const QRectF &bounds)
{
    const QSizeF size = QSizeF(image.size()) * GlassBackdrop::blobScale;
    const QRectF whole(centre - QPointF(size.width() / 2, size.height() / 2), size);
    const QRectF shown = whole.intersected(bounds);
    node->setRect(shown);
    if (shown.isEmpty()) {
        node->setSourceRect(QRectF());
        return;
    }
    const QRectF source = shown.translated(-whole.topLeft());
    node->setSourceRect(QRectF(source.topLeft() / GlassBackdrop::blobScale, source.size() / GlassBackdrop::blobScale));
}

} // namespace

GlassBackdrop::GlassBackdrop(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    // The blobs are constant: drawn once for the process and shared (QImage is implicitly shared)
    // by every backdrop, the panel's and the settings sheet's alike; the software renderer's
    // textures share them too.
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
    const int size = (int(std::ceil(extent * 2)) + blobScale - 1) / blobScale * blobScale;
    QImage image(size / blobScale, size / blobScale, QImage::Format_ARGB32_Premultiplied);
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
    p.scale(1.0 / blobScale, 1.0 / blobScale);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawEllipse(QPointF(size / 2.0, size / 2.0), extent, extent);
    return image;
}

void GlassBackdrop::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode *GlassBackdrop::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    const QRectF bounds = boundingRect();
    if (!m_theme || bounds.isEmpty() || !window()) {
        delete oldNode;
        return nullptr;
    }
    auto *fill = static_cast<QSGRectangleNode *>(oldNode);
    if (!fill) {
        fill = window()->createRectangleNode();
        for (const QImage *image : {&m_first, &m_second}) {
            auto *opacity = new QSGOpacityNode;
            QSGImageNode *blob = window()->createImageNode();
            blob->setTexture(window()->createTextureFromImage(*image));
            blob->setOwnsTexture(true);
            blob->setFiltering(QSGTexture::Linear);
            opacity->appendChildNode(blob);
            fill->appendChildNode(opacity);
        }
    }
    const GlassTheme &theme = m_theme->theme();
    fill->setRect(bounds);
    fill->setColor(theme.materialColor());
    // Shifted right-and-up and left-and-down of the centre; the shifts move only the drawing.
    const QPointF centre = bounds.center();
    placeBlob(blobNode(fill, 0), m_first, centre + QPointF(150, -190), bounds);
    placeBlob(blobNode(fill, 1), m_second, centre + QPointF(-170, 210), bounds);
    static_cast<QSGOpacityNode *>(fill->childAtIndex(0))->setOpacity(theme.blobOpacity);
    static_cast<QSGOpacityNode *>(fill->childAtIndex(1))->setOpacity(theme.secondBlobOpacity());
    return fill;
}

} // namespace kestrival
