#pragma once

#include <QObject>
#include <QtQml/qqml.h>

namespace kestrival {

class AppState;
class UrlOpener;

/// @brief The tools row's DevTools tile: enabled once the session has given a DevTools address,
/// which its tooltip shows and its press opens in the browser. Main thread only.
class ToolsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the control panel")
    Q_PROPERTY(bool devToolsEnabled READ devToolsEnabled NOTIFY devToolsChanged)
    Q_PROPERTY(QString devToolsTooltip READ devToolsTooltip NOTIFY devToolsChanged)

public:
    ToolsModel(AppState &state, UrlOpener &urlOpener, QObject *parent = nullptr);

    bool devToolsEnabled() const;
    /// The address while there is one; otherwise what to do to get one.
    QString devToolsTooltip() const;
    Q_INVOKABLE void openDevTools();

Q_SIGNALS:
    void devToolsChanged();

private:
    AppState &m_state;
    UrlOpener &m_urlOpener;
};

} // namespace kestrival
