#pragma once

// A session that only counts what the windows ask of it.

#include "engine/process/sessioncontrol.h"

namespace kestrival {

class FakeSession : public SessionControl
{
public:
    QCoro::Task<> refreshDevices() override
    {
        ++refreshes;
        co_return;
    }
    QCoro::Task<bool> bootIfNeeded(DeviceInfo, CancelToken) override { co_return true; }
    QCoro::Task<> attach(QString, DeviceInfo) override { co_return; }
    void hotReload() override { ++reloads; }
    void hotRestart() override { ++restarts; }
    void stop() override { ++stops; }
    void shutdown() override { ++stops; }

    int refreshes = 0;
    int reloads = 0;
    int restarts = 0;
    int stops = 0;
};

} // namespace kestrival
