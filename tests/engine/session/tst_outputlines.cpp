/*
 * Tests the free functions that read one line of the tool's output: the separate classifiers, the
 * service address with its normalisation, the launch milestone, the single SessionLine that
 * readSessionLine builds, and the raw VM service pattern. Lines come partly from the tool's source
 * string catalogue, filled in by catalogLine, and partly written out by hand. Each reading is
 * turned into a list of words, so one expected list checks every classifier at once.
 */
#include "engine/session/outputlines.h"

#include "tests/support/fixturetext.h"

#include <QTest>

using namespace kestrival;

namespace {

// Every address placeholder of a catalogue template is filled with this; the vmservice row of
// addressOfALine expects it back unchanged.
const QString kAddress = QStringLiteral("http://127.0.0.1:50123/AbC=/");

/// The first printed line of the message template `id` from the tool's source string catalogue,
/// with its address placeholders filled with `kAddress` and every other one with a device name.
QString catalogLine(const QString &id)
{
    // The catalogue is read whole on each call; each row is an id and a message template,
    // separated by a tab.
    const QStringList rows = fixtureText("run_attach_text/03_source_string_catalog.tsv").split('\n');
    for (const QString &row : rows) {
        const QStringList columns = row.split('\t');
        // Rows with fewer than two columns, such as a trailing empty line, are skipped; the first
        // row with the id wins.
        if (columns.size() < 2 || columns[0] != id)
            continue;
        // Where the message breaks, the template holds a backslash and an n as two characters, so
        // the section before the first such pair is the first printed line.
        QString line = columns[1].section(QStringLiteral("\\n"), 0, 0);
        // Address placeholders are filled first; otherwise the general pattern below would turn
        // them into the device name too.
        line.replace(QRegularExpression(QStringLiteral("\\$\\{[^}]*httpAddress\\}|\\$\\{urlToDisplayString\\(uri\\)\\}")),
                     kAddress);
        // Every remaining ${...} or $name becomes Pixel 7, e.g. on ${device.name} reads on Pixel
        // 7.
        line.replace(QRegularExpression(QStringLiteral("\\$\\{[^}]*\\}|\\$[A-Za-z]+")), QStringLiteral("Pixel 7"));
        return line;
    }
    // qFatal aborts the whole test run, not just the row, when an id has no row.
    qFatal("no catalogue string %s", qPrintable(id));
}

// What one line is read as, in one word each: "connection", "lost", "error", "early end", "app print",
// "devtools" (a DevTools page), "address" (a VM service address only), "nothing".
QStringList readings(const QString &line)
{
    // Words are added in a fixed order, so each expected list in the data must follow it: app
    // print, connection, lost, early end, error, then the address word.
    QStringList found;
    if (isAppPrint(line))
        found << "app print";
    if (isConnectionLine(line))
        found << "connection";
    if (isConnectionLostLine(line))
        found << "lost";
    if (isEarlyEndLine(line))
        found << "early end";
    if (isErrorLine(line))
        found << "error";
    // devtools or address is chosen only for a line that has a service address; a DevTools line
    // without one gets no address word.
    if (serviceAddress(line))
        found << (isDevToolsLine(line) ? "devtools" : "address");
    if (found.isEmpty())
        found << "nothing";
    return found;
}

// The same words for the one value a session line is read into.
QStringList readings(const SessionLine &read)
{
    // Same order and same words as for a bare line, so the two lists compare directly.
    QStringList found;
    if (read.appPrint)
        found << "app print";
    if (read.connection)
        found << "connection";
    if (read.connectionLost)
        found << "lost";
    if (read.earlyEnd)
        found << "early end";
    if (read.error)
        found << "error";
    if (read.address)
        found << (read.devToolsPage ? "devtools" : "address");
    if (found.isEmpty())
        found << "nothing";
    return found;
}

} // namespace

