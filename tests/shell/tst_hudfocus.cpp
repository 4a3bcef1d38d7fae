// The heads-up panel on a real X server with a window manager: clicking and dragging it leaves
// the keyboard focus, and the stacking of the other windows, as they were. The test runs on an
// X server of its own (Xvfb) managed by openbox, so the window manager touches no other test.

#include "engine/state/appstate.h"
#include "platform/preferences.h"
#include "platform/gui/systemappearance.h"
#include "shell/hud/hudcontroller.h"
#include "shell/hud/kestrivalhudpanel.h"
#include "support/fakesessioncontrol.h"
#include "support/privatedisplay.h"
#include "support/viewtestsupport.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdio>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>


using namespace kestrival;

namespace {

/// Another program's window (its own X connection), as the editor the developer works in.
class Editor
{
public:
    Editor()
        : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display)
            return;
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 60, 60, 700, 500, 0, 0, 0xffffff);
        XStoreName(m_display, m_window, "Editor");
        XWMHints hints{};
        hints.flags = InputHint;
        hints.input = True;
        XSetWMHints(m_display, m_window, &hints);
        XMapWindow(m_display, m_window);
        XSync(m_display, False);
    }
    ~Editor()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    Display *display() const { return m_display; }
    Window window() const { return m_window; }

    /// Asks the window manager to activate it, as a click on it would.
    void activate()
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = m_window;
        event.xclient.message_type = atom("_NET_ACTIVE_WINDOW");
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2; // from a pager: honoured at once
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, DefaultRootWindow(m_display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync(m_display, False);
    }

    Window focus() const
    {
        Window focused = 0;
        int revert = 0;
        XGetInputFocus(m_display, &focused, &revert);
        return focused;
    }

    /// Flips a state of this window that shows nowhere (kept off pagers) through the window
    /// manager; once the flip shows, the window manager has handled everything sent before it.
    bool syncWithWindowManager()
    {
        const bool before = skipsPager();
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = m_window;
        event.xclient.message_type = atom("_NET_WM_STATE");
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2; // toggle
        event.xclient.data.l[1] = long(atom("_NET_WM_STATE_SKIP_PAGER"));
        event.xclient.data.l[3] = 2;
        XSendEvent(m_display, DefaultRootWindow(m_display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync(m_display, False);
        return QTest::qWaitFor([&] { return skipsPager() != before; }, 5000);
    }

    /// Waits until the window manager manages this window. One still starting up can leave what
    /// reached it meanwhile unread until its next event, so it is sent a request that changes
    /// nothing (the frame sizes of this window) until it shows up.
    bool waitUntilManaged()
    {
        return QTest::qWaitFor(
            [&] {
                if (stacking().contains(m_window))
                    return true;
                XEvent event{};
                event.xclient.type = ClientMessage;
                event.xclient.window = m_window;
                event.xclient.message_type = atom("_NET_REQUEST_FRAME_EXTENTS");
                event.xclient.format = 32;
                XSendEvent(m_display, DefaultRootWindow(m_display), False,
                           SubstructureRedirectMask | SubstructureNotifyMask, &event);
                XSync(m_display, False);
                return false;
            },
            10000);
    }
    /// Managed windows, bottom to top.
    QList<Window> stacking() const { return windowList("_NET_CLIENT_LIST_STACKING"); }

    void pointerTo(const QPoint &global)
    {
        XTestFakeMotionEvent(m_display, -1, global.x(), global.y(), CurrentTime);
        XSync(m_display, False);
    }
    void button(bool press)
    {
        XTestFakeButtonEvent(m_display, 1, press ? True : False, CurrentTime);
        XSync(m_display, False);
    }

private:
    Atom atom(const char *name) const { return XInternAtom(m_display, name, False); }

    bool skipsPager() const
    {
        return atomList(m_window, "_NET_WM_STATE").contains(atom("_NET_WM_STATE_SKIP_PAGER"));
    }

    QList<Atom> atomList(Window window, const char *property) const
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        QList<Atom> atoms;
        if (XGetWindowProperty(m_display, window, atom(property), 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                               &data) == Success && data) {
            const auto *ids = reinterpret_cast<const unsigned long *>(data);
            for (unsigned long i = 0; i < count; ++i)
                atoms.append(Atom(ids[i]));
            XFree(data);
        }
        return atoms;
    }

    QList<Window> windowList(const char *property) const
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        QList<Window> windows;
        if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), atom(property), 0, 4096, False, XA_WINDOW, &type,
                               &format, &count, &after, &data) == Success && data) {
            const auto *ids = reinterpret_cast<const unsigned long *>(data);
            for (unsigned long i = 0; i < count; ++i)
                windows.append(Window(ids[i]));
            XFree(data);
        }
        return windows;
    }

    Display *m_display = nullptr;
    Window m_window = 0;
};

