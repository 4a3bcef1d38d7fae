#include "shell/hud/kestrivalhudpanel.h"

#include "shell/hud/floatinghudmodel.h"

#include <QPainterPath>
#include <QSurfaceFormat>

namespace kestrival {

KestrivalHUDPanel::KestrivalHUDPanel(QQmlEngine &engine, FloatingHUDModel &model)
    : QQuickView(&engine, nullptr)
{
    setObjectName(QStringLiteral("hudPanel"));
    // Not "Kestrival": that title names the main window.
    setTitle(QStringLiteral("Kestrival HUD"));
    setFlags(panelFlags());
    QSurfaceFormat format = this->format();
    format.setAlphaBufferSize(8);
    setFormat(format);
    setColor(Qt::transparent);
    const QSize size(panelWidth, panelHeight);
    resize(size);
    setMinimumSize(size);
    setMaximumSize(size);
    setMask(capsule(size));
    setResizeMode(QQuickView::SizeRootObjectToView);
    setInitialProperties({{QStringLiteral("hud"), QVariant::fromValue(&model)}});
    setSource(QUrl(QStringLiteral("qrc:/qt/qml/Kestrival/FloatingHUDView.qml")));
}

Qt::WindowFlags KestrivalHUDPanel::panelFlags()
{
    return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;
}

QRegion KestrivalHUDPanel::capsule(const QSize &size)
{
    QPainterPath path;
    const qreal radius = size.height() / 2.0;
    path.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

} // namespace kestrival
