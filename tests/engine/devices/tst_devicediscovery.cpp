/*
 * Table-driven tests for DeviceDiscoveryService's static parsers: the flutter devices --machine
 * JSON, the xcrun simctl device JSON and the flutter emulators text, plus mergeDevices and
 * addEmulators, which join lists. Each _data slot builds rows of input and the expected DeviceInfo
 * list, and its paired slot fetches one row and compares. From the rows, device() takes id, name,
 * kind, booted flag, optional boot id and availability in that order; for example, shutPixel sets
 * isBooted on a copy and flips its fourth value. Longer inputs come from fixture files through
 * fixtureText.
 */
#include "engine/devices/devicediscoveryservice.h"

#include "support/devicetesting.h"
#include "support/fixturetext.h"

#include <QTest>

using namespace kestrival;
using D = DeviceDiscoveryService;
using K = DeviceKind;
using Devices = QList<DeviceInfo>;

namespace {
// JSON written with single quotes, for readability in tables.
QString j(const char *text)
{
    // Turns every single quote into a double quote, so j("{'id':'x'}") gives {"id":"x"}. A text
    // built with it cannot hold an apostrophe, which is why "Jane's iPhone" comes only from a
    // fixture.
    return QString::fromUtf8(text).replace(QLatin1Char('\''), QLatin1Char('"'));
}
// An id of the hyphenated 8-4-4-4-12 hex form. The classify rows treat an exact match of this
// shape, in any case, on platform ios as a simulator.
const QString kUdid = QStringLiteral("5A1F0B9E-2C3D-4E5F-8A9B-0C1D2E3F4A5B");
// An empty boot id for devices given none.
const auto none = std::optional<QString>();
} // namespace

