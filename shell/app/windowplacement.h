#pragma once

#include <QList>
#include <QRect>

class QWindow;

namespace kestrival {

/// @brief Where the main window goes: the splash centred on the screen, later a 770-wide column
/// over the screen's full usable height. Frames are the window's outer frame, not its client area.
class WindowPlacement
{
public:
    static constexpr int splashWidth = 400;
    static constexpr int splashHeight = 300;
    static constexpr int panelWidth = 770;

    /// A frame of `size` centred on `area`. Exact midpoints: an odd-sized area rounds down, never
    /// by QRect::center's off-by-one.
    static QRect centredFrame(const QRect &area, const QSize &size);
    static QRect splashFrame(const QRect &available);
    static QRect mainWindowFrame(const QRect &available);

    /// The first visible window titled exactly "Kestrival", in the given order.
    static QWindow *findMainWindow(const QList<QWindow *> &windows);

    /// Moves the main window's frame onto `frame`; nothing without a qualifying window or screen.
    static bool centerSplashWindow();
    static bool placeMainWindow();
    static void setFrameGeometry(QWindow *window, const QRect &frame);
};

} // namespace kestrival
