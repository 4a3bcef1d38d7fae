/*
 * Maps each attach-status kind to a fixed dot colour: grey when idle, yellow during transient
 * work, blue while waiting or attaching, green when connected, red on error.
 */
#include "shell/theme/statuscolors.h"

namespace kestrival {

QColor statusColor(const AttachStatus &status)
{
    // The desktop's standard gray, yellow, blue, green and red.
    switch (status.kind()) {
    case AttachStatus::Kind::idle: return QColor(142, 142, 147);
    case AttachStatus::Kind::bootingSimulator:
    case AttachStatus::Kind::reloading:
    case AttachStatus::Kind::restarting: return QColor(255, 204, 0);
    case AttachStatus::Kind::waitingForDevice:
    case AttachStatus::Kind::attaching: return QColor(0, 122, 255);
    case AttachStatus::Kind::connected: return QColor(52, 199, 89);
    case AttachStatus::Kind::error: return QColor(255, 59, 48);
    }
    // Reached only for a kind outside the listed cases; it falls back to idle grey.
    return QColor(142, 142, 147);
}

} // namespace kestrival
