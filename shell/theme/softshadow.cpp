#include "shell/theme/softshadow.h"

#include <QPainter>
#include <QPainterPath>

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
} // namespace

SoftShadow::SoftShadow(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
    for (auto changed : {&SoftShadow::cornerRadiusChanged, &SoftShadow::blurRadiusChanged, &SoftShadow::offsetYChanged,
                         &SoftShadow::shadowOpacityChanged, &SoftShadow::marginChanged, &SoftShadow::colorChanged})
        connect(this, changed, this, [this] { update(); });
}

void SoftShadow::paint(QPainter *painter)
{
    const QSize size = boundingRect().size().toSize();
    const QRectF shape = boundingRect().adjusted(m_margin, m_margin, -m_margin, -m_margin);
    if (size.isEmpty() || shape.isEmpty())
        return;
    const double key = m_cornerRadius * 1000 + m_blurRadius + m_margin * 1e6;
    if (m_cache.isNull() || m_cacheSize != size || m_cacheKey != key || m_cacheColor != m_color.rgba()) {
        m_cache = QImage(size, QImage::Format_ARGB32);
        m_cache.fill(Qt::transparent);
        {
            QPainter p(&m_cache);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawRoundedRect(shape, m_cornerRadius, m_cornerRadius);
        }
        // A box of radius r three times has the spread of a Gaussian of sigma ~ r; the shadow's
        // blur radius is taken as twice its sigma.
        boxBlurAlpha(m_cache, int(std::round(m_blurRadius / 2)));
        if (m_color != Qt::black) {
            QPainter tint(&m_cache);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(m_cache.rect(), m_color);
        }
        m_cacheColor = m_color.rgba();
        m_cacheSize = size;
        m_cacheKey = key;
    }
    painter->setOpacity(m_opacity);
    painter->drawImage(QPointF(0, m_offsetY), m_cache);
}

} // namespace kestrival
