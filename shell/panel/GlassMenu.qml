pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Kestrival

// A pull-down menu drawn in the glass palette: the arrows move, Return chooses, Escape closes.
Menu {
    id: menu
    required property GlassPalette theme
    padding: 5
    /// The width the menu takes when the window has room (the items' own widths do not reach the
    /// menu's width in this style, so it is given).
    property real idealWidth: 200
    // Never wider than the window.
    width: Math.min(Math.max(implicitWidth, idealWidth), 520, parent && parent.Window.window ? parent.Window.width - 2 * margins : 520)
    margins: 8

    background: Rectangle {
        radius: 10
        antialiasing: true
        color: menu.theme.isDark ? Qt.rgba(0.13, 0.15, 0.2, 0.98) : Qt.rgba(0.98, 0.98, 0.99, 0.98)
        border.color: menu.theme.cardBorder
        border.width: 1
    }
    // The style's own list, with its scroll mark left out of what screen readers read (it names
    // nothing and marks no choice).
    contentItem: ListView {
        implicitHeight: contentHeight
        model: menu.contentModel
        interactive: Window.window ? contentHeight + menu.topPadding + menu.bottomPadding > Window.window.height : false
        clip: true
        currentIndex: menu.currentIndex
        ScrollIndicator.vertical: ScrollIndicator { Accessible.ignored: true }
    }
    /// The control the keyboard goes back to when the menu closes (the one that opened it from the keyboard).
    property Item returnFocusTo: null
    onClosed: {
        if (returnFocusTo)
            returnFocusTo.forceActiveFocus(Qt.TabFocusReason)
        returnFocusTo = null
    }
    onOpened: {
        // The first item takes the keyboard at once, so the arrows and Return work.
        currentIndex = 0
    }
}
