/*
 * Mirrors AppState's log into the card's line list and puts the log on the clipboard as text
 * joined by line feeds. The constructor fills the list once, then refills it on every logsChanged,
 * so clearing through AppState also empties the card.
 */
#include "shell/panel/logpreviewmodel.h"

#include "engine/state/appstate.h"
#include "platform/gui/clipboard.h"

namespace kestrival {

LogPreviewModel::LogPreviewModel(AppState &state, Clipboard &clipboard, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_clipboard(clipboard)
{
    m_lines.setLines(m_state.logs());
    connect(&m_state, &AppState::logsChanged, this, [this] { m_lines.setLines(m_state.logs()); });
}

void LogPreviewModel::copyLogs()
{
    m_clipboard.setText(m_state.logs().join(QLatin1Char('\n')));
}

void LogPreviewModel::copyRecentLogs()
{
    const QStringList &logs = m_state.logs();
    m_clipboard.setText(logs.mid(std::max<qsizetype>(0, logs.size() - recentLines)).join(QLatin1Char('\n')));
}

void LogPreviewModel::clearLogs()
{
    m_state.setLogs({});
}

} // namespace kestrival
