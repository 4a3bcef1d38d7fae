#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kestrival {

class AppState;
class SessionControl;
class SystemAppearance;

/// @brief What the heads-up panel shows and does: the status dot, the two buttons (usable only
/// while connected) and the system's appearance, which the panel follows. Main thread only.
class FloatingHUDModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the heads-up panel's controller")
    Q_PROPERTY(QColor statusColor READ statusColor NOTIFY statusChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    Q_PROPERTY(bool canTrigger READ canTrigger NOTIFY statusChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)

public:
    FloatingHUDModel(AppState &state, SessionControl &session, SystemAppearance &system, QObject *parent = nullptr);

    QColor statusColor() const;
    QString statusText() const;
    /// Hot reload and hot restart are offered only while the session is connected.
    bool canTrigger() const;
    bool dark() const;

    Q_INVOKABLE void hotReload();
    Q_INVOKABLE void hotRestart();

Q_SIGNALS:
    void statusChanged();
    void darkChanged();

private:
    AppState &m_state;
    SessionControl &m_session;
    SystemAppearance &m_system;
};

} // namespace kestrival
