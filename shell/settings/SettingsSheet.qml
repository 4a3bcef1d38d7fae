pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrival

// The settings sheet over the main window: slides down from its top edge, modal, 440 wide, as
// high as its content allows within the window. Escape and its Done button close it.
Popup {
    id: sheet
    objectName: "settingsSheet"
    required property SettingsModel model
    required property GlassPalette theme
    property bool reduceMotion: false

    parent: Overlay.overlay
    x: Math.round((parent.width - width) / 2)
    y: 0
    width: 440
    height: Math.min(content.implicitHeight, parent.height - 24)
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape

    // Every showing is a new sheet: no error text, the login toggle as the system has it.
    // The control that had the keyboard (the one that opened the sheet) gets it back on closing.
    property Item returnFocusTo: null
    // Qt Quick wraps the content in an item of its own that screen readers meet first: that item
    // is the dialog, named by the sheet's title, and the content is only what it holds.
    Component.onCompleted: {
        const frame = contentItem.parent
        frame.Accessible.role = Accessible.Dialog
        frame.Accessible.name = "Settings"
    }
    onAboutToShow: {
        returnFocusTo = parent ? parent.Window.activeFocusItem : null
        model.presented()
    }
    // The keyboard starts on the sheet's first control, however the sheet was opened.
    onOpened: {
        const first = contentItem.nextItemInFocusChain(true)
        if (first)
            first.forceActiveFocus(Qt.TabFocusReason)
    }
    onClosed: {
        const back = returnFocusTo
        returnFocusTo = null
        if (back)
            back.forceActiveFocus(Qt.TabFocusReason)
    }

    enter: Transition {
        enabled: !sheet.reduceMotion
        NumberAnimation { property: "y"; from: -sheet.height; to: 0; duration: 250; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        enabled: !sheet.reduceMotion
        NumberAnimation { property: "y"; from: 0; to: -sheet.height; duration: 200; easing.type: Easing.InCubic }
    }

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.25) }

    background: Item {
        SoftShadow {
            anchors.fill: parent
            anchors.margins: -margin
            margin: 24
            cornerRadius: 10
            blurRadius: 12
            offsetY: 4
            shadowOpacity: sheet.theme.isDark ? 0.45 : 0.22
        }
    }

    // The whole content is ours and its ids are reached from outside it, so the style's own content is never wanted.
    contentItem: FocusScope { // qmllint disable deferred-property-id
        focus: true
        SettingsView {
            id: content
            anchors.fill: parent
            model: sheet.model
            theme: sheet.theme
            reduceMotion: sheet.reduceMotion
            onDoneClicked: sheet.close()
        }
        Rectangle {
            // The sheet's edge against the window behind it.
            anchors.fill: parent
            color: "transparent"
            border.color: sheet.theme.cardBorder
            border.width: 1
            Accessible.ignored: true
        }
    }
}
