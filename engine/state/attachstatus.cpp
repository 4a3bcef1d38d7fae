#include "engine/state/attachstatus.h"

namespace kestrival {

QString AttachStatus::label() const
{
    switch (m_kind) {
    case Kind::error: return QStringLiteral("Error: ") + m_message;
    case Kind::idle: return QStringLiteral("Idle");
    case Kind::bootingSimulator: return QStringLiteral("Booting Simulator");
    case Kind::waitingForDevice: return QStringLiteral("Waiting for Device");
    case Kind::attaching: return QStringLiteral("Attaching");
    case Kind::connected: return QStringLiteral("Connected");
    case Kind::reloading: return QStringLiteral("Reloading\u2026");
    case Kind::restarting: return QStringLiteral("Restarting\u2026");
    }
    return {};
}

} // namespace kestrival
