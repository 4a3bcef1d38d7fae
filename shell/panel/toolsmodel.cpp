/*
 * Drives the DevTools button from AppState's DevTools URL. Enabled and tooltip follow whether a
 * URL is set, and opening goes through the URL opener, logging a line when the opener refuses.
 */
#include "shell/panel/toolsmodel.h"

#include "engine/state/appstate.h"
#include "platform/gui/urlopener.h"

namespace kestrival {

ToolsModel::ToolsModel(AppState &state, UrlOpener &urlOpener, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_urlOpener(urlOpener)
{
    connect(&m_state, &AppState::devToolsURLChanged, this, &ToolsModel::devToolsChanged);
}

bool ToolsModel::devToolsEnabled() const
{
    return m_state.devToolsURL().has_value();
}

QString ToolsModel::devToolsTooltip() const
{
    // The tooltip shows the fully encoded URL once attached, otherwise a hint about why the button
    // is off.
    if (const auto url = m_state.devToolsURL())
        return url->toString(QUrl::FullyEncoded);
    return QStringLiteral("Connect first \u2014 DevTools URL appears after attach");
}

void ToolsModel::openDevTools()
{
    const auto url = m_state.devToolsURL();
    // Repeats devToolsEnabled's check, so a call made without a URL does nothing.
    if (!url)
        return;
    // Without this line a refusal (no browser set up, say) would look like nothing happened.
    if (!m_urlOpener.openUrl(*url))
        m_state.appendLog(QStringLiteral("Could not open DevTools: no browser or other program took %1")
                              .arg(url->toString(QUrl::FullyEncoded)));
}

} // namespace kestrival
