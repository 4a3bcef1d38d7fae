#pragma once

#include "engine/core/enginepaths.h"
#include "engine/state/appstate.h"
#include "platform/preferences.h"
#include "shell/app/platformservices.h"
#include "shell/logs/logwindowview.h"
#include "shell/onboarding/onboardingwizard.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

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

    /// Clipboard, URL opening, folder chooser, bookmarks and the process log: the desktop's own
    /// until a test sets fakes (before any view is made).
    const PlatformServices &services() const { return m_services; }
    void setServices(const PlatformServices &services) { m_services = services; }

    /// The Logs window's content with a new console store, owned by `owner` (the window).
    Q_INVOKABLE kestrival::LogWindowView *logWindowContent(QObject *owner);
    /// A fresh onboarding wizard for one showing of the sheet, owned by `owner`.
    Q_INVOKABLE kestrival::OnboardingWizard *onboardingWizard(QObject *owner);

Q_SIGNALS:
    void logWindowRequested();

private:
    Preferences &m_preferences;
    Scheduler &m_scheduler;
    EnginePaths m_paths;
    AppState m_state;
    std::unique_ptr<SystemPlatformServices> m_systemServices;
    PlatformServices m_services;
};

} // namespace kestrival
