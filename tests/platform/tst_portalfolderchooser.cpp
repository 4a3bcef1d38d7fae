#include "platform/gui/portalfolderchooser.h"

#include "engine/core/virtualscheduler.h"
#include "support/platformfakes.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrival;

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");

/// A bus of the test's own, with no services to start, so no real portal ever answers.
class PrivateBus
{
public:
    // Writes a bus configuration into folder and starts dbus-daemon on it; if the file cannot be
    // written or no address is printed, address stays empty, which initTestCase checks.
    explicit PrivateBus(const QString &folder)
    {
        const QString config = folder + QStringLiteral("/bus.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        // A session-type bus listening on a socket in folder, whose policy lets any connection
        // send to any name, own any name and eavesdrop.
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:dir=" + QFile::encodeName(folder) + "</listen>"
                   "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        file.close();
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted() || !m_daemon.waitForReadyRead(30000))
            return;
        address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }

    QString address;

private:
    QProcess m_daemon;
};

/// A request of the stand-in portal: it keeps the Close calls it is sent.
class StandInRequest : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")

public:
    explicit StandInRequest(QList<QDBusMessage> &closes)
        : m_closes(closes)
    {
    }

public Q_SLOTS:
    // A QDBusMessage as the last parameter receives the incoming call itself, which is kept.
    void Close(const QDBusMessage &message) { m_closes.append(message); }

private:
    QList<QDBusMessage> &m_closes;
};

/// The portal's FileChooser as the test plays it: it keeps each OpenFile call and answers it, the
/// Response included, only when the test says so.
class StandInPortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")

public:
    explicit StandInPortal(QDBusConnection bus)
        : m_bus(std::move(bus))
    {
    }

    bool publish()
    {
        return m_bus.registerObject(portalPath, this, QDBusConnection::ExportAllSlots)
            && m_bus.registerService(portalService);
    }

    /// The request path the portal names in its reply.
    QString handle() const
    {
        // Built with requestPath from the caller's unique bus name and its handle_token option, so
        // it matches the path requestPath gives the chooser for the same caller and token.
        return PortalFolderChooser::requestPath(calls.constFirst().service(),
                                                options().value(QStringLiteral("handle_token")).toString());
    }
    // The options map is the third argument of OpenFile; like reply and respond, it reads only the
    // first call.
    QVariantMap options() const { return qdbus_cast<QVariantMap>(calls.constFirst().arguments().at(2)); }

    void reply()
    {
        // The OpenFile reply carries the request path as an object path.
        m_bus.send(calls.constFirst().createReply(QVariant::fromValue(QDBusObjectPath(handle()))));
    }
    void replyError()
    {
        m_bus.send(calls.constFirst().createErrorReply(QDBusError::AccessDenied, QStringLiteral("not for you")));
    }
    void respond(uint response, const QStringList &uris)
    {
        // Response goes out as a signal from the request path, with the response code and a
        // results map whose uris entry lists the choice; the rows use 0 for a choice, 1 for cancel
        // and 2 for ending another way.
        QDBusMessage signal = QDBusMessage::createSignal(handle(), QStringLiteral("org.freedesktop.portal.Request"),
                                                         QStringLiteral("Response"));
        signal << response << QVariantMap{{QStringLiteral("uris"), uris}};
        m_bus.send(signal);
    }

    QList<QDBusMessage> calls;
    QList<QDBusMessage> closes;

public Q_SLOTS:
    // The trailing QDBusMessage gives the call itself; marking the reply delayed means the empty
    // path returned here is never sent, and the test replies later.
    QDBusObjectPath OpenFile(const QString &parentWindow, const QString &title, const QVariantMap &options,
                             const QDBusMessage &message)
    {
        Q_UNUSED(parentWindow)
        Q_UNUSED(title)
        Q_UNUSED(options)
        message.setDelayedReply(true);
        calls.append(message);
        // The late request's Close comes to the request's own path.
        m_bus.registerObject(handle(), &m_request, QDBusConnection::ExportAllSlots);
        return {};
    }

private:
    QDBusConnection m_bus;
    // closes is declared before m_request, so the list exists when the request binds to it.
    StandInRequest m_request{closes};
};

} // namespace

class TestPortalFolderChooser : public QObject
{
    Q_OBJECT

private:
    struct Rig
    {
        explicit Rig(const QString &address, const QString &home)
            : client(QDBusConnection::connectToBus(address, QStringLiteral("client")))
            , portalBus(QDBusConnection::connectToBus(address, QStringLiteral("portal")))
            , portal(portalBus)
            , chooser(client, scheduler, home, fallback)
        {
        }
        ~Rig()
        {
            // Connections are looked up by name, so dropping them lets the next Rig open fresh
            // ones called client and portal.
            QDBusConnection::disconnectFromBus(QStringLiteral("client"));
            QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        }

        /// Asks for a folder; the answer lands in `answer` once the chooser ends.
        void choose(const QString &title, const QString &acceptLabel = QString())
        {
            // The callback runs when the chooser's task ends, for as long as context lives;
            // answers counts the callbacks, so a test can tell one answer from several.
            QCoro::connect(chooser.chooseFolder(title, acceptLabel), &context,
                           [this](const std::optional<QUrl> &folder) { answer = folder; ++answers; });
        }

