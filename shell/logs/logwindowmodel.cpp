/*
 * Keeps the Logs window's list in step with three sources: the tab stored in the preferences, the
 * App Log in AppState and the console store. Each change of the source in effect copies
 * currentLines into the LogLinesModel, and hasLinesChanged fires only when the list's emptiness
 * flips. The console is refreshed through a ScheduledCall that re-arms itself after each refresh
 * while the window is shown and the console is in effect, and is cancelled when either stops
 * holding.
 */
#include "shell/logs/logwindowmodel.h"

#include "engine/state/appstate.h"
#include "platform/gui/clipboard.h"
#include "platform/preferences.h"

namespace kestrival {

LogWindowModel::LogWindowModel(AppState &state, Preferences &preferences, Clipboard &clipboard,
                             Scheduler &scheduler, std::unique_ptr<ConsoleLogStore> store, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_preferences(preferences)
    , m_clipboard(clipboard)
    , m_store(std::move(store))
    , m_tabs(effectiveLogWindowTab(preferences.logWindowTab()))
    , m_consoleRefresh(scheduler)
{
    // Compares effective tabs, not raw texts, so a stored text that still maps to the tab in
    // effect (any unknown text while the App Log shows) changes nothing.
    connect(&preferences, &Preferences::logWindowTabChanged, this, [this] {
        const LogWindowTab tab = effectiveLogWindowTab(m_preferences.logWindowTab());
        if (tab == currentTab())
            return;
        m_tabs.setCurrent(tab);
        // Announced once the list holds the new tab's lines (the console's refreshed at once),
        // so whoever follows the change sees them.
        updateConsoleRefresh();
        updateLines();
        Q_EMIT currentTabChanged();
    });
    connect(&state, &AppState::logsChanged, this, [this] {
        // A source that is not in effect is ignored; its lines are read afresh when its tab is
        // chosen.
        if (currentTab() == LogWindowTab::AppLog)
            updateLines();
    });
    connect(m_store.get(), &ConsoleLogStore::linesChanged, this, [this] {
        if (currentTab() == LogWindowTab::Console)
            updateLines();
    });
    // Fills the list for the starting tab; no console refresh runs yet, since m_shown starts
    // false.
    updateLines();
}

LogWindowModel::~LogWindowModel() = default;

LogWindowTab LogWindowModel::currentTab() const
{
    return m_tabs.current();
}

QStringList LogWindowModel::currentLines() const
{
    return currentTab() == LogWindowTab::Console ? m_store->lines() : m_state.logs();
}

QString LogWindowModel::emptyText() const
{
    return currentTab() == LogWindowTab::Console ? QStringLiteral("No console entries yet.")
                                          : QStringLiteral("No logs yet.");
}

void LogWindowModel::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
    updateConsoleRefresh();
}

void LogWindowModel::chooseTab(LogWindowTab tab)
{
    m_preferences.setLogWindowTab(rawValue(tab));
}

void LogWindowModel::copyCurrentLines()
{
    m_clipboard.setText(currentLines().join(QLatin1Char('\n')));
}

void LogWindowModel::clearCurrentLines()
{
    if (currentTab() == LogWindowTab::Console)
        m_store->clear();
    else
        m_state.setLogs({});
}

void LogWindowModel::updateLines()
{
    const bool had = hasLines();
    m_lines.setLines(currentLines());
    if (had != hasLines())
        Q_EMIT hasLinesChanged();
}

void LogWindowModel::updateConsoleRefresh()
{
    const bool wanted = consoleRefreshWanted();
    // When the pending call already matches the wish, nothing happens, so a repeated request
    // neither refreshes again nor re-arms the call.
    if (wanted == m_consoleRefresh.isActive())
        return;
    if (wanted)
        refreshConsole();
    else
        m_consoleRefresh.cancel();
}

void LogWindowModel::refreshConsole()
{
    m_store->refresh();
    // Checked again so that a refresh made once the window has hidden or the tab has changed arms
    // no further call.
    if (consoleRefreshWanted())
        m_consoleRefresh.start(consoleRefreshInterval, [this] { refreshConsole(); });
}

} // namespace kestrival
