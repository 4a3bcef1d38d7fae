/*
 * Finds the devices a Flutter app can run on by running three listings through the command runner,
 * flutter devices as JSON, simctl's available devices as JSON and flutter emulators as text, and
 * folding their outputs into one list. Each output is parsed on its own into DeviceInfo values;
 * mergeDevices keeps the first entry for any id or boot id, with Flutter's list ahead of simctl's,
 * and addEmulators appends the emulators no device already stands for. A command that fails, times
 * out or prints no list adds a message to the failures and the log, while the devices parsed from
 * the other outputs are still returned.
 */
#include "engine/devices/devicediscoveryservice.h"

#include "engine/core/enginelogging.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSet>

#include <algorithm>

namespace kestrival {

namespace {

// The listings are only trusted for the exact JSON type: a "true" string or a 1 is not a boolean.
std::optional<bool> jsonBool(const QJsonObject &object, QLatin1StringView key)
{
    // A missing key gives an undefined value, which is not a bool, so an absent key and a mistyped
    // one both give nullopt.
    const QJsonValue value = object.value(key);
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<QString> jsonString(const QJsonObject &object, QLatin1StringView key)
{
    // An empty string is still returned here; callers that need an id check for it themselves.
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

QString lastLine(const QString &text)
{
    // Walks the lines from the end and returns the last one holding any non-space text, trimmed;
    // text of blank lines only gives an empty result. Example: "warning\nerror: x\n\n" gives
    // "error: x".
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (!it->trimmed().isEmpty())
            return it->trimmed();
    }
    return QString();
}

// How the App Log names a command: the program's file name and its arguments.
QString commandName(const CommandSpec &command)
{
    // Example: the executable /usr/bin/xcrun with the arguments simctl and list gives "xcrun
    // simctl list".
    return QFileInfo(command.executable).fileName() + QLatin1Char(' ') + command.arguments.join(QLatin1Char(' '));
}

bool isArrayOfObjects(const QJsonArray &array)
{
    // An empty array passes, and then yields no devices rather than a failure.
    return std::all_of(array.begin(), array.end(), [](const QJsonValue &v) { return v.isObject(); });
}

// simctl also lists tvOS, watchOS and visionOS runtimes, whose devices no Flutter app runs on.
// Current runtime keys are identifiers ("com.apple.CoreSimulator.SimRuntime.iOS-18-0"); Xcode 9
// and 10.0 used names ("iOS 11.4").
bool isIOSRuntime(const QString &runtime)
{
    // A tvOS identifier holds ".SimRuntime.tvOS-" and starts with no "iOS ", so it fails both
    // tests.
    return runtime.contains(QLatin1StringView(".SimRuntime.iOS-")) || runtime.startsWith(QLatin1StringView("iOS "));
}

bool isWholeUuid(const QString &id)
{
    return DeviceDiscoveryService::uuidPattern().match(id).hasMatch();
}

// Runtime identifiers are ordered by Unicode scalar value; UTF-16 order differs for characters
// beyond the basic plane, so compare code points.
bool scalarLess(const QString &a, const QString &b)
{
    // toUcs4 turns each string into a list of code points, and the lists compare element by
    // element.
    return a.toUcs4() < b.toUcs4();
}

} // namespace

DeviceDiscoveryService::DeviceDiscoveryService(std::shared_ptr<CommandRunner> runner, QString xcrun)
    : m_runner(std::move(runner)), m_xcrun(std::move(xcrun))
{
}

QCoro::Task<DeviceDiscoveryService::Discovery> DeviceDiscoveryService::discover(QString flutter,
                                                                                std::optional<QString> projectFolder) const
{
    // Only copies are used after the wait: the service may be gone by then.
    const std::shared_ptr<CommandRunner> runner = m_runner;
    const QString xcrun = m_xcrun;
    // This order fixes the indexes used below: 0 is flutter devices, 1 is simctl, 2 is flutter
    // emulators. The Flutter commands get the project folder and simctl gets none.
    const QList<CommandSpec> commands{
        {flutter, {QStringLiteral("devices"), QStringLiteral("--machine")}, projectFolder, commandTimeLimit},
        {xcrun,
         {QStringLiteral("simctl"), QStringLiteral("list"), QStringLiteral("devices"), QStringLiteral("available"),
          QStringLiteral("--json")},
         std::nullopt, commandTimeLimit},
        {flutter, {QStringLiteral("emulators")}, projectFolder, commandTimeLimit},
    };
    const QList<CaptureResult> results = co_await runner->captureAll(commands);
    // A result missing from the runner's answer reads as empty output, which every parser turns
    // into no devices.
    const auto output = [&](int i) { return i < results.size() ? results[i].output : QString(); };

    Discovery found;
    // Only commands that have a result are checked, so a shorter result list reports nothing for
    // the commands past its end.
    for (qsizetype i = 0; i < commands.size() && i < results.size(); ++i) {
        // Where there is no xcrun (on Linux, always) its listing has nothing to say.
        const bool optional = commands[i].executable == xcrun;
        // For the optional command only a program that could not be started passes silently; a
        // timeout or a nonzero exit of it is still reported.
        std::optional<QString> failure = commandFailure(commands[i], results[i], optional);
        // A tool that answers without its list has failed too, however it exits.
        if (!failure && i == 0 && !flutterDeviceArray(results[i].output))
            failure = missingListing(commands[i], results[i]);
        if (failure) {
            qCWarning(lcDevices, "%s", qPrintable(*failure));
            found.failures << *failure;
        }
    }
    // Flutter's list goes first, so where it and simctl name the same device, Flutter's entry is
    // the one kept.
    found.devices = addEmulators(mergeDevices(parseFlutterDevices(output(0)), parseSimulators(output(1))),
                                 parseEmulators(output(2)));
    qCDebug(lcDevices) << "refreshed:" << found.devices.size() << "devices";
    co_return found;
}

std::optional<QString> DeviceDiscoveryService::commandFailure(const CommandSpec &command, const CaptureResult &result,
                                                              bool silentWhenMissing)
{
    // The checks go in order: a timeout whatever the status, then success, then a program that
    // could not be run (negative status), then a nonzero exit explained by the last non-blank line
    // of standard error, else of standard output. Example: status 1 with standard error ending in
    // "No devices" gives "flutter devices --machine failed with status 1: No devices".
    const QString name = commandName(command);
    if (result.timedOut)
        return QStringLiteral("%1 did not answer within %2 s and was ended")
            .arg(name)
            .arg(std::chrono::duration_cast<std::chrono::seconds>(command.timeLimit).count());
    if (result.status == 0)
        return std::nullopt;
    if (result.status < 0) {
        if (silentWhenMissing)
            return std::nullopt;
        const QString reason = lastLine(result.errorOutput);
        return QStringLiteral("%1 could not be run%2").arg(name, reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
    }
    QString reason = lastLine(result.errorOutput);
    if (reason.isEmpty())
        reason = lastLine(result.output);
    return QStringLiteral("%1 failed with status %2%3")
        .arg(name)
        .arg(result.status)
        .arg(reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
}

const QRegularExpression &DeviceDiscoveryService::uuidPattern()
{
    // Built once, on first use; the anchored pattern matches whole strings only, so an id that
    // merely contains a UUID does not count.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}")));
    return pattern;
}

QString DeviceDiscoveryService::missingListing(const CommandSpec &command, const CaptureResult &result)
{
    // Unlike commandFailure, standard output comes first here, because that is where the list was
    // expected.
    QString said = lastLine(result.output);
    if (said.isEmpty())
        said = lastLine(result.errorOutput);
    return QStringLiteral("%1 printed no device list%2")
        .arg(commandName(command), said.isEmpty() ? QString() : QStringLiteral(": ") + said);
}

std::optional<QJsonArray> DeviceDiscoveryService::flutterDeviceArray(const QString &text)
{
    // Some tool versions print a progress line ("Loading devices...   6.0s") or a notice on standard
    // output around the JSON: the listing is the array that starts at the first "[".
    const qsizetype start = text.indexOf(QLatin1Char('['));
    if (start < 0)
        return std::nullopt;
    const QByteArray bytes = QStringView(text).mid(start).toUtf8();
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // With text after the array, the parse stops with GarbageAtEnd at a byte offset into these
    // same UTF-8 bytes; parsing only the bytes before it reads the array alone. Example:
    // "[{...}]\nDone" is cut back to its array.
    if (error.error == QJsonParseError::GarbageAtEnd)
        document = QJsonDocument::fromJson(bytes.left(error.offset), &error);
    // Anything but an array, such as a single object, counts as no listing, which discover reports
    // as a missing list.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    return document.array();
}

QList<DeviceInfo> DeviceDiscoveryService::parseFlutterDevices(const QString &text)
{
    const std::optional<QJsonArray> listing = flutterDeviceArray(text);
    // One element that is not an object rejects the whole listing, rather than being skipped.
    if (!listing || !isArrayOfObjects(*listing))
        return {};
    const QJsonArray array = *listing;
    QList<DeviceInfo> devices;
    for (const QJsonValue &value : array) {
        if (auto device = parseDevice(value.toObject()))
            devices.append(*device);
    }
    return devices;
}

std::optional<DeviceInfo> DeviceDiscoveryService::parseDevice(const QJsonObject &object)
{
    const std::optional<QString> id = jsonString(object, QLatin1StringView("id"));
    // An entry without a non-empty string id is dropped; a missing or non-string name falls back
    // to the id.
    if (!id || id->isEmpty())
        return std::nullopt;

    DeviceInfo device;
    device.id = *id;
    device.name = jsonString(object, QLatin1StringView("name")).value_or(*id);

    const std::optional<bool> isConnected = jsonBool(object, QLatin1StringView("isConnected"));
    const std::optional<bool> available = jsonBool(object, QLatin1StringView("isAvailable"));
    const std::optional<bool> emulator = jsonBool(object, QLatin1StringView("emulator"));
    std::optional<bool> supported = jsonBool(object, QLatin1StringView("isSupported"));
    // The second key is read only when the first is absent or not a real boolean.
    if (!supported)
        supported = jsonBool(object, QLatin1StringView("supported"));

    if (supported == false) {
        // An unsupported device is only worth listing while it is actually connected.
        if (isConnected != true)
            return std::nullopt;
        device.isBooted = true;
    } else {
        // Booted follows isConnected, else isAvailable, else true: an entry carrying neither key
        // counts as booted.
        device.isBooted = isConnected.value_or(available.value_or(true));
    }

    std::optional<QString> platform = jsonString(object, QLatin1StringView("platformType"));
    if (!platform)
        platform = jsonString(object, QLatin1StringView("targetPlatform"));

    device.kind = classifyDeviceKind(platform, emulator, device.id, device.name);
    // Only a simulator or emulator that is not booted gets a boot id, its own id; a booted one or
    // a real device gets none.
    if ((device.kind == DeviceKind::iosSimulator || device.kind == DeviceKind::androidEmulator) && !device.isBooted)
        device.bootCommandID = device.id;
    // A missing isAvailable takes the booted state, so an unsupported but connected device is
    // available.
    device.isAvailable = available.value_or(device.isBooted);
    return device;
}

DeviceKind DeviceDiscoveryService::classifyDeviceKind(const std::optional<QString> &platform,
                                                      std::optional<bool> emulator, const QString &id,
                                                      const QString &name)
{
    // All tests run on lowercased copies; a missing platform becomes empty and falls through to
    // the name and id tests.
    const QString p = platform.value_or(QString()).toLower();
    const QString n = name.toLower();
    const QString i = id.toLower();
    const bool isEmulator = emulator == true;
    // The id is not searched for "android": real Android serials never carry it, but some names do.
    const bool androidLike = n.contains(QLatin1StringView("android")) || n.contains(QLatin1StringView("emulator"))
        || n.contains(QLatin1StringView("sdk_gphone")) || i.contains(QLatin1StringView("emulator"))
        || i.contains(QLatin1StringView("sdk_gphone"));
    const auto uuidTest = [&id] { return isWholeUuid(id) ? DeviceKind::iosSimulator : DeviceKind::realDevice; };

    // An Android platform gives an emulator when the name or id looks like one or the entry says
    // emulator. Example: platform "android-arm64", name "Pixel 7", emulator false gives
    // realDevice.
    if (p.startsWith(QLatin1StringView("android")))
        return androidLike || isEmulator ? DeviceKind::androidEmulator : DeviceKind::realDevice;
    // An iOS entry not marked as emulator counts as a simulator only when its id is a whole UUID,
    // otherwise as a real device.
    if (p == QLatin1StringView("ios"))
        return isEmulator ? DeviceKind::iosSimulator : uuidTest();
    // macOS and web targets are never taken for phones, whatever their names say.
    if (p == QLatin1StringView("macos") || p == QLatin1StringView("darwin") || p.startsWith(QLatin1StringView("web")))
        return DeviceKind::other;
    // With no platform known, the name and id decide: Android-looking first, then iPhone or iPad
    // names by the UUID test.
    if (androidLike)
        return DeviceKind::androidEmulator;
    if (n.contains(QLatin1StringView("iphone")) || n.contains(QLatin1StringView("ipad")))
        return uuidTest();
    return DeviceKind::other;
}

QList<DeviceInfo> DeviceDiscoveryService::parseSimulators(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // The whole output must be one JSON object with a devices object inside, keyed by runtime;
    // anything else yields no simulators, and no failure is reported for it here.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QJsonValue devicesValue = document.object().value(QLatin1StringView("devices"));
    if (!devicesValue.isObject())
        return {};
    const QJsonObject runtimes = devicesValue.toObject();
    QStringList runtimeIDs = runtimes.keys();
    // Sorting fixes the order of the runtimes, and so the order of their simulators in the list.
    std::sort(runtimeIDs.begin(), runtimeIDs.end(), scalarLess);

    QList<DeviceInfo> devices;
    for (const QString &runtime : std::as_const(runtimeIDs)) {
        if (!isIOSRuntime(runtime))
            continue;
        const QJsonValue value = runtimes.value(runtime);
        if (!value.isArray() || !isArrayOfObjects(value.toArray()))
            continue;
        const QJsonArray entries = value.toArray();
        for (const QJsonValue &entry : entries) {
            const QJsonObject object = entry.toObject();
            // Only an explicit false drops the entry; a missing key keeps it.
            if (jsonBool(object, QLatin1StringView("isAvailable")) == false)
                continue;
            const std::optional<QString> availability = jsonString(object, QLatin1StringView("availability"));
            // A present availability string must read "available" in any letter case; a missing
            // key keeps the entry.
            if (availability && availability->toLower() != QLatin1StringView("available"))
                continue;
            const std::optional<QString> udid = jsonString(object, QLatin1StringView("udid"));
            if (!udid || udid->isEmpty())
                continue;
            DeviceInfo device;
            device.id = *udid;
            device.name = jsonString(object, QLatin1StringView("name")).value_or(QStringLiteral("iOS Simulator"));
            device.kind = DeviceKind::iosSimulator;
            // Only the exact string "Booted" counts; a missing state means not booted.
            device.isBooted = jsonString(object, QLatin1StringView("state")) == QStringLiteral("Booted");
            // Every simulator gets its udid as boot id, booted or not, unlike the Flutter entries.
            device.bootCommandID = *udid;
            device.isAvailable = true;
            devices.append(device);
        }
    }
    return devices;
}

QList<DeviceInfo> DeviceDiscoveryService::parseEmulators(const QString &text)
{
    // Splitting on every Unicode line break, not just \n, leaves no stray \r from \r\n output; the
    // empty pieces this makes hold no bullet and are skipped.
    static const QRegularExpression lineBreak(QStringLiteral("[\\n\\x{0B}\\f\\r\\x{85}\\x{2028}\\x{2029}]"));
    const QChar bullet(0x2022);

    QList<DeviceInfo> devices;
    QSet<QString> seen;
    const QStringList lines = text.split(lineBreak);
    for (const QString &line : lines) {
        if (!line.contains(bullet))
            continue;
        QStringList pieces = line.split(bullet);
        for (QString &piece : pieces)
            piece = piece.trimmed();
        // A row needs an id and a name column, and the id must be one word, so prose lines that
        // happen to hold a bullet are skipped. Example: "pixel_7 • Pixel 7 • x • android" gives id
        // pixel_7, name Pixel 7.
        if (pieces.size() < 2 || pieces[0].isEmpty() || pieces[0].contains(QLatin1Char(' ')))
            continue;
        // Newer tools print a column header row; it is not an emulator called "Name".
        if (pieces[0] == QLatin1StringView("Id") && pieces[1] == QLatin1StringView("Name"))
            continue;
        // On a Mac the list also offers the iOS Simulator app; the simulators themselves come from simctl.
        if (pieces.size() > 3 && pieces[3].compare(QLatin1StringView("ios"), Qt::CaseInsensitive) == 0)
            continue;
        // A repeated id keeps its first row only.
        if (seen.contains(pieces[0]))
            continue;
        seen.insert(pieces[0]);

        DeviceInfo device;
        device.id = pieces[0];
        // An empty name column falls back to the id.
        device.name = pieces[1].isEmpty() ? pieces[0] : pieces[1];
        device.kind = DeviceKind::androidEmulator;
        device.isBooted = false;
        device.bootCommandID = pieces[0];
        device.isAvailable = true;
        devices.append(device);
    }
    return devices;
}

QStringList DeviceDiscoveryService::identityKeys(const DeviceInfo &device)
{
    // The id, plus the boot id when there is one; the two may be equal, which is harmless because
    // the keys only go into a set.
    QStringList keys{device.id};
    if (device.bootCommandID)
        keys.append(*device.bootCommandID);
    return keys;
}

QList<DeviceInfo> DeviceDiscoveryService::mergeDevices(const QList<DeviceInfo> &first, const QList<DeviceInfo> &second)
{
    QList<DeviceInfo> result;
    QSet<QString> seen;
    // A device is taken only when none of its keys was seen, and then claims all of them, so a
    // simulator whose udid Flutter already listed is dropped; within one list the first duplicate
    // wins too.
    const auto take = [&](const DeviceInfo &device) {
        const QStringList keys = identityKeys(device);
        if (std::any_of(keys.begin(), keys.end(), [&](const QString &k) { return seen.contains(k); }))
            return;
        for (const QString &k : keys)
            seen.insert(k);
        result.append(device);
    };
    for (const DeviceInfo &d : first)
        take(d);
    for (const DeviceInfo &d : second)
        take(d);
    return result;
}

QList<DeviceInfo> DeviceDiscoveryService::addEmulators(QList<DeviceInfo> devices, const QList<DeviceInfo> &emulators)
{
    for (const DeviceInfo &emulator : emulators) {
        const QString lowerName = emulator.name.toLower();
        // An emulator is known when a device has its id or boot id, or when a booted Android
        // emulator has the same name ignoring case, which covers a running emulator listed under
        // another id.
        const bool known = std::any_of(devices.cbegin(), devices.cend(), [&](const DeviceInfo &d) {
            return d.id == emulator.id || d.bootCommandID == emulator.id
                || (d.kind == DeviceKind::androidEmulator && d.isBooted && d.name.toLower() == lowerName);
        });
        if (!known)
            devices.append(emulator);
    }
    return devices;
}

} // namespace kestrival
