#include "shell/theme/softshadow.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGNinePatchNode>

#include <cmath>

namespace kestrival {

namespace {
// Three box blurs in a row come close to a Gaussian; alpha channel only.
void boxBlurAlpha(QImage &image, int radius)
{
    if (radius < 1)
        return;
    const int w = image.width();
    const int h = image.height();
    std::vector<int> line(std::max(w, h));
    auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w;
        const int inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            auto px = [&](int i) -> QRgb & {
                return reinterpret_cast<QRgb *>(image.scanLine(horizontal ? o : i))[horizontal ? i : o];
            };
            for (int i = 0; i < inner; ++i)
                line[i] = qAlpha(px(i));
            int sum = 0;
            for (int i = -radius; i <= radius; ++i)
                sum += (i >= 0 && i < inner) ? line[i] : 0;
            for (int i = 0; i < inner; ++i) {
                const int a = sum / (2 * radius + 1);
                px(i) = qRgba(0, 0, 0, a);
                const int out = i - radius;
                const int in = i + radius + 1;
                sum += (in < inner ? line[in] : 0) - (out >= 0 ? line[out] : 0);
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
}

/// The shadow of the rounded rectangle `margin` inside an image of `size`, tinted and at `opacity`.
QImage shadowImage(QSize size, double margin, double cornerRadius, int blur, const QColor &color, double opacity)
{
    QImage mask(size, QImage::Format_ARGB32);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(QPointF(0, 0), size).adjusted(margin, margin, -margin, -margin), cornerRadius,
                          cornerRadius);
    }
    boxBlurAlpha(mask, blur);
    if (color != Qt::black) {
        QPainter tint(&mask);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(mask.rect(), color);
    }
    // The opacity goes into the pixels, so that the renderer draws the image as it is.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setOpacity(opacity);
    p.drawImage(0, 0, mask);
    return image;
}
} // namespace

SoftShadow::SoftShadow(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    setAcceptedMouseButtons(Qt::NoButton);
    for (auto changed : {&SoftShadow::cornerRadiusChanged, &SoftShadow::blurRadiusChanged, &SoftShadow::offsetYChanged,
                         &SoftShadow::shadowOpacityChanged, &SoftShadow::marginChanged, &SoftShadow::colorChanged})
        connect(this, changed, this, [this] { update(); });
}

QImage SoftShadow::render(QSize size) const
{
    const QRectF shape = QRectF(QPointF(0, 0), size).adjusted(m_margin, m_margin, -m_margin, -m_margin);
    if (size.isEmpty() || shape.isEmpty())
        return {};
    // A box of radius r three times has the spread of a Gaussian of sigma ~ r; the shadow's blur
    // radius is taken as twice its sigma.
    return shadowImage(size, m_margin, m_cornerRadius, int(std::round(m_blurRadius / 2)), m_color, m_opacity);
}

SoftShadow::Patch SoftShadow::patch(QSize size) const
{
    const QRectF shape = QRectF(QPointF(0, 0), size).adjusted(m_margin, m_margin, -m_margin, -m_margin);
    if (size.isEmpty() || shape.isEmpty())
        return {};
    const int blur = int(std::round(m_blurRadius / 2));
    // Rows and columns this far from the image's edges lie past the rounded corners (one pixel more
    // for the corner's antialiasing) and past the reach of the three blurs, so they are all alike
    // (the margin is whole, the shape's edges sit on pixel boundaries); the patch keeps one of them,
    // with an equal one on each side for filtering.
    const int edge = int(std::ceil(m_margin + m_cornerRadius)) + 2 + 3 * blur;
    const bool wholeMargin = m_margin == std::floor(m_margin);
    auto fit = [&](int length, int &before, int &after) {
        if (wholeMargin && length > 2 * edge + 1) {
            before = after = edge;
            return 2 * edge + 1;
        }
        // Too small to save anything: drawn as it is, the middle row or column not stretched at all.
        before = length / 2;
        after = length - before - 1;
        return length;
    };
    Patch result;
    const QSize small(fit(size.width(), result.left, result.right), fit(size.height(), result.top, result.bottom));
    result.image = shadowImage(small, m_margin, m_cornerRadius, blur, m_color, m_opacity);
    return result;
}

void SoftShadow::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode *SoftShadow::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    const QSize size = boundingRect().size().toSize();
    const Key key{size, m_cornerRadius, m_blurRadius, m_opacity, m_margin, m_color.rgba()};
    auto *node = static_cast<QSGNinePatchNode *>(oldNode);
    if (!node || m_built != key) {
        const Patch shadow = patch(size);
        if (shadow.image.isNull() || !window()) {
            delete oldNode;
            m_built.reset();
            return nullptr;
        }
        if (!node)
            node = window()->createNinePatchNode();
        node->setTexture(window()->createTextureFromImage(shadow.image)); // the node owns it
        node->setPadding(shadow.left, shadow.top, shadow.right, shadow.bottom);
        node->setDevicePixelRatio(1);
        m_built = key;
    }
    node->setBounds(QRectF(QPointF(0, m_offsetY), size));
    node->update();
    return node;
}

} // namespace kestrival