class TestOutputLines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toolLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("readings");
        // An empty milestone means launchMilestone must find none for the line.
        QTest::addColumn<QString>("milestone"); // the progress label; empty: none
        // Names each row by its catalogue id and fills the line with catalogLine.
        const auto catalog = [](const char *id, QStringList readings, QString milestone = {}) {
            QTest::newRow(id) << catalogLine(QString::fromLatin1(id)) << readings << milestone;
        };
        catalog("attach.waiting", {"nothing"});
        // The waiting line of a new attach reads as lost, unlike the plain waiting line above it.
        catalog("attach.waiting_new", {"lost"});
        catalog("attach.slow", {"nothing"});
        catalog("sync", {"nothing"}, QStringLiteral("Syncing files to device\u2026"));
        catalog("launch", {"nothing"});
        // The VM service line is both a connection and an address; the DevTools line below is only
        // devtools, not a connection.
        catalog("vmservice", {"connection", "address"});
        catalog("vmservice.old", {"connection", "address"});
        catalog("devtools", {"devtools"});
        catalog("dtd", {"nothing"});
        catalog("reload.progress", {"nothing"});
        catalog("reload.barred", {"nothing"}); // "error" in lower case is the tool's advice, not a failure
        catalog("restart.progress", {"nothing"});
        catalog("restart.failed", {"error"});
        catalog("lost", {"lost"});
        catalog("finished", {"nothing"});
        catalog("svc.error", {"error"});
        catalog("devfs.error", {"error"});
        catalog("run.error", {"error"});
        // Of the two no-device messages, only the one about supported devices is an error.
        catalog("nodev.supported", {"error"});
        catalog("nodev.none", {"nothing"});
        catalog("multi", {"nothing"});
        catalog("nopubspec", {"error"});
        catalog("usage.flavor", {"nothing"});

        // Wording of the tool that the catalogue does not hold.
        const auto line = [](const char *name, const QString &text, QStringList readings, QString milestone = {}) {
            QTest::newRow(name) << text << readings << milestone;
        };
        // Connected to device. is a connection that carries no address.
        line("connected to device", "Connected to device.", {"connection"});
        // Only the debug launch has a milestone; the same line in release mode has none.
        line("launch in debug mode", "Launching lib/main.dart on iPhone 16 Pro in debug mode...", {"nothing"},
             QStringLiteral("Launching on device\u2026"));
        line("launch in release mode", "Launching lib/main.dart on iPhone 16 Pro in release mode...", {"nothing"});
        line("xcode build", "Running Xcode build...", {"nothing"}, QStringLiteral("Building\u2026"));
        // The elapsed time padded onto the line does not stop the milestone from being found.
        line("xcode build done", "Xcode build done.                                           12.3s", {"nothing"},
             QStringLiteral("Build finished \u2014 installing\u2026"));
        line("installing", "Installing and launching...", {"nothing"}, QStringLiteral("Installing and launching\u2026"));
        // An early end reads as an error too.
        line("early end", "Launch failed: the Dart VM connection to device ended too early", {"early end", "error"});
        // The sandbox notice starts with Error: but is not read as an error.
        line("sandbox notice", "Error: sandbox_extension_issue_file", {"nothing"});
        // A bare app print also passes the error and address tests; toolLines shows that the
        // SessionLine keeps only app print.
        line("an app's print", "flutter: Error connecting to http://127.0.0.1:8080/", {"app print", "error", "address"});
        // A host and port without a scheme still count as an address.
        line("address without a scheme", "listening on 127.0.0.1:8181/abc.", {"address"});
        // A localhost address is no service address, so this VM service line is a connection only.
        line("other host", "A Dart VM Service on Pixel 7 is available at: http://localhost:8181/", {"connection"});
    }
    void toolLines()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, readings);
        QFETCH(QString, milestone);
        // QFETCH declared a local named readings that hides the function; the :: reaches the one
        // in the unnamed namespace.
        QCOMPARE(::readings(line), readings);
        const std::optional<LaunchMilestone> step = launchMilestone(line);
        // No milestone compares as an empty label, which matches an empty milestone column.
        QCOMPARE(step ? step->label : QString(), milestone);
        // Read once into one value, the line says the same; an app's print says nothing more.
        const SessionLine read = readSessionLine(line);
        // For an app print every other reading is dropped, so only app print remains; any other
        // line reads the same both ways.
        QCOMPARE(::readings(read), readings.startsWith("app print") ? QStringList{"app print"} : readings);
        // An app print gets neither address nor milestone; any other line gets exactly what the
        // separate functions give.
        QCOMPARE(read.address, read.appPrint ? std::nullopt : serviceAddress(line));
        QCOMPARE(read.milestone, read.appPrint ? std::nullopt : step);
    }

    void addressOfALine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("url"); // empty: none
        QTest::newRow("current wording") << catalogLine("vmservice") << kAddress;
        // A DevTools address keeps its query, the part after the question mark.
        QTest::newRow("DevTools page keeps its query")
            << "The Flutter DevTools debugger and profiler on x is available at: http://127.0.0.1:9100?uri=http://127.0.0.1:5/T=/"
            << "http://127.0.0.1:9100?uri=http://127.0.0.1:5/T=/";
        // A percent-encoded query is kept as printed, not decoded.
        QTest::newRow("percent-encoded query of older tools")
            << "Flutter DevTools, a Flutter debugger and profiler, on x is available at: "
               "http://127.0.0.1:9101?uri=http%3A%2F%2F127.0.0.1%3A50211%2FxZ3fQ1aB2cD%3D%2F"
            << "http://127.0.0.1:9101?uri=http%3A%2F%2F127.0.0.1%3A50211%2FxZ3fQ1aB2cD%3D%2F";
        // A trailing ) and . are cut off, unlike in the raw pattern match.
        QTest::newRow("trailing punctuation dropped") << "at ws://127.0.0.1:8181/ws)." << "ws://127.0.0.1:8181/ws";
        // An address without a scheme is given http.
        QTest::newRow("no scheme: http") << "listening on 127.0.0.1:8181/abc" << "http://127.0.0.1:8181/abc";
        QTest::newRow("quotes end the path") << "uri='http://127.0.0.1:1/a'b" << "http://127.0.0.1:1/a";
        // localhost, and an address without a port, give no address.
        QTest::newRow("other host") << "http://localhost:8181/" << "";
        QTest::newRow("no port") << "http://127.0.0.1/" << "";
    }
    void addressOfALine()
    {
        QFETCH(QString, line);
        QFETCH(QString, url);
        const std::optional<QUrl> address = serviceAddress(line);
        // The returned QUrl is compared through toString, so the query must come back as printed.
        QCOMPARE(address ? address->toString() : QString(), url);
    }

    void vmServicePattern_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("match"); // empty: no match
        QTest::newRow("current wording")
            << "A Dart VM Service on iPhone 16 Pro is available at: http://127.0.0.1:50123/AbCd12_xYz=/"
            << "http://127.0.0.1:50123/AbCd12_xYz=/";
        QTest::newRow("query after a path") << "at http://127.0.0.1:9100/#/?uri=ws://127.0.0.1:5/T=/ws now"
                                            << "http://127.0.0.1:9100/#/?uri=ws://127.0.0.1:5/T=/ws";
        // The raw pattern keeps the trailing ). that serviceAddress drops, and it adds no scheme.
        QTest::newRow("ws kept") << "ws://127.0.0.1:8181/ws)." << "ws://127.0.0.1:8181/ws).";
        QTest::newRow("no scheme") << "listening on 127.0.0.1:8181/abc" << "127.0.0.1:8181/abc";
        QTest::newRow("quotes end the path") << "uri='http://127.0.0.1:1/a'b" << "http://127.0.0.1:1/a";
        QTest::newRow("other host") << "http://localhost:8181/" << "";
        QTest::newRow("no port") << "http://127.0.0.1/" << "";
    }
    void vmServicePattern()
    {
        QFETCH(QString, line);
        QFETCH(QString, match);
        // captured(0) of a failed match is an empty string, which an empty match column expects.
        QCOMPARE(vmServiceURLPattern().match(line).captured(0), match);
    }
};

// Runs the test slots under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestOutputLines)
#include "tst_outputlines.moc"