QPoint globalCentreOf(QQuickItem *item)
{
    return item->window()->mapToGlobal(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

/// Lets both X connections and the window manager finish what is under way.
void roundTrip(Editor &editor)
{
    for (int i = 0; i < 3; ++i) {
        XSync(editor.display(), False);
        QGuiApplication::sync();
        QCoreApplication::processEvents();
    }
}

} // namespace

class TestHudFocus : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }

    void clickingAndDraggingLeaveTheFocusWhereItWas()
    {
        Editor editor;
        QVERIFY(editor.display());
        QVERIFY(editor.waitUntilManaged());

        // Kestrival's main window, then the editor in front of it with the focus.
        QWindow mainWindow;
        mainWindow.setTitle(QStringLiteral("Kestrival"));
        mainWindow.setGeometry(200, 200, 500, 400);
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow, 20000)); // slow under the sanitizers
        QTRY_VERIFY(editor.stacking().contains(Window(mainWindow.winId())));
        QTRY_VERIFY(editor.stacking().contains(editor.window()));
        editor.activate();
        QTRY_COMPARE(editor.focus(), editor.window());
        QTRY_VERIFY(editor.stacking().indexOf(Window(mainWindow.winId())) < editor.stacking().indexOf(editor.window()));
        // Qt takes a lost focus as lost only a moment later (a focus-in may follow at once).
        QTRY_VERIFY(QGuiApplication::focusWindow() != &mainWindow);

        AppState state;
        state.setStatus(AttachStatus::connected());
        test::FakeSessionControl session;
        Preferences prefs(m_dir.filePath(QStringLiteral("prefs.ini")));
        SystemAppearance system(false, false);
        auto engine = test::makeEngine();
        HUDController hud(state, session, prefs, system);
        const std::unique_ptr<QObject> window = test::createHUDPanel(*engine, hud);
        KestrivalHUDPanel *panel = hud.panel();
        hud.show();
        QVERIFY(QTest::qWaitForWindowExposed(panel, 20000));
        const Window panelId = Window(panel->winId());
        QTRY_VERIFY(editor.stacking().contains(panelId));
        roundTrip(editor);
        // Shown above everything, without taking the focus; still above the editor when the
        // editor is brought to the front again.
        QCOMPARE(editor.stacking().constLast(), panelId);
        QCOMPARE(editor.focus(), editor.window());
        editor.activate();
        QVERIFY(editor.syncWithWindowManager());
        QCOMPARE(editor.stacking().constLast(), panelId);

        auto *reload = test::findByName(panel->contentItem(), QStringLiteral("hudReloadButton"));
        QVERIFY(reload);
        editor.pointerTo(globalCentreOf(reload));
        editor.button(true);
        editor.button(false);
        QTRY_COMPARE(session.calls.count(QStringLiteral("reload")), 1);
        roundTrip(editor);
        QCOMPARE(editor.focus(), editor.window());
        QVERIFY(!panel->isActive());
        QVERIFY(QGuiApplication::focusWindow() != panel);
        QVERIFY(QGuiApplication::focusWindow() != &mainWindow);
        const QList<Window> afterClick = editor.stacking();
        QVERIFY(afterClick.indexOf(Window(mainWindow.winId())) < afterClick.indexOf(editor.window()));
        QCOMPARE(afterClick.constLast(), panelId);

        // Dragged by its background (left of the dot), it moves with the pointer.
        // The pointer moves on only once the window manager has taken the drag over; the window
        // learns its new place when the drag ends.
        auto *dragArea = test::findByName(panel->contentItem(), QStringLiteral("hudDragArea"));
        QVERIFY(dragArea);
        const QPoint before = panel->position();
        const QPoint grip = panel->mapToGlobal(QPoint(12, panel->height() / 2));
        editor.pointerTo(grip);
        editor.button(true);
        QTRY_VERIFY(dragArea->property("pressed").toBool());
        QGuiApplication::sync();
        QVERIFY(editor.syncWithWindowManager());
        for (int step = 1; step <= 10; ++step)
            editor.pointerTo(grip + QPoint(20 * step, 10 * step));
        editor.button(false);
        QTRY_COMPARE(panel->position(), before + QPoint(200, 100));
        QTRY_COMPARE(prefs.hudFrame(), std::optional(QRect(before + QPoint(200, 100), QSize(176, 44))));
        roundTrip(editor);
        QCOMPARE(session.calls.count(QStringLiteral("reload")), 1);
        QCOMPARE(editor.focus(), editor.window());
        QVERIFY(editor.stacking().indexOf(Window(mainWindow.winId())) < editor.stacking().indexOf(editor.window()));
    }
};

int main(int argc, char *argv[])
{
    kestrival::testing::PrivateDisplay display;
    if (!display.start("1280x800x24") || !display.startWindowManager())
        return 1;
    QGuiApplication app(argc, argv);
    TestHudFocus test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hudfocus.moc"