        /// Lets the client take in what the portal sent so far: a call that goes there and back
        /// comes back after it, and the replies' handlers run from the event queue.
        void seeReplies()
        {
            client.call(QDBusMessage::createMethodCall(portalBus.baseService(), portalPath,
                                                       QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents();
        }

        QDBusConnection client;
        QDBusConnection portalBus;
        StandInPortal portal;
        VirtualScheduler scheduler;
        FakeFolderChooser fallback;
        PortalFolderChooser chooser;
        QObject context;
        std::optional<QUrl> answer;
        int answers = 0;
    };

    QTemporaryDir m_dir;
    std::unique_ptr<PrivateBus> m_bus;
    QString m_home;
    QString m_sdk;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_bus = std::make_unique<PrivateBus>(m_dir.path());
        QVERIFY2(!m_bus->address.isEmpty(), "dbus-daemon did not start");
        m_home = m_dir.filePath(QStringLiteral("home"));
        m_sdk = m_home + QStringLiteral("/dev/flutter");
        QVERIFY(QDir().mkpath(m_sdk));
        // An empty file beside the folder, used as an answer that is not a folder.
        QFile file(m_home + QStringLiteral("/notes.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    void cleanupTestCase() { m_bus.reset(); }

    // The portal is asked for one folder, from the home folder, titled as the caller says; what it
    // answers is the chooser's answer when it names a local folder that exists, else none.
    void asksThePortalAndTakesOnlyALocalFolder_data()
    {
        QTest::addColumn<uint>("response");
        QTest::addColumn<QStringList>("uris");
        QTest::addColumn<bool>("responseBeforeReply");
        QTest::addColumn<QString>("expected"); // empty: none

        const QString sdkUri = QUrl::fromLocalFile(m_sdk).toString();
        QTest::newRow("chosen") << 0u << QStringList{sdkUri} << false << m_sdk;
        QTest::newRow("chosen, answered before the reply") << 0u << QStringList{sdkUri} << true << m_sdk;
        QTest::newRow("cancelled") << 1u << QStringList{} << false << QString();
        QTest::newRow("closed another way") << 2u << QStringList{} << false << QString();
        QTest::newRow("a file, not a folder")
            << 0u << QStringList{QUrl::fromLocalFile(m_home + QStringLiteral("/notes.txt")).toString()} << false
            << QString();
        QTest::newRow("a folder that is not there")
            << 0u << QStringList{QUrl::fromLocalFile(m_home + QStringLiteral("/gone")).toString()} << false << QString();
        QTest::newRow("not a local file") << 0u << QStringList{QStringLiteral("sftp://host/opt/flutter")} << false
                                          << QString();
    }
    void asksThePortalAndTakesOnlyALocalFolder()
    {
        QFETCH(uint, response);
        QFETCH(QStringList, uris);
        QFETCH(bool, responseBeforeReply);
        QFETCH(QString, expected);

        Rig rig(m_bus->address, m_home);
        QVERIFY(rig.portal.publish());
        rig.choose(QStringLiteral("Add a Flutter project"), QStringLiteral("Add"));
        QTRY_COMPARE(rig.portal.calls.size(), 1);

        const QDBusMessage &call = rig.portal.calls.constFirst();
        QCOMPARE(call.arguments().at(1).toString(), QStringLiteral("Add a Flutter project"));
        const QVariantMap options = rig.portal.options();
        QCOMPARE(options.value(QStringLiteral("directory")).toBool(), true);
        // The current folder is sent as bytes ending in a NUL, the home path encoded as file names
        // are.
        QCOMPARE(options.value(QStringLiteral("current_folder")).toByteArray(), QFile::encodeName(m_home) + '\0');
        QCOMPARE(options.value(QStringLiteral("accept_label")).toString(), QStringLiteral("Add"));
        // The request path is built from this token, so it cannot be empty.
        QVERIFY(!options.value(QStringLiteral("handle_token")).toString().isEmpty());

        // Sending Response first means the chooser gets its answer before it has learned the
        // request path from the reply.
        if (responseBeforeReply) {
            rig.portal.respond(response, uris);
            rig.portal.reply();
        } else {
            rig.portal.reply();
            // The reply is taken in before time moves, so the advance below falls after the
            // chooser has it.
            rig.seeReplies();
            // The chooser waits for the developer as long as it takes, past the time the portal
            // has to take the request.
            rig.scheduler.advance(PortalFolderChooser::answerLimit * 10);
            QCOMPARE(rig.answers, 0);
            rig.portal.respond(response, uris);
        }
        QTRY_COMPARE(rig.answers, 1);
        QCOMPARE(rig.answer, expected.isEmpty() ? std::nullopt : std::optional(QUrl::fromLocalFile(expected)));
        // Whenever the portal answers, the fallback is never opened.
        QCOMPARE(rig.fallback.calls, 0);
    }

    // Where no portal answers, Kestrival's own chooser opens with the same title and button, and
    // its answer is the answer.
    void fallsBackWhereNoPortalAnswers_data()
    {
        QTest::addColumn<QString>("portal"); // "none", "error", "silent", "no bus"
        QTest::newRow("no portal on the bus") << "none";
        QTest::newRow("the portal refuses") << "error";
        QTest::newRow("the portal does not answer") << "silent";
        QTest::newRow("no bus") << "no bus";
    }
    void fallsBackWhereNoPortalAnswers()
    {
        QFETCH(QString, portal);

        Rig rig(m_bus->address, m_home);
        std::optional<PortalFolderChooser> withoutBus;
        if (portal == QLatin1String("no bus"))
            withoutBus.emplace(QDBusConnection(QStringLiteral("nothing")), rig.scheduler, m_home, rig.fallback);
        PortalFolderChooser &chooser = withoutBus ? *withoutBus : rig.chooser;
        // In the none row nothing is published, so calls to the portal name find no owner.
        if (portal != QLatin1String("none"))
            QVERIFY(rig.portal.publish());
        // Queued answers: m_sdk for the first ask, none for the second, which only the silent row
        // makes.
        rig.fallback.answers = {QUrl::fromLocalFile(m_sdk), std::nullopt};

        QCoro::connect(chooser.chooseFolder(QStringLiteral("Choose the Flutter SDK folder")), &rig.context,
                       [&rig](const std::optional<QUrl> &folder) { rig.answer = folder; ++rig.answers; });
        if (portal == QLatin1String("error")) {
            QTRY_COMPARE(rig.portal.calls.size(), 1);
            rig.portal.replyError();
        } else if (portal == QLatin1String("silent")) {
            QTRY_COMPARE(rig.portal.calls.size(), 1);
            // One millisecond short of answerLimit the fallback is still closed; the last
            // millisecond reaches the limit and opens it.
            rig.scheduler.advance(PortalFolderChooser::answerLimit - std::chrono::milliseconds(1));
            QCOMPARE(rig.fallback.calls, 0);
            rig.scheduler.advance(std::chrono::milliseconds(1));
        }
        QTRY_COMPARE(rig.answers, 1);
        QCOMPARE(rig.answer, std::optional(QUrl::fromLocalFile(m_sdk)));
        QCOMPARE(rig.fallback.titles, QStringList{QStringLiteral("Choose the Flutter SDK folder")});

        if (portal == QLatin1String("silent")) {
            // A portal that wakes up late is told to close its chooser; it is not asked again.
            rig.portal.reply();
            QTRY_COMPARE(rig.portal.closes.size(), 1);
            QCOMPARE(rig.portal.closes.constFirst().path(), rig.portal.handle());
            QCoro::connect(chooser.chooseFolder(QStringLiteral("Add a Flutter project"), QStringLiteral("Add")),
                           &rig.context, [&rig](const std::optional<QUrl> &folder) { rig.answer = folder; ++rig.answers; });
            // Compared without waiting: after a portal that went silent, the next ask goes
            // straight to the fallback, which answers none from its queue at once, with the
            // caller's accept label, and no second OpenFile is sent.
            QCOMPARE(rig.answers, 2);
            QCOMPARE(rig.answer, std::nullopt);
            QCOMPARE(rig.fallback.acceptLabels.last(), QStringLiteral("Add"));
            QCOMPARE(rig.portal.calls.size(), 1);
        }
    }

    // One chooser at a time: asked again while the portal's is open, it answers none at once and
    // the portal is not asked twice; a chooser that goes away while open answers none.
    void oneAtATimeAndNoneWhenGone()
    {
        Rig rig(m_bus->address, m_home);
        QVERIFY(rig.portal.publish());
        rig.choose(QStringLiteral("Choose the Flutter SDK folder"));
        QTRY_COMPARE(rig.portal.calls.size(), 1);
        rig.portal.reply();

        // Starts as an empty URL rather than none, so reading none right after the call shows the
        // refusal came at once.
        std::optional<QUrl> second = QUrl();
        QCoro::connect(rig.chooser.chooseFolder(QStringLiteral("again")), &rig.context,
                       [&second](const std::optional<QUrl> &folder) { second = folder; });
        QCOMPARE(second, std::nullopt);

        // A second chooser on the same connection; its ask becomes the portal's second call even
        // while the first chooser's is open.
        auto gone = std::make_unique<PortalFolderChooser>(rig.client, rig.scheduler, m_home, rig.fallback);
        QCoro::connect(gone->chooseFolder(QStringLiteral("later")), &rig.context,
                       [&rig](const std::optional<QUrl> &folder) { rig.answer = folder; ++rig.answers; });
        QTRY_COMPARE(rig.portal.calls.size(), 2);
        // Destroying it while its portal chooser is open answers none at once, without the
        // fallback.
        gone.reset();
        QCOMPARE(rig.answers, 1);
        QCOMPARE(rig.answer, std::nullopt);
        QCOMPARE(rig.fallback.calls, 0);
        QCOMPARE(rig.portal.calls.size(), 2);
        QTest::qWait(0);
    }
};

QTEST_MAIN(TestPortalFolderChooser)
#include "tst_portalfolderchooser.moc"
