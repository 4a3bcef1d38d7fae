/*
 * Table-driven Qt tests for the pure panel rules. Each `_data` slot builds named rows, and its
 * partner slot fetches one row at a time and compares the rule's result. The rules covered turn an
 * attach status into a label, a color and an active flag. They also turn launch progress into a
 * whole percent, pick a device by id, phrase a device's state, and derive a project's title and
 * subtitle.
 */
#include "shell/panel/panelrules.h"
#include "shell/theme/statuscolors.h"
#include "support/attachstatustesting.h"

#include <QTest>

using namespace kestrival;

// Registering DeviceKind lets QTest hold it in a data column; `deviceStateTexts_data` declares a
// column of this type.
Q_DECLARE_METATYPE(kestrival::DeviceKind)

namespace {
// Builds a ProjectInfo with only path, flavor and target set. Flavor and target default to no
// value, which the subtitle rows treat differently from an empty string.
ProjectInfo projectAt(const QString &path, std::optional<QString> flavor = {}, std::optional<QString> target = {})
{
    ProjectInfo p;
    p.path = path;
    p.flavor = std::move(flavor);
    p.target = std::move(target);
    return p;
}
} // namespace

class TestPanelRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void statuses_data()
    {
        QTest::addColumn<AttachStatus>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("active");
        // The expected colors are written as RGB triples, so any change to the status colors fails
        // here. Reloading and restarting share booting's yellow, and attaching shares waiting's
        // blue.
        const QColor gray(142, 142, 147), yellow(255, 204, 0), blue(0, 122, 255), green(52, 199, 89), red(255, 59, 48);
        QTest::newRow("idle") << AttachStatus::idle() << "Idle" << gray << false;
        QTest::newRow("booting") << AttachStatus::bootingSimulator() << "Booting Simulator" << yellow << false;
        QTest::newRow("waiting") << AttachStatus::waitingForDevice() << "Waiting for Device" << blue << false;
        // The active flag turns on at attaching. Booting and waiting have no session yet,
        // attaching through restarting count as one under way, and an error is inactive.
        QTest::newRow("attaching") << AttachStatus::attaching() << "Attaching" << blue << true;
        QTest::newRow("connected") << AttachStatus::connected() << "Connected" << green << true;
        QTest::newRow("reloading") << AttachStatus::reloading() << "Reloading\u2026" << yellow << true;
        QTest::newRow("restarting") << AttachStatus::restarting() << "Restarting\u2026" << yellow << true;
        // The error label is "Error: " followed by the message given to `AttachStatus::error`.
        QTest::newRow("error") << AttachStatus::error("Flutter SDK not found") << "Error: Flutter SDK not found" << red << false;
    }
    void statuses()
    {
        QFETCH(AttachStatus, status);
        QFETCH(QString, text);
        QFETCH(QColor, color);
        QFETCH(bool, active);
        QCOMPARE(status.label(), text);
        QCOMPARE(statusColor(status), color);
        QCOMPARE(panel::isSessionActive(status), active);
    }

    void launchPercentRoundsHalvesAwayFromZero_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<int>("percent");
        // These rows pin the rounding on both sides of each half. 0.004 gives 0.4 and drops to 0,
        // while 0.005 gives 0.5 and goes up to 1. 0.125 gives 12.5 and becomes 13, and 0.995 gives
        // 99.5 and becomes 100.
        QTest::newRow("0") << 0.0 << 0;
        QTest::newRow("0.004") << 0.004 << 0;
        QTest::newRow("0.005") << 0.005 << 1;
        QTest::newRow("0.1") << 0.1 << 10;
        QTest::newRow("0.125") << 0.125 << 13;
        QTest::newRow("0.994") << 0.994 << 99;
        QTest::newRow("0.995") << 0.995 << 100;
        QTest::newRow("1") << 1.0 << 100;
    }
    void launchPercentRoundsHalvesAwayFromZero()
    {
        QFETCH(double, progress);
        QFETCH(int, percent);
        QCOMPARE(panel::launchPercent(progress), percent);
    }

    void selectedDeviceIsTheFirstMatch()
    {
        // Both devices share id d1, so the rule must return the first match in list order. With no
        // id, or an id no device has, it gives no device.
        const DeviceInfo a{QStringLiteral("d1"), QStringLiteral("First"), DeviceKind::iosSimulator, true, std::nullopt, true};
        const DeviceInfo b{QStringLiteral("d1"), QStringLiteral("Second"), DeviceKind::androidEmulator, true, std::nullopt, true};
        QCOMPARE(panel::selectedDevice({a, b}, std::nullopt), std::nullopt);
        QCOMPARE(panel::selectedDevice({a, b}, QStringLiteral("missing")), std::nullopt);
        QCOMPARE(panel::selectedDevice({a, b}, QStringLiteral("d1"))->name, QStringLiteral("First"));
    }

    void deviceStateTexts_data()
    {
        QTest::addColumn<DeviceKind>("kind");
        QTest::addColumn<bool>("booted");
        QTest::addColumn<bool>("attached");
        QTest::addColumn<QString>("text");
        // The shut-down text depends on kind: an emulator reads Available, while a simulator or
        // real device reads Shutdown. Booted overrides kind, and attached overrides booted, even
        // for the other kind.
        QTest::newRow("emulator off") << DeviceKind::androidEmulator << false << false << "Available";
        QTest::newRow("simulator off") << DeviceKind::iosSimulator << false << false << "Shutdown";
        QTest::newRow("real device off") << DeviceKind::realDevice << false << false << "Shutdown";
        QTest::newRow("booted") << DeviceKind::iosSimulator << true << false << "Booted";
        QTest::newRow("attached") << DeviceKind::other << true << true << "Connected";
    }
    void deviceStateTexts()
    {
        QFETCH(DeviceKind, kind);
        QFETCH(bool, booted);
        QFETCH(bool, attached);
        QFETCH(QString, text);
        // Only kind and booted vary here; the attached flag is passed to the rule beside the
        // device.
        const DeviceInfo d{QStringLiteral("x"), QStringLiteral("X"), kind, booted, std::nullopt, true};
        QCOMPARE(panel::deviceStateText(d, attached), text);
    }

    void projectTitleAndSubtitle_data()
    {
        QTest::addColumn<std::optional<ProjectInfo>>("project");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        // With no project the texts are placeholders. The title is the last path component,
        // ignoring a trailing slash, and the root keeps "/". The subtitle is the path unless
        // flavor or target has text. Both together read "flavor: dev · target". An empty flavor is
        // left out, and a flavor of two spaces is kept untrimmed, giving "flavor: " plus those
        // spaces.
        QTest::newRow("none") << std::optional<ProjectInfo>() << "No project selected" << "Add a Flutter project to get started";
        QTest::newRow("plain") << std::optional(projectAt("/home/kim/src/shop_app")) << "shop_app" << "/home/kim/src/shop_app";
        QTest::newRow("trailing slash") << std::optional(projectAt("/home/kim/app/")) << "app" << "/home/kim/app/";
        QTest::newRow("root") << std::optional(projectAt("/")) << "/" << "/";
        QTest::newRow("both") << std::optional(projectAt("/p/app", "dev", "lib/main_dev.dart")) << "app"
                              << "flavor: dev \u00B7 lib/main_dev.dart";
        QTest::newRow("target only") << std::optional(projectAt("/p/app", "", "lib/x.dart")) << "app" << "lib/x.dart";
        QTest::newRow("flavor of spaces") << std::optional(projectAt("/p/app", "  ")) << "app" << "flavor:   ";
        // An ampersand in the folder name comes back unchanged in both title and subtitle, with no
        // escaping.
        QTest::newRow("ampersand") << std::optional(projectAt("/p/R&D app")) << "R&D app" << "/p/R&D app";
    }
    void projectTitleAndSubtitle()
    {
        QFETCH(std::optional<ProjectInfo>, project);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QCOMPARE(panel::projectTitle(project), title);
        QCOMPARE(panel::projectSubtitle(project), subtitle);
    }
};

QTEST_GUILESS_MAIN(TestPanelRules)
#include "tst_panelrules.moc"
