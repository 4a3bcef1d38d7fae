// The main window's placement under a real window manager. The test runs its own X server with
// openbox on it, so the decorations are real and no other test's windows are disturbed; the
// frames are read from the X server, where the window manager's frame window lies.

#include "shell/app/windowplacement.h"
#include "support/apprig.h"
#include "support/viewtestsupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace kestrival;

namespace {

xcb_connection_t *connection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

template<typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

/// The window's outer frame on the screen: the geometry of its top-level ancestor, the window
/// manager's frame window (the window itself when nothing framed it).
QRect frameOf(QWindow *window)
{
    xcb_window_t current = xcb_window_t(window->winId());
    for (;;) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection(), xcb_query_tree(connection(), current), nullptr),
                                           &std::free);
        if (!tree)
            return {};
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            break;
        current = tree->parent;
    }
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection(), xcb_get_geometry(connection(), current), nullptr),
                                             &std::free);
    if (!geometry)
        return {};
    const int border = geometry->border_width;
    return QRect(geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border);
}

/// Whether a window manager has announced itself on the root window.
bool windowManagerRunning()
{
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection(), xcb_intern_atom(connection(), 0, sizeof name - 1, name), nullptr), &std::free);
    if (!atom)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
    Reply<xcb_get_property_reply_t> property(
        xcb_get_property_reply(connection(), xcb_get_property(connection(), 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr),
        &std::free);
    return property && xcb_get_property_value_length(property.get()) > 0;
}

/// A child program, ended by its own pid when the test ends.
struct Child
{
    pid_t pid = -1;
    void stop()
    {
        if (pid <= 0)
            return;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

Child spawn(const char *const argv[], posix_spawn_file_actions_t *actions = nullptr)
{
    Child child;
    if (posix_spawnp(&child.pid, argv[0], actions, nullptr, const_cast<char *const *>(argv), environ) != 0)
        child.pid = -1;
    return child;
}

/// Starts Xvfb on a free display (it writes the display's number to its output, a pipe here) and
/// points DISPLAY at it.
Child startServer()
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    const char *const argv[] = {"Xvfb", "-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", nullptr};
    Child server = spawn(argv, &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    char number[16] = {};
    ssize_t got = 0;
    for (ssize_t n; got < ssize_t(sizeof number - 1) && (n = ::read(fds[0], number + got, sizeof number - 1 - got)) > 0;) {
        got += n;
        if (number[got - 1] == '\n')
            break;
    }
    ::close(fds[0]);
    const QByteArray display = QByteArray(":") + QByteArray(number, int(got)).trimmed();
    if (display.size() < 2) {
        server.stop();
        return {};
    }
    qputenv("DISPLAY", display);
    return server;
}

} // namespace

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QTRY_VERIFY_WITH_TIMEOUT(windowManagerRunning(), 15000);
    }

    void framesAreTheOnesTheWindowManagerGives()
    {
        // Made and shown at once, as at launch: the splash is centred before the window manager
        // has framed the window.
        test::AppRig rig(m_dir.filePath(QStringLiteral("p.ini")), test::pathsIn(m_dir));
        QVERIFY(rig.load());
        QQuickWindow *window = rig.window;
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QRect available = window->screen()->availableGeometry();

        // The splash: its own 400 by 300, the window manager's frame around it, the whole centred.
        auto splashCentred = [&] {
            const QRect frame = frameOf(window);
            return frame.size() != window->size() && frame == WindowPlacement::centredFrame(available, frame.size());
        };
        QTRY_VERIFY2(splashCentred(), qPrintable(QStringLiteral("frame %1,%2 %3x%4 on %5x%6")
                                                     .arg(frameOf(window).x())
                                                     .arg(frameOf(window).y())
                                                     .arg(frameOf(window).width())
                                                     .arg(frameOf(window).height())
                                                     .arg(available.width())
                                                     .arg(available.height())));
        QCOMPARE(window->size(), QSize(WindowPlacement::splashWidth, WindowPlacement::splashHeight));

        // The panel: a column exactly 770 wide, decorations included, centred, over the full height.
        rig.scheduler.advance(std::chrono::milliseconds(1200));
        QVERIFY(rig.app().boot()->booted());
        const QRect column = WindowPlacement::mainWindowFrame(available);
        QTRY_COMPARE(frameOf(window), column);
        QTRY_COMPARE(window->frameGeometry(), column); // Qt's own idea agrees once it has heard of it
        // The frame may not be made narrower than the column; the content gives the decorations room.
        QCOMPARE(window->minimumWidth() + window->frameMargins().left() + window->frameMargins().right(),
                 WindowPlacement::panelWidth);
    }
};

int main(int argc, char *argv[])
{
    Child server = startServer();
    if (server.pid <= 0) {
        std::fprintf(stderr, "could not start Xvfb\n");
        return 1;
    }
    // Quiet: it has no menu file to complain about here.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const char *const wmArgv[] = {"openbox", "--sm-disable", nullptr};
    Child windowManager = spawn(wmArgv, &quiet);
    posix_spawn_file_actions_destroy(&quiet);
    if (windowManager.pid <= 0) {
        std::fprintf(stderr, "could not start openbox\n");
        server.stop();
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    int rc = 0;
    {
        QGuiApplication application(argc, argv);
        TestWindowPlacement test;
        rc = QTest::qExec(&test, argc, argv);
    }
    windowManager.stop();
    server.stop();
    return rc;
}

#include "tst_windowplacement.moc"
