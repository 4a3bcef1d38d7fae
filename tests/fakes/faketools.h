#pragma once

// Test-side driver of the scripted tools in bin/ (protocol: README.md). Header-only so every test
// target can use it without another library.

#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

#include <optional>

namespace kestrival::testing {

/// @brief One recorded run of a fake tool.
struct FakeCall
{
    int number = 0;
    QStringList arguments;
    QString cwd;
    QByteArray stdinData;
    qint64 pid = 0;
    /// The response folder that was used ("call-2", "devices --machine", "default", or empty).
    QString response;
    /// Written as the fake ends on its own; none while it runs or when it was killed.
    std::optional<int> exitStatus;
    /// With childIgnoringTerm: the id of that child; 0 otherwise.
    qint64 childPid = 0;
};

/// @brief What a fake prints and does for the calls a response key selects.
struct FakeResponse
{
    QByteArray stdoutData;
    QByteArray stderrData;
    int exitStatus = 0;
    /// Seconds to wait before printing (a real wait; keep it short).
    std::optional<double> sleepSeconds;
    bool ignoreTerm = false;
    /// Starts a child in the fake's process group that ignores SIGTERM and sleeps until killed.
    bool childIgnoringTerm = false;
    /// Reads standard input line by line until it ends, recording it and answering lines from onInput.
    bool keepRunning = false;
    /// With keepRunning: go on running after standard input ended, until killed.
    bool hold = false;
    /// Line (without its line feed) -> what to print when it arrives; for keepRunning.
    QMap<QString, QByteArray> onInput;
    /// Terminal fake only: record the call but do not run the command after "-e".
    bool noRun = false;
};

/// @brief A fresh scripted-tool folder named by KESTRIVAL_FAKE_DIR for the life of the object.
class FakeTools
{
public:
    FakeTools()
    {
        Q_ASSERT(m_dir.isValid());
        qputenv("KESTRIVAL_FAKE_DIR", QFile::encodeName(m_dir.path()));
    }
    ~FakeTools() { qunsetenv("KESTRIVAL_FAKE_DIR"); }
    FakeTools(const FakeTools &) = delete;
    FakeTools &operator=(const FakeTools &) = delete;

    QString dir() const { return m_dir.path(); }

    /// Path of a fake: "flutter", "xcrun", "open" or "terminal".
    static QString path(const QString &tool) { return QStringLiteral(KESTRIVAL_TEST_FAKES "/bin/") + tool; }
    /// A folder that works as a configured SDK path: its "bin/flutter" is the fake.
    static QString sdkRoot() { return QStringLiteral(KESTRIVAL_TEST_FAKES); }

    /// Key that selects the n-th call (1-based) of a tool; it wins over every other key.
    static QString callKey(int n) { return QStringLiteral("call-%1").arg(n); }
    /// Key that selects the calls with exactly these arguments.
    static QString argsKey(const QStringList &arguments)
    {
        return arguments.join(QLatin1Char(' ')).replace(QLatin1Char('/'), QLatin1Char('_'));
    }

    /// Key: callKey(n), argsKey(arguments), a first argument alone, or "default".
    void respond(const QString &tool, const QString &key, const FakeResponse &r) const
    {
        const QString folder = dir() + QLatin1Char('/') + tool + QStringLiteral("/responses/") + key;
        QDir().mkpath(folder + QStringLiteral("/on-input"));
        write(folder + QStringLiteral("/stdout"), r.stdoutData);
        write(folder + QStringLiteral("/stderr"), r.stderrData);
        write(folder + QStringLiteral("/exit"), QByteArray::number(r.exitStatus));
        if (r.sleepSeconds)
            write(folder + QStringLiteral("/sleep"), QByteArray::number(*r.sleepSeconds));
        if (r.ignoreTerm)
            write(folder + QStringLiteral("/ignore-term"), {});
        if (r.childIgnoringTerm)
            write(folder + QStringLiteral("/child-ignores-term"), {});
        if (r.keepRunning)
            write(folder + QStringLiteral("/keep-running"), {});
        if (r.hold)
            write(folder + QStringLiteral("/hold"), {});
        if (r.noRun)
            write(folder + QStringLiteral("/no-run"), {});
        for (auto it = r.onInput.begin(); it != r.onInput.end(); ++it)
            write(folder + QStringLiteral("/on-input/") + it.key(), it.value());
    }

    /// Every call of a tool so far, in call order.
    QList<FakeCall> calls(const QString &tool) const
    {
        QList<FakeCall> result;
        const QString base = dir() + QLatin1Char('/') + tool + QStringLiteral("/calls/");
        for (int n = 1; QDir(base + QString::number(n)).exists(); ++n) {
            const QString c = base + QString::number(n) + QLatin1Char('/');
            FakeCall call;
            call.number = n;
            if (!QFile::exists(c + QStringLiteral("response")))
                continue; // still being recorded
            // Each argument ends with a NUL, so an empty argument is still one.
            const QByteArray args = read(c + QStringLiteral("args"));
            qsizetype from = 0;
            for (qsizetype end = args.indexOf('\0'); end >= 0; end = args.indexOf('\0', from)) {
                call.arguments << QString::fromUtf8(args.mid(from, end - from));
                from = end + 1;
            }
            call.cwd = QString::fromUtf8(read(c + QStringLiteral("cwd")).trimmed());
            call.stdinData = read(c + QStringLiteral("stdin"));
            call.pid = read(c + QStringLiteral("pid")).trimmed().toLongLong();
            call.response = QString::fromUtf8(read(c + QStringLiteral("response")).trimmed());
            call.childPid = read(c + QStringLiteral("child")).trimmed().toLongLong();
            bool ok = false;
            const int status = read(c + QStringLiteral("exit")).trimmed().toInt(&ok);
            if (ok)
                call.exitStatus = status;
            result << call;
        }
        return result;
    }

private:
    static void write(const QString &path, const QByteArray &data)
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(data);
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

} // namespace kestrival::testing
