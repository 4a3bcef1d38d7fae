#pragma once

#include <QList>
#include <QMargins>
#include <QRect>

class QWindow;

namespace kestrival {

/// @brief Where the main window goes: the splash centred on the screen, later a 770-wide column
/// over the screen's full usable height. Frames are the window's outer frame, decorations
/// included, as the window manager really draws it: a window manager frames a new window only
/// after it is mapped, so a placement made before that is made again once the frame is known.
class WindowPlacement
{
public:
    static constexpr int splashWidth = 400;
    static constexpr int splashHeight = 300;
    static constexpr int panelWidth = 770;
    static constexpr int panelMinimumHeight = 540;

    /// A frame of `size` centred on `area`. Exact midpoints: an odd-sized area rounds down, never
    /// by QRect::center's off-by-one.
    static QRect centredFrame(const QRect &area, const QSize &size);
    static QRect splashFrame(const QRect &available);
    static QRect mainWindowFrame(const QRect &available);

    /// The first visible window titled exactly "Kestrival", in the given order.
    static QWindow *findMainWindow(const QList<QWindow *> &windows);

    /// Centres the main window's frame (its splash-sized content plus the decorations); nothing
    /// without a qualifying window or screen.
    static bool centerSplashWindow();
    /// Makes the main window's frame the 770-wide column; nothing without a window or screen.
    /// The panel's 770 by 540 minimum is a minimum of that frame: decorations take from the content.
    static bool placeMainWindow();
    /// Moves and sizes `window` so that its frame, with the decorations `margins`, is `frame`.
    static void setFrameGeometry(QWindow *window, const QRect &frame, const QMargins &margins);
};

} // namespace kestrival
