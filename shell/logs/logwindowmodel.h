#pragma once

#include "engine/core/scheduledcall.h"
#include "shell/logs/consolelogstore.h"
#include "shell/logs/loglinesmodel.h"
#include "shell/logs/logtabsmodel.h"
#include "shell/logs/logwindowtab.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

namespace kestrival {

class AppState;
class Clipboard;
class Preferences;

/// @brief The Logs window's content: the App Log or the console under a two-segment control,
/// with Copy and Clear. The tab lives in the preferences, so whoever writes it switches an open
/// window at once. The console is refreshed every 3 s while its list is on screen.
class LogWindowModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the Logs window")
    Q_PROPERTY(kestrival::logwindow::LogWindowTab currentTab READ currentTab NOTIFY currentTabChanged)
    /// The segments, in order, the one in effect chosen.
    Q_PROPERTY(kestrival::LogTabsModel *tabs READ tabs CONSTANT)
    Q_PROPERTY(QString currentTabTitle READ currentTabTitle NOTIFY currentTabChanged)
    Q_PROPERTY(kestrival::LogLinesModel *lines READ lines CONSTANT)
    Q_PROPERTY(bool hasLines READ hasLines NOTIFY hasLinesChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY currentTabChanged)
    /// Whether the window (and so the list of the tab in effect) is on screen; set by the window.
    Q_PROPERTY(bool shown READ isShown WRITE setShown NOTIFY shownChanged)

public:
    static constexpr std::chrono::seconds consoleRefreshInterval{3};

    LogWindowModel(AppState &state, Preferences &preferences, Clipboard &clipboard, Scheduler &scheduler,
                  std::unique_ptr<ConsoleLogStore> store, QObject *parent = nullptr);
    ~LogWindowModel() override;

    LogWindowTab currentTab() const;
    LogTabsModel *tabs() { return &m_tabs; }
    QString currentTabTitle() const { return title(currentTab()); }

    /// The console lines when the console is in effect, else the App Log.
    QStringList currentLines() const;
    LogLinesModel *lines() { return &m_lines; }
    bool hasLines() const { return m_lines.count() > 0; }
    QString emptyText() const;

    bool isShown() const { return m_shown; }
    void setShown(bool shown);

    ConsoleLogStore &store() { return *m_store; }

    /// Stores the segment's tab as the tab choice.
    Q_INVOKABLE void chooseTab(kestrival::logwindow::LogWindowTab tab);
    /// "Copy": the current lines joined by "\n" onto the clipboard as plain text.
    Q_INVOKABLE void copyCurrentLines();
    /// "Clear": empties the App Log, or moves the console's cutoff to now.
    Q_INVOKABLE void clearCurrentLines();

Q_SIGNALS:
    void currentTabChanged();
    void hasLinesChanged();
    void shownChanged();

private:
    void updateLines();
    /// The console is refreshed while its list is on screen.
    bool consoleRefreshWanted() const { return m_shown && currentTab() == LogWindowTab::Console; }
    /// Starts refreshing the console (at once) or stops it, as the window and the tab now ask.
    void updateConsoleRefresh();
    /// Refreshes the console and, while it is still wanted, arms the next refresh.
    void refreshConsole();

    AppState &m_state;
    Preferences &m_preferences;
    Clipboard &m_clipboard;
    std::unique_ptr<ConsoleLogStore> m_store;
    LogLinesModel m_lines;
    LogTabsModel m_tabs;
    bool m_shown = false;
    /// The next console refresh; pending exactly while the console is refreshed.
    ScheduledCall m_consoleRefresh;
};

} // namespace kestrival
