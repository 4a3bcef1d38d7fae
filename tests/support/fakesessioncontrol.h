#pragma once

// A session seam that records what the windows ask of it; boots and refreshes can be held open on
// the test's scheduler.

#include "engine/session/sessioncontrol.h"
#include "engine/state/deviceinfo.h"
#include "platform/hotkeybackend.h"

#include <QList>
#include <QPair>
#include <QStringList>

#include <functional>

namespace kestrival::test {

class FakeSessionControl : public SessionControl
{
public:
    QCoro::Task<> refreshDevices() override
    {
        calls << QStringLiteral("refresh");
        if (onRefresh)
            co_await onRefresh();
    }
    QCoro::Task<bool> bootIfNeeded(DeviceInfo device, CancelToken) override
    {
        calls << QStringLiteral("boot ") + device.id;
        if (onBoot)
            co_return co_await onBoot(device);
        co_return bootResult;
    }
    QCoro::Task<> attach(ProjectInfo project, DeviceInfo device) override
    {
        calls << QStringLiteral("attach ") + device.id + QLatin1Char(' ') + project.path;
        attachedProjects << project;
        co_return;
    }
    void hotReload() override { calls << QStringLiteral("reload"); }
    void hotRestart() override { calls << QStringLiteral("restart"); }
    void stop() override { calls << QStringLiteral("stop"); }
    void shutdown() override { calls << QStringLiteral("shutdown"); }

    /// Every call in order: "refresh", "boot <id>", "attach <id> <path>", "reload", "restart", "stop", "shutdown".
    QStringList calls;
    /// The project record of each attach, in order.
    QList<ProjectInfo> attachedProjects;
    bool bootResult = true;
    std::function<QCoro::Task<>()> onRefresh;
    std::function<QCoro::Task<bool>(const DeviceInfo &)> onBoot;
};

/// A display that grants every grab not held elsewhere and hands presses over on request.
class FakeHotkeyBackend : public HotkeyBackend
{
public:
    struct Display
    {
        PressHandler handler;
        int installs = 0;
        QList<HotkeyCombination> grabbed;
        bool missing = false; ///< no display to connect to
        QList<HotkeyCombination> heldElsewhere; ///< grabs another program holds
    };

    explicit FakeHotkeyBackend(Display &display) : m_display(display) {}
    bool installHandler(PressHandler onPress) override
    {
        if (m_display.missing)
            return false;
        ++m_display.installs;
        m_display.handler = std::move(onPress);
        return true;
    }
    void removeHandler() override { m_display.handler = nullptr; }
    bool grab(const HotkeyCombination &combination) override
    {
        if (m_display.heldElsewhere.contains(combination))
            return false;
        m_display.grabbed.append(combination);
        return true;
    }
    void ungrab(const HotkeyCombination &combination) override { m_display.grabbed.removeOne(combination); }

private:
    Display &m_display;
};

} // namespace kestrival::test