class TestDeviceDiscovery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // ---- flutter devices --machine ----------------------------------------------------------

    void flutterDevicesWholeDocument_data()
    {
        // A document that is not a usable array of objects yields no devices at all, even when
        // some elements are valid. Plain text before or after the array is skipped.
        QTest::addColumn<QString>("text");
        QTest::addColumn<Devices>("expected");
        // emu and emuJson describe the same device: emulator true on an android-x64 platform makes
        // it an androidEmulator, running and available.
        const DeviceInfo emu = device("emulator-5554", "Pixel", K::androidEmulator, true, none, true);
        const QString emuJson = j("{'id':'emulator-5554','name':'Pixel','targetPlatform':'android-x64','emulator':true}");
        QTest::newRow("empty array") << "[]" << Devices{};
        QTest::newRow("empty object") << "{}" << Devices{};
        QTest::newRow("empty text") << "" << Devices{};
        QTest::newRow("not json") << "No devices detected." << Devices{};
        QTest::newRow("one element not an object") << "[" + emuJson + j(", 'stray']") << Devices{};
        QTest::newRow("null element") << "[" + emuJson + ", null]" << Devices{};
        QTest::newRow("notice before the document")
            << "Waiting for another flutter command to release the startup lock...\n[" + emuJson + "]" << Devices{emu};
        QTest::newRow("notice after the document")
            << "[" + emuJson + "]\nA new version of Flutter is available!\n" << Devices{emu};
        QTest::newRow("one device") << "[" + emuJson + "]" << Devices{emu};
        // A missing, empty or non-string id drops just that object. A non-object element, by
        // contrast, empties the whole result.
        QTest::newRow("objects without a usable id are skipped")
            << "[{\"name\":\"x\"}, {\"id\":\"\"}, {\"id\":42}, " + emuJson + "]" << Devices{emu};
    }
    void flutterDevicesWholeDocument()
    {
        QFETCH(QString, text);
        QFETCH(Devices, expected);
        QCOMPARE(D::parseFlutterDevices(text), expected);
    }

    void parseDevice_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<std::optional<DeviceInfo>>("expected");
        using O = std::optional<DeviceInfo>;
        // An unsupported device stays only when isConnected is true, and then it counts as
        // running. isSupported, when present, overrides the older supported key. Only JSON
        // booleans count, so the strings 'false' leave the defaults. A missing name becomes the
        // id, but an empty name stays empty.
        QTest::newRow("unsupported but connected stays, running")
            << j("{'id':'r1','name':'Box','isSupported':false,'isConnected':true}")
            << O(device("r1", "Box", K::other, true, none, true));
        QTest::newRow("unsupported, not connected") << j("{'id':'r1','isSupported':false}") << O();
        QTest::newRow("unsupported, disconnected") << j("{'id':'r1','isSupported':false,'isConnected':false}") << O();
        QTest::newRow("legacy supported false, connected")
            << j("{'id':'r1','supported':false,'isConnected':true}") << O(device("r1", "r1", K::other, true, none, true));
        QTest::newRow("legacy supported false, not connected") << j("{'id':'r1','supported':false}") << O();
        QTest::newRow("isSupported true wins over legacy false")
            << j("{'id':'r1','isSupported':true,'supported':false}") << O(device("r1", "r1", K::other, true, none, true));
        QTest::newRow("neither flag: running and available")
            << j("{'id':'x','name':''}") << O(device("x", "", K::other, true, none, true));
        // With no isConnected, isAvailable false makes the device neither running nor available.
        // When isConnected is present, it alone sets running, and isAvailable only sets
        // availability.
        QTest::newRow("only isAvailable false")
            << j("{'id':'x','isAvailable':false}") << O(device("x", "x", K::other, false, none, false));
        QTest::newRow("isConnected decides over isAvailable")
            << j("{'id':'x','isConnected':false,'isAvailable':true}") << O(device("x", "x", K::other, false, none, true));
        QTest::newRow("string flags are not booleans")
            << j("{'id':'r1','isSupported':'false','isConnected':'false'}") << O(device("r1", "r1", K::other, true, none, true));
        // A string platformType is read before targetPlatform: 'android' makes a real device
        // despite the web target. A number there is ignored, and the web target gives other.
        QTest::newRow("platformType before targetPlatform")
            << j("{'id':'p','name':'Pixel','platformType':'android','targetPlatform':'web-javascript'}")
            << O(device("p", "Pixel", K::realDevice, true, none, true));
        QTest::newRow("non-string platformType falls back")
            << j("{'id':'p','name':'Pixel','platformType':7,'targetPlatform':'web-javascript'}")
            << O(device("p", "Pixel", K::other, true, none, true));
        // Only offline simulators and emulators get a boot id, equal to their id. An offline real
        // device gets none, and running devices in these rows also get none.
        QTest::newRow("offline simulator gets its boot id")
            << j("{'id':'") + kUdid + j("','name':'iPhone','targetPlatform':'ios','emulator':true,'isConnected':false}")
            << O(device(kUdid, "iPhone", K::iosSimulator, false, kUdid, false));
        QTest::newRow("offline emulator gets its boot id")
            << j("{'id':'emulator-5556','name':'x','targetPlatform':'android-arm64','isAvailable':false}")
            << O(device("emulator-5556", "x", K::androidEmulator, false, QStringLiteral("emulator-5556"), false));
        QTest::newRow("offline real device has none")
            << j("{'id':'R5CT','name':'Galaxy','targetPlatform':'android-arm64','isConnected':false}")
            << O(device("R5CT", "Galaxy", K::realDevice, false, none, false));
    }
    void parseDevice()
    {
        QFETCH(QString, json);
        QFETCH(std::optional<DeviceInfo>, expected);
        // Wraps the single object in an array and expects at most one device back.
        const QList<DeviceInfo> parsed = D::parseFlutterDevices("[" + json + "]");
        QCOMPARE(parsed.isEmpty() ? std::optional<DeviceInfo>() : std::optional(parsed.first()), expected);
        QVERIFY(parsed.size() <= 1);
    }

    void classify_data()
    {
        QTest::addColumn<QString>("platform"); // "<none>" for no platform
        QTest::addColumn<int>("emulator"); // -1 absent, 0 false, 1 true
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<DeviceKind>("kind");
        // On an android platform, matched in any case, a device is an emulator when the flag is
        // true, the id starts with "emulator-" or the name looks like sdk_gphone64_arm64;
        // otherwise it is a real device. The word android inside an id does not count.
        QTest::newRow("android, gphone name") << "android-arm64" << 0 << "x1" << "sdk_gphone64_arm64" << K::androidEmulator;
        QTest::newRow("android, emulator flag") << "android-x64" << 1 << "x1" << "Pixel 7" << K::androidEmulator;
        QTest::newRow("android, emulator id") << "android" << -1 << "emulator-5554" << "Pixel 7" << K::androidEmulator;
        QTest::newRow("android, plain phone") << "android-arm64" << 0 << "R5CT30" << "Pixel 7" << K::realDevice;
        QTest::newRow("android in the id is not searched") << "android" << 0 << "android-1" << "Pixel" << K::realDevice;
        QTest::newRow("ANDROID platform, upper case") << "ANDROID-ARM" << 1 << "x" << "x" << K::androidEmulator;
        // On ios, the emulator flag or an id of exactly the kUdid shape gives a simulator. A
        // serial without hyphens, or the UDID with a trailing line break or leading text, gives a
        // real device.
        QTest::newRow("ios, emulator flag") << "ios" << 1 << "whatever" << "iPhone" << K::iosSimulator;
        QTest::newRow("ios, udid id") << "ios" << 0 << kUdid << "iPhone" << K::iosSimulator;
        QTest::newRow("ios, lower-case udid") << "ios" << -1 << kUdid.toLower() << "iPhone" << K::iosSimulator;
        QTest::newRow("ios, serial without hyphens") << "ios" << 0 << "00008110001A2B3C4D5E6F70" << "Phone" << K::realDevice;
        QTest::newRow("ios, udid with trailing line break") << "ios" << 0 << kUdid + "\n" << "iPhone" << K::realDevice;
        QTest::newRow("ios, udid with leading text") << "ios" << 0 << "x" + kUdid << "iPhone" << K::realDevice;
        // Other platforms give other whatever the flag, id or name says.
        QTest::newRow("darwin") << "darwin" << 0 << "macos" << "Android Studio Mac" << K::other;
        QTest::newRow("macos") << "macos" << 1 << "macos" << "iphone" << K::other;
        QTest::newRow("web") << "web-javascript" << 0 << "chrome" << "emulator" << K::other;
        // With no platform the name decides. iPhone or iPad in any case points to iOS, where the
        // id shape picks simulator or real device, and an Android-like name gives an emulator.
        QTest::newRow("no platform, iphone any case, udid") << "<none>" << -1 << kUdid << "My IPHONE" << K::iosSimulator;
        QTest::newRow("no platform, ipad, serial") << "<none>" << -1 << "abc" << "iPad" << K::realDevice;
        QTest::newRow("no platform, android-like name") << "<none>" << -1 << "abc" << "Android SDK" << K::androidEmulator;
        QTest::newRow("no platform, plain") << "<none>" << -1 << "linux" << "Linux" << K::other;
        QTest::newRow("unknown platform, plain") << "linux-x64" << 1 << "linux" << "Linux" << K::other;
    }
    void classify()
    {
        QFETCH(QString, platform);
        QFETCH(int, emulator);
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(DeviceKind, kind);
        const auto p = platform == "<none>" ? std::optional<QString>() : std::optional(platform);
        const auto e = emulator < 0 ? std::optional<bool>() : std::optional(emulator == 1);
        QCOMPARE(D::classifyDeviceKind(p, e, id, name), kind);
    }

    // Whole captured outputs. A name missing from the JSON falls back to the id, as with
    // "ephemeral", and the progress-line fixture holds text before the array.
    void flutterDevicesFixtures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<Devices>("expected");
        QTest::newRow("schema v1") << "devices_machine/01_flutter_fake_devices_schema_v1.json"
                                   << Devices{device("ephemeral", "ephemeral", K::androidEmulator, true, none, true),
                                              device("webby", "webby", K::other, true, none, true),
                                              device("wireless-android", "wireless android", K::androidEmulator, true, none, true)};
        QTest::newRow("schema v2") << "devices_machine/02_COMPOSED_realistic_schema_v2.json"
                                   << Devices{device(kUdid, "iPhone 16 Pro", K::iosSimulator, true, none, true),
                                              device("emulator-5554", "sdk gphone64 arm64", K::androidEmulator, true, none, true),
                                              device("00008110-001A2B3C4D5E6F70", "Jane's iPhone", K::realDevice, true, none, true),
                                              device("macos", "macOS", K::other, true, none, true),
                                              device("chrome", "Chrome", K::other, true, none, true)};
        QTest::newRow("progress line before the array")
            << "devices_machine/03_COMPOSED_progress_line_before_json.json"
            << Devices{device("emulator-5554", "sdk gphone64 arm64", K::androidEmulator, true, none, true)};
    }
    void flutterDevicesFixtures()
    {
        QFETCH(QString, file);
        QFETCH(Devices, expected);
        QCOMPARE(D::parseFlutterDevices(fixtureText(file)), expected);
    }

    // ---- xcrun simctl list devices available --json ------------------------------------------

    void simulators_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Devices>("expected");
        // Each simctl entry becomes an available iOS simulator whose boot id is its udid; only the
        // state value decides whether it is booted.
        const auto sim = [](const QString &udid, const QString &name, bool booted) {
            return device(udid, name, K::iosSimulator, booted, udid, true);
        };
        // Devices keep the order of their runtime keys.
        QTest::newRow("current shape, runtimes in key order")
            << fixtureText("simctl/01_flutter_simulators_test_xcode11plus_format.json")
            << Devices{sim("iPhone 11-UDID", "iPhone 11", true), sim("Phone w Watch-UDID", "Phone w Watch", true),
                       sim("iPhone 13-UDID", "iPhone 13", true)};
        QTest::newRow("legacy \"(available)\" is skipped")
            << fixtureText("simctl/02_flutter_simulators_test_legacy_xcode9_format.json") << Devices{};
        // Runtime keys are sorted, so iOS-17-5 comes before iOS-18-0 whatever the document order.
        // A missing name becomes "iOS Simulator", and state 'Booted' marks it running.
        QTest::newRow("keys sorted whatever the document order")
            << j("{'devices':{'com.apple.CoreSimulator.SimRuntime.iOS-18-0':[{'udid':'B'}],"
                 "'com.apple.CoreSimulator.SimRuntime.iOS-17-5':[{'udid':'A','state':'Booted','name':'n'}]}}")
            << Devices{sim("A", "n", true), sim("B", "iOS Simulator", false)};
        // Kept: availability 'Available', the string 'false' in isAvailable (not a boolean), no
        // flag at all, and lower-case 'booted', which is not counted as running. Dropped:
        // 'unavailable', a boolean isAvailable false, an empty udid and a missing udid.
        QTest::newRow("availability word and flags")
            << j("{'devices':{'com.apple.CoreSimulator.SimRuntime.iOS-18-0':[{'udid':'1','availability':'Available'},"
                 "{'udid':'2','availability':'unavailable'},"
                 "{'udid':'3','isAvailable':false},{'udid':'4','isAvailable':'false'},{'udid':'5'},"
                 "{'udid':''},{'name':'no udid'},{'udid':'6','state':'booted'}]}}")
            << Devices{sim("1", "iOS Simulator", false), sim("4", "iOS Simulator", false),
                       sim("5", "iOS Simulator", false), sim("6", "iOS Simulator", false)};
        // One non-object entry drops its whole runtime, and a runtime whose value is an object
        // instead of an array is dropped too.
        QTest::newRow("a runtime with a non-object entry is skipped whole")
            << j("{'devices':{'com.apple.CoreSimulator.SimRuntime.iOS-16-0':[{'udid':'A'}, 3],"
                 "'com.apple.CoreSimulator.SimRuntime.iOS-17-0':[{'udid':'B'}],"
                 "'com.apple.CoreSimulator.SimRuntime.iOS-18-0':{'udid':'C'}}}")
            << Devices{sim("B", "iOS Simulator", false)};
        // Xcode lists the simulators of every platform it has runtimes for; only iOS ones (iPads
        // included) run a Flutter iOS app.
        QTest::newRow("tvOS, watchOS and visionOS runtimes left out")
            << j("{'devices':{"
                 "'com.apple.CoreSimulator.SimRuntime.tvOS-17-0':[{'udid':'TV','name':'Apple TV','state':'Shutdown','isAvailable':true}],"
                 "'com.apple.CoreSimulator.SimRuntime.watchOS-10-0':[{'udid':'W','name':'Apple Watch Series 5 - 40mm',"
                 "'state':'Booted','isAvailable':true}],"
                 "'com.apple.CoreSimulator.SimRuntime.xrOS-1-0':[{'udid':'V','name':'Apple Vision Pro','state':'Shutdown','isAvailable':true}],"
                 "'com.apple.CoreSimulator.SimRuntime.iOS-17-0':[{'udid':'P','name':'iPad Pro (12.9-inch) (6th generation)',"
                 "'state':'Shutdown','isAvailable':true},{'udid':'I','name':'iPhone 15','state':'Booted','isAvailable':true}]}}")
            << Devices{sim("P", "iPad Pro (12.9-inch) (6th generation)", false), sim("I", "iPhone 15", true)};
        // Among the older space-separated runtime names, only keys of the form "iOS <version>"
        // count, so 'iOSish' is dropped along with watchOS and tvOS.
        QTest::newRow("legacy runtime names: iOS only")
            << j("{'devices':{'watchOS 4.3':[{'udid':'W','name':'Apple Watch - 38mm','state':'Shutdown'}],"
                 "'iOS 11.4':[{'udid':'I','name':'iPhone X','state':'Booted'}],"
                 "'tvOS 11.4':[{'udid':'T','name':'Apple TV','state':'Shutdown'}],"
                 "'iOSish':[{'udid':'X'}]}}")
            << Devices{sim("I", "iPhone X", true)};
        // A devices value that is not an object, a top-level array, or tool error text each give
        // an empty list.
        QTest::newRow("no devices object") << j("{'devices':[]}") << Devices{};
        QTest::newRow("top level array") << "[]" << Devices{};
        QTest::newRow("not json") << "xcrun: error: unable to find utility \"simctl\"" << Devices{};
    }
    void simulators()
    {
        QFETCH(QString, text);
        QFETCH(Devices, expected);
        QCOMPARE(D::parseSimulators(text), expected);
    }

    // ---- flutter emulators -------------------------------------------------------------------

    void emulators_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Devices>("expected");
        // Each emulator from the text list is an available, not-running androidEmulator whose boot
        // id is its own id.
        const auto emu = [](const QString &id, const QString &name) {
            return device(id, name, K::androidEmulator, false, id, true);
        };
        // Both fixture layouts, without and with a header row, must give the same two emulators.
        const Devices two{emu("Pixel_3_API_30", "Pixel 3 API 30"), emu("Resizable_API_33", "Resizable API 33")};
        QTest::newRow("before the header row") << fixtureText("emulators_text/01_pr142853_before_no_header.txt") << two;
        QTest::newRow("with the header row") << fixtureText("emulators_text/02_pr142853_after_with_header.txt") << two;
        QTest::newRow("the tool's other messages") << fixtureText("emulators_text/05_source_strings_other_cases.txt") << Devices{};
        // Columns are split on the bullet U+2022 and trimmed. CRLF, LF and U+2028 all end a row,
        // and the last row needs no line end. An id with a space, a blank id, or a row without a
        // bullet is dropped. An empty name falls back to the id. A repeated id keeps its first
        // row, so 'a' is not renamed "Again".
        QTest::newRow("row rules")
            << QString::fromUtf8("has space \u2022 X \u2022 Google\r\n"
                                 "a\u2022\u2022 Google\r\n"
                                 "b \u2022 Bee\u2028"
                                 "a \u2022 Again\n"
                                 "\t \u2022 blank id\n"
                                 "lonely\n"
                                 "c\u2022C")
            << Devices{emu("a", "a"), emu("b", "Bee"), emu("c", "C")};
        // On a Mac the list also holds the iOS Simulator app, with "ios" in the platform column.
        const QString iosRow = QString::fromUtf8("apple_ios_simulator \u2022 iOS Simulator    \u2022 Apple        \u2022 ios\n");
        // The iOS row is spliced in just before the line that starts with "To run", so it sits
        // among the table rows.
        QTest::newRow("iOS simulator row left out, with the header row")
            << fixtureText("emulators_text/02_pr142853_after_with_header.txt").replace("\nTo run", iosRow + "\nTo run")
            << two;
        QTest::newRow("iOS simulator row left out, before the header row")
            << iosRow + fixtureText("emulators_text/01_pr142853_before_no_header.txt") << two;
        // A row is left out only when its fourth column is ios, so a name of iOS, or ios as the
        // second of two columns, stays.
        QTest::newRow("platform column only: a name with iOS in it stays")
            << QString::fromUtf8("ios_like \u2022 iOS \u2022 Google \u2022 android\nshort \u2022 ios\n")
            << Devices{emu("ios_like", "iOS"), emu("short", "ios")};
        // A row whose id is Id is still a device.
        QTest::newRow("a real emulator may be called Id") << QString::fromUtf8("Id \u2022 My Id") << Devices{emu("Id", "My Id")};
    }
    void emulators()
    {
        QFETCH(QString, text);
        QFETCH(Devices, expected);
        QCOMPARE(D::parseEmulators(text), expected);
    }

    // ---- merge -------------------------------------------------------------------------------

    void merge_data()
    {
        QTest::addColumn<Devices>("first");
        QTest::addColumn<Devices>("second");
        QTest::addColumn<Devices>("expected");
        // Both records share id kUdid and differ only in their boot id. The one from the first
        // list is kept.
        const DeviceInfo running = device(kUdid, "iPhone", K::iosSimulator, true, none, true);
        const DeviceInfo sameFromSimctl = device(kUdid, "iPhone", K::iosSimulator, true, kUdid, true);
        const DeviceInfo shutDown = device("S2", "iPad", K::iosSimulator, false, QStringLiteral("S2"), true);
        QTest::newRow("running simulator listed once, as the Flutter record")
            << Devices{running} << Devices{sameFromSimctl, shutDown} << Devices{running, shutDown};
        const DeviceInfo a = device("a", "A", K::other, true, none, true);
        const DeviceInfo aBootB = device("a", "A2", K::other, false, QStringLiteral("b"), true);
        const DeviceInfo b = device("b", "B", K::other, true, none, true);
        // From the rows: an entry of the second list is dropped when its id or boot id matches one
        // already kept. aBootB falls on its id a, and its boot id b does not then block the later
        // b.
        QTest::newRow("a dropped device leaves its other keys free") << Devices{a} << Devices{aBootB, b} << Devices{a, b};
        const DeviceInfo bootsAsX = device("p", "P", K::androidEmulator, false, QStringLiteral("x"), true);
        const DeviceInfo x = device("x", "X", K::androidEmulator, false, QStringLiteral("x"), true);
        // bootsAsX's boot id x matches the id of the later x, so x is dropped, and the repeated
        // bootsAsX collapses into one.
        QTest::newRow("boot id matches a later id; duplicates within one list")
            << Devices{bootsAsX, bootsAsX} << Devices{x} << Devices{bootsAsX};
        QTest::newRow("empty") << Devices{} << Devices{} << Devices{};
    }
    void merge()
    {
        QFETCH(Devices, first);
        QFETCH(Devices, second);
        QFETCH(Devices, expected);
        QCOMPARE(D::mergeDevices(first, second), expected);
    }

    void addEmulators_data()
    {
        QTest::addColumn<Devices>("devices");
        QTest::addColumn<Devices>("emulators");
        QTest::addColumn<Devices>("expected");
        // Emulators as listed by the emulators parser: not running, with the id doubling as the
        // boot id.
        const auto avd = [](const char *id, const char *name) {
            return device(id, name, K::androidEmulator, false, QString::fromUtf8(id), true);
        };
        const DeviceInfo pixel = avd("Pixel_3_API_30", "pixel 3 api 30");
        const DeviceInfo resizable = avd("Resizable", "Resizable API 33");
        const DeviceInfo runningPixel = device("emulator-5554", "Pixel 3 API 30", K::androidEmulator, true, none, true);
        // An emulator is left out when a running emulator already has its name, ignoring case,
        // when its id is already listed, or when a device boots under that id. A shut-down
        // emulator or a phone with the same name does not hide it, and a repeated emulator is
        // added once.
        QTest::newRow("running under its serial, named alike but for case")
            << Devices{runningPixel} << Devices{pixel, resizable} << Devices{runningPixel, resizable};
        QTest::newRow("listed under its id") << Devices{avd("Resizable", "Other")} << Devices{resizable}
                                             << Devices{avd("Resizable", "Other")};
        const DeviceInfo bootsAsResizable = device("r", "R", K::androidEmulator, false, QStringLiteral("Resizable"), true);
        QTest::newRow("a device boots as it") << Devices{bootsAsResizable} << Devices{resizable}
                                              << Devices{bootsAsResizable};
        // The same record as runningPixel, but not running.
        DeviceInfo shutPixel = runningPixel;
        shutPixel.isBooted = false;
        QTest::newRow("same name, not running") << Devices{shutPixel} << Devices{pixel} << Devices{shutPixel, pixel};
        const DeviceInfo phoneNamedAlike = device("R58M", "Pixel 3 API 30", K::realDevice, true, none, true);
        QTest::newRow("same name, a phone") << Devices{phoneNamedAlike} << Devices{pixel}
                                            << Devices{phoneNamedAlike, pixel};
        QTest::newRow("one emulator listed twice") << Devices{} << Devices{pixel, resizable, pixel}
                                                   << Devices{pixel, resizable};
        QTest::newRow("none") << Devices{runningPixel} << Devices{} << Devices{runningPixel};
    }
    void addEmulators()
    {
        QFETCH(Devices, devices);
        QFETCH(Devices, emulators);
        QFETCH(Devices, expected);
        QCOMPARE(D::addEmulators(devices, emulators), expected);
    }
};

QTEST_GUILESS_MAIN(TestDeviceDiscovery)
#include "tst_devicediscovery.moc"
