#pragma once

#include "engine/core/enginepaths.h"
#include "engine/state/appstate.h"
#include "platform/preferences.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kestrival {

class Scheduler;

/// @brief The objects that live for the whole run of the process, handed to the views as one
/// root object: the one AppState, the user defaults, the scheduler and the outside paths.
class KestrivalApp : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by main()")
    Q_PROPERTY(kestrival::Preferences *preferences READ preferences CONSTANT)

public:
    KestrivalApp(Preferences &preferences, Scheduler &scheduler, EnginePaths paths, QObject *parent = nullptr);
    ~KestrivalApp() override;

    AppState &state() { return m_state; }
    Preferences *preferences() const { return &m_preferences; }
    Scheduler &scheduler() const { return m_scheduler; }
    const EnginePaths &paths() const { return m_paths; }

    /// Opens the Logs window, or brings the one that is open forward.
    Q_INVOKABLE void openLogWindow();

Q_SIGNALS:
    void logWindowRequested();

private:
    Preferences &m_preferences;
    Scheduler &m_scheduler;
    EnginePaths m_paths;
    AppState m_state;
};

} // namespace kestrival
