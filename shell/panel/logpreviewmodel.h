#pragma once

#include "shell/logs/loglinesmodel.h"

#include <QObject>
#include <QtQml/qqml.h>

namespace kestrival {

class AppState;
class Clipboard;

/// @brief The log preview card: the application log's lines, copying all of them or the last 15,
/// and clearing the log. Main thread only.
class LogPreviewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the control panel")
    Q_PROPERTY(kestrival::LogLinesModel *lines READ lines CONSTANT)

public:
    static constexpr int recentLines = 15;

    LogPreviewModel(AppState &state, Clipboard &clipboard, QObject *parent = nullptr);

    LogLinesModel *lines() { return &m_lines; }

    /// The whole log on the clipboard, a line feed between lines and none after the last.
    Q_INVOKABLE void copyLogs();
    /// The same with the last 15 lines only.
    Q_INVOKABLE void copyRecentLogs();
    /// Empties the application log, here and in the Logs window.
    Q_INVOKABLE void clearLogs();

private:
    AppState &m_state;
    Clipboard &m_clipboard;
    LogLinesModel m_lines;
};

} // namespace kestrival
