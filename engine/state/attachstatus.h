#pragma once

#include <QString>

namespace kestrival {

/// @brief State of the Flutter session; `error` carries a message.
class AttachStatus
{
public:
    enum class Kind { error, idle, bootingSimulator, waitingForDevice, attaching, connected, reloading, restarting };

    AttachStatus() = default;
    AttachStatus(Kind kind) : m_kind(kind) {} // NOLINT(google-explicit-constructor): statuses read as cases

    static AttachStatus error(const QString &message) { return AttachStatus(Kind::error, message); }
    static AttachStatus idle() { return Kind::idle; }
    static AttachStatus bootingSimulator() { return Kind::bootingSimulator; }
    static AttachStatus waitingForDevice() { return Kind::waitingForDevice; }
    static AttachStatus attaching() { return Kind::attaching; }
    static AttachStatus connected() { return Kind::connected; }
    static AttachStatus reloading() { return Kind::reloading; }
    static AttachStatus restarting() { return Kind::restarting; }

    Kind kind() const { return m_kind; }
    bool isError() const { return m_kind == Kind::error; }
    /// The error message; empty for every other case.
    QString message() const { return m_message; }

    /// The display text: "Idle", "Reloading…", "Error: <message>", ...
    QString label() const;

    friend bool operator==(const AttachStatus &a, const AttachStatus &b)
    {
        return a.m_kind == b.m_kind && (a.m_kind != Kind::error || a.m_message == b.m_message);
    }

private:
    AttachStatus(Kind kind, const QString &message) : m_kind(kind), m_message(message) {}

    Kind m_kind = Kind::idle;
    QString m_message;
};

} // namespace kestrival
