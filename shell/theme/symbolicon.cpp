/*
 * Paints a named SVG from the application's resources as a single-colour icon. resourcePath finds
 * the file, then paint renders it centred at the window's device pixel ratio and recolours every
 * drawn pixel with the current colour. The setters emit and repaint only on a real change.
 */
#include "shell/theme/symbolicon.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSvgRenderer>

namespace kestrival {

SymbolIcon::SymbolIcon(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
}

void SymbolIcon::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    Q_EMIT nameChanged();
    update();
}

void SymbolIcon::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

QString SymbolIcon::resourcePath(const QString &name)
{
    const QString path = QStringLiteral(":/qt/qml/Kestrival/") + name + QStringLiteral(".svg");
    // A missing file gives an empty path, which paint treats as nothing to draw.
    return QFile::exists(path) ? path : QString();
}

void SymbolIcon::paint(QPainter *painter)
{
    const QString path = resourcePath(m_name);
    if (path.isEmpty())
        return;
    QSvgRenderer renderer(path);
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Rendered at physical pixel size; for example, a 16×16 item at ratio 2 gives a 32×32 image.
    QImage image((boundingRect().size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    // A zero-sized item gives a null image, so nothing is painted.
    if (image.isNull())
        return;
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // Scaling keeps the SVG's aspect ratio, and the leftover space is split evenly to centre
        // it.
        QSizeF s = renderer.defaultSize().scaled(image.size(), Qt::KeepAspectRatio);
        renderer.render(&p, QRectF(QPointF((image.width() - s.width()) / 2, (image.height() - s.height()) / 2), s));
        // SourceIn keeps each pixel's alpha from the SVG and replaces its colour, tinting the
        // whole icon.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), m_color);
    }
    // With the ratio set, drawImage places the image at its logical size.
    image.setDevicePixelRatio(dpr);
    painter->drawImage(QPointF(0, 0), image);
}

} // namespace kestrival
