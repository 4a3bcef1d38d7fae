#pragma once

#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickWindow>
#include <QRegion>
#include <QtQml/qqmlregistration.h>

namespace kestrival {

class HUDController;

/// @brief The heads-up panel's window: a small frameless tool window that stays above other
/// windows and never takes the keyboard focus, so clicking it leaves the focus (and the front
/// window) where it was. Declared in QML with its content (FloatingHUDPanel.qml) and made by the
/// view that presents it; it hands itself to its `controller`, which places, shows and hides it.
class KestrivalHUDPanel : public QQuickWindow, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(kestrival::HUDController *controller READ controller WRITE setController NOTIFY controllerChanged)

public:
    static constexpr int panelWidth = 176;
    static constexpr int panelHeight = 44;

    explicit KestrivalHUDPanel(QWindow *parent = nullptr);
    ~KestrivalHUDPanel() override;

    HUDController *controller() const { return m_controller; }
    void setController(HUDController *controller);

    static Qt::WindowFlags panelFlags();
    /// The capsule the panel is cut to, so that its corners show what lies behind it also where
    /// no compositor blends transparent windows.
    static QRegion capsule(const QSize &size);

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void controllerChanged();

private:
    QPointer<HUDController> m_controller;
};

} // namespace kestrival
