#pragma once

#include "shell/hud/floatinghudmodel.h"
#include "shell/hud/kestrivalhudpanel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace kestrival {

class AppState;
class Preferences;
class SessionControl;
class SystemAppearance;

/// @brief Places, shows and hides the floating heads-up panel, and holds the model its view shows.
/// The panel's window is made by the view that presents it, which hands it over (`setPanel`). Its
/// frame is kept in the preferences ("KestrivalHUD") while it moves and is used again on the next
/// show, also after a relaunch, when it still lies on a screen; else the panel is centred. The
/// panel is only ever hidden, never closed, while the controller lives.
class HUDController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the control panel on first use")
    Q_PROPERTY(bool isVisible READ isVisible NOTIFY visibleChanged)
    Q_PROPERTY(kestrival::FloatingHUDModel *model READ model CONSTANT)

public:
    /// `system` gives the appearance the panel follows.
    HUDController(AppState &state, SessionControl &session, Preferences &preferences, SystemAppearance &system,
                  QObject *parent = nullptr);
    ~HUDController() override;

    FloatingHUDModel *model() const { return m_model.get(); }
    /// The panel's window once its view has made it; null before (and after it is gone).
    KestrivalHUDPanel *panel() const { return m_panel; }
    /// The window the panel is shown in, placed where it was left; null when it has gone.
    void setPanel(KestrivalHUDPanel *panel);
    bool isVisible() const { return m_isVisible; }

    /// Puts the panel on screen above other windows, where it was left (or centred), without
    /// activating Kestrival. Nothing before its window is made.
    Q_INVOKABLE void show();
    /// Takes the panel off the screen; its frame is kept.
    Q_INVOKABLE void hide();

    /// Where the panel goes: the saved frame's place when the frame lies on one of `screens`,
    /// pulled fully onto the screen it overlaps most when it lies there only in part; centred in
    /// `centreIn` when there is no saved frame or it lies on no screen.
    static QRect frameFor(const std::optional<QRect> &saved, const QList<QRect> &screens, const QRect &centreIn,
                          const QSize &size);

Q_SIGNALS:
    void visibleChanged();

private:
    void place();
    void rememberFrame();

    Preferences &m_preferences;
    std::unique_ptr<FloatingHUDModel> m_model;
    QPointer<KestrivalHUDPanel> m_panel;
    bool m_isVisible = false;
};

} // namespace kestrival
