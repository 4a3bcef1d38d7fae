/*
 * Maps each status kind to its display text. An error's text is its message, prefixed with "Error:
 * " unless the message already begins with "error" in any letter case.
 */
#include "engine/state/attachstatus.h"

namespace kestrival {

QString AttachStatus::label() const
{
    switch (m_kind) {
    // The tool's own messages often say "Error" already; one word is enough.
    case Kind::error:
        return m_message.startsWith(QLatin1StringView("error"), Qt::CaseInsensitive) ? m_message
                                                                                    : QStringLiteral("Error: ") + m_message;
    case Kind::idle: return QStringLiteral("Idle");
    case Kind::bootingSimulator: return QStringLiteral("Booting Simulator");
    case Kind::waitingForDevice: return QStringLiteral("Waiting for Device");
    case Kind::attaching: return QStringLiteral("Attaching");
    case Kind::connected: return QStringLiteral("Connected");
    case Kind::reloading: return QStringLiteral("Reloading\u2026");
    case Kind::restarting: return QStringLiteral("Restarting\u2026");
    }
    // Reached only for a Kind value outside the enumerators, which then shows as empty text.
    return {};
}

} // namespace kestrival
