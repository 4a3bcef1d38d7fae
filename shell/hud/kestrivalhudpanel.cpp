#include "shell/hud/kestrivalhudpanel.h"

#include "shell/hud/hudcontroller.h"

#include <QPainterPath>
#include <QSurfaceFormat>

namespace kestrival {

KestrivalHUDPanel::KestrivalHUDPanel(QWindow *parent) : QQuickWindow(parent)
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
}

KestrivalHUDPanel::~KestrivalHUDPanel()
{
    if (m_controller)
        m_controller->setPanel(nullptr);
}

void KestrivalHUDPanel::setController(HUDController *controller)
{
    if (controller == m_controller)
        return;
    if (m_controller)
        m_controller->setPanel(nullptr);
    m_controller = controller;
    if (m_controller)
        m_controller->setPanel(this);
    Q_EMIT controllerChanged();
}

void KestrivalHUDPanel::componentComplete()
{
    // Made with an item of the main window as its parent, it would be that window's transient:
    // the panel floats above every application's windows, not only above Kestrival's.
    setTransientParent(nullptr);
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
