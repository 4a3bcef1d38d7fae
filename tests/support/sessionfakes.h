#pragma once

// Scripted stand-ins for the process factory and the command runner, so the process manager runs
// in virtual time with no child at all.

#include "engine/core/scheduler.h"
#include "engine/process/processinterfaces.h"

#include <QList>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>

namespace kestrival::testing {

/// @brief What a scripted session saw; outlives the session so a test can check its release.
struct FakeSessionRecord
{
    QString executable;
    QStringList arguments;
    std::optional<QString> cwd;
    LineCallback onOutput;
    ExitCallback onExit;
    int starts = 0;
    int stops = 0;
    bool released = false;
    QStringList sent;

    /// Delivers one output line as the runner would (here on the calling thread).
    void emitLine(const QString &line) const { onOutput(line); }
    /// Reports the child's end as the runner would, after its last line.
    void emitExit(const ProcessExit &exit) const { onExit(exit); }
};

class FakeSession : public SessionProcess
{
public:
    explicit FakeSession(std::shared_ptr<FakeSessionRecord> record) : m_record(std::move(record)) {}
    ~FakeSession() override { m_record->released = true; }
    void start() override { ++m_record->starts; }
    void send(const QString &text) override { m_record->sent.append(text); }
    void stop() override { ++m_record->stops; }

private:
    std::shared_ptr<FakeSessionRecord> m_record;
};

class FakeProcessFactory : public ProcessFactory
{
public:
    std::unique_ptr<SessionProcess> create(const QString &executable, const QStringList &arguments,
                                           const std::optional<QString> &cwd, LineCallback onOutput,
                                           ExitCallback onExit) override
    {
        auto record = std::make_shared<FakeSessionRecord>();
        record->executable = executable;
        record->arguments = arguments;
        record->cwd = cwd;
        record->onOutput = std::move(onOutput);
        record->onExit = std::move(onExit);
        sessions.append(record);
        return std::make_unique<FakeSession>(record);
    }
    void finishSessions() override { ++finishes; }

    QList<std::shared_ptr<FakeSessionRecord>> sessions;
    int finishes = 0;
};

/// @brief Answers every short command from `respond`, recording calls and batches: at once, or
/// after `batchDelay` on `scheduler` for a batch (captureAll) when one is given.
class FakeCommandRunner : public CommandRunner
{
public:
    QCoro::Task<CaptureResult> capture(CommandSpec command) override
    {
        calls.append(command);
        co_return respond ? respond(command) : CaptureResult{};
    }

    QCoro::Task<QList<CaptureResult>> captureAll(QList<CommandSpec> commands) override
    {
        batches.append(commands);
        QList<CaptureResult> results;
        for (const CommandSpec &command : commands) {
            calls.append(command);
            results.append(respond ? respond(command) : CaptureResult{});
        }
        if (scheduler) {
            ++batchesRunning;
            maxBatchesRunning = std::max(maxBatchesRunning, batchesRunning);
            co_await scheduler->sleep(batchDelay);
            --batchesRunning;
        }
        co_return results;
    }
    void finishCommands() override { ++finishes; }

    /// How many calls so far ran `arguments` (joined by spaces).
    int count(const QString &arguments) const
    {
        int n = 0;
        for (const CommandSpec &c : calls)
            n += c.arguments.join(QLatin1Char(' ')) == arguments;
        return n;
    }

    std::function<CaptureResult(const CommandSpec &)> respond;
    QList<CommandSpec> calls;
    QList<QList<CommandSpec>> batches;
    Scheduler *scheduler = nullptr;
    Scheduler::Duration batchDelay{};
    int batchesRunning = 0;
    int maxBatchesRunning = 0;
    int finishes = 0;
};

inline CaptureResult output(const QString &text) { return CaptureResult{text, QString(), 0}; }

} // namespace kestrival::testing
