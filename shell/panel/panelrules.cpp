/*
 * Pure helpers that turn state values into the panel's flags, texts and symbols. They share no
 * state, so any section can call them in any order.
 */
#include "shell/panel/panelrules.h"

#include <cmath>

namespace kestrival::panel {

bool isSessionActive(const AttachStatus &status)
{
    switch (status.kind()) {
    case AttachStatus::Kind::attaching:
    case AttachStatus::Kind::connected:
    case AttachStatus::Kind::reloading:
    case AttachStatus::Kind::restarting: return true;
    // Every other kind of status counts as no session under way.
    default: return false;
    }
}

std::optional<DeviceInfo> selectedDevice(const QList<DeviceInfo> &devices, const std::optional<QString> &selectedID)
{
    if (!selectedID)
        return std::nullopt;
    // Linear search: with duplicate ids, the earliest device in the list wins.
    for (const DeviceInfo &device : devices)
        if (device.id == *selectedID)
            return device;
    return std::nullopt;
}

int launchPercent(double progress)
{
    // std::lround rounds halves away from zero.
    return int(std::lround(progress * 100.0));
}

QString deviceStateText(const DeviceInfo &device, bool attached)
{
    // A device that is not booted never reads Connected, whatever `attached` says.
    if (!device.isBooted)
        return device.kind == DeviceKind::androidEmulator ? QStringLiteral("Available") : QStringLiteral("Shutdown");
    return attached ? QStringLiteral("Connected") : QStringLiteral("Booted");
}

QString kindSymbol(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::iosSimulator: return QStringLiteral("iphone");
    case DeviceKind::androidEmulator: return QStringLiteral("apps.iphone");
    case DeviceKind::realDevice: return QStringLiteral("iphone.gen2");
    case DeviceKind::other: return QStringLiteral("macbook.and.iphone");
    }
    // Reached only for a value outside the four listed kinds.
    return QStringLiteral("macbook.and.iphone");
}

QString projectTitle(const std::optional<ProjectInfo> &project)
{
    if (!project)
        return QStringLiteral("No project selected");
    QString path = project->path;
    // "/work/app//" becomes "/work/app", so the title is "app". For "/" the loop stops at one
    // character, the last component is empty, and the whole path is returned.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QString last = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return last.isEmpty() ? project->path : last;
}

QString projectSubtitle(const std::optional<ProjectInfo> &project)
{
    if (!project)
        return QStringLiteral("Add a Flutter project to get started");
    QStringList parts;
    // A flavor or target that is set but empty counts as unset. Both set give "flavor: dev ·
    // lib/main.dart".
    if (project->flavor && !project->flavor->isEmpty())
        parts << QStringLiteral("flavor: ") + *project->flavor;
    if (project->target && !project->target->isEmpty())
        parts << *project->target;
    if (parts.isEmpty())
        parts << project->path;
    return parts.join(QStringLiteral(" \u00B7 "));
}

} // namespace kestrival::panel
