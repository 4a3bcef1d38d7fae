#pragma once

#include "engine/hotkeys/hotkeybindings.h"

#include <QObject>
#include <QtQml/qqml.h>

namespace kestrival {

class AppState;
class BookmarkService;
class SessionControl;

/// @brief The footer's run controls: the launch progress, the two reload tiles and the
/// Attach/Detach button, with the connect step (boot if needed, then attach). Main thread only.
class RunControlsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the control panel")
    Q_PROPERTY(bool hasProgress READ hasProgress NOTIFY progressPresenceChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString percentText READ percentText NOTIFY progressChanged)
    Q_PROPERTY(QString progressLabel READ progressLabel NOTIFY progressLabelChanged)
    /// The label and the percentage: follows both.
    Q_PROPERTY(QString progressAccessibleName READ progressAccessibleName NOTIFY progressAccessibleNameChanged)
    Q_PROPERTY(bool tilesEnabled READ tilesEnabled NOTIFY statusChanged)
    Q_PROPERTY(bool sessionActive READ sessionActive NOTIFY statusChanged)
    Q_PROPERTY(QString attachTitle READ attachTitle NOTIFY statusChanged)
    Q_PROPERTY(bool attachEnabled READ attachEnabled NOTIFY attachEnabledChanged)
    /// The global hot key of each tile, or that it is not available when it could not be registered.
    Q_PROPERTY(QString reloadKeyHint READ reloadKeyHint NOTIFY keyHintsChanged)
    Q_PROPERTY(QString restartKeyHint READ restartKeyHint NOTIFY keyHintsChanged)

public:
    RunControlsModel(AppState &state, SessionControl &session, BookmarkService &bookmarks, QObject *parent = nullptr);

    bool hasProgress() const;
    /// The fraction the bar shows, 0 to 1; 0 without progress.
    double progress() const;
    /// "13%" for 0.125; empty without progress.
    QString percentText() const;
    QString progressLabel() const;
    /// The label, a space, the percentage and " percent" ("Connecting… 90 percent").
    QString progressAccessibleName() const;

    /// The reload tiles act only on a connected session.
    bool tilesEnabled() const;
    bool sessionActive() const;
    /// "Detach" while a session is under way or its tool still runs, else "Attach".
    QString attachTitle() const;
    /// Detach always; Attach once a device and a project are selected. Also whether the button's
    /// hover highlight shows.
    bool attachEnabled() const;
    QString reloadKeyHint() const;
    QString restartKeyHint() const;
    void setHotkeysAvailable(bool available);

    Q_INVOKABLE void hotReload();
    Q_INVOKABLE void hotRestart();
    /// Detach while a session is under way, else connect.
    Q_INVOKABLE void toggleAttach();
    /// Takes the selected device and project as they are now, then boots the device if needed and
    /// attaches, in the background.
    Q_INVOKABLE void connect();

Q_SIGNALS:
    void progressPresenceChanged();
    void progressChanged();
    void progressLabelChanged();
    void progressAccessibleNameChanged();
    void statusChanged();
    void attachEnabledChanged();
    void keyHintsChanged();

private:
    QString keyHint(HotkeyAction action) const;

    AppState &m_state;
    SessionControl &m_session;
    BookmarkService &m_bookmarks;
    bool m_hotkeysAvailable = true;
};

} // namespace kestrival
