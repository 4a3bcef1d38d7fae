#pragma once

#include <QQuickView>
#include <QRegion>

class QQmlEngine;

namespace kestrival {

class FloatingHUDModel;

/// @brief The heads-up panel's window: a small frameless tool window that stays above other
/// windows and never takes the keyboard focus, so clicking it leaves the focus (and the front
/// window) where it was. Shows FloatingHUDView.qml over the given model.
class KestrivalHUDPanel : public QQuickView
{
    Q_OBJECT

public:
    static constexpr int panelWidth = 176;
    static constexpr int panelHeight = 44;

    KestrivalHUDPanel(QQmlEngine &engine, FloatingHUDModel &model);

    static Qt::WindowFlags panelFlags();
    /// The capsule the panel is cut to, so that its corners show what lies behind it also where
    /// no compositor blends transparent windows.
    static QRegion capsule(const QSize &size);
};

} // namespace kestrival
