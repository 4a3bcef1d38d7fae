pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrival

// The devices card's content: the header with the count and Refresh, then the collapsed preview
// (running devices first) or the expanded list in its two groups.
ColumnLayout {
    id: section
    required property DevicesSectionModel model
    required property GlassPalette theme
    property bool reduceMotion: false
    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        GlassButton {
            id: expandButton
            objectName: "expandDevicesButton"
            reduceMotion: section.reduceMotion
            // Named by what it shows ("Devices 7"); whether it is open is a state, not a word.
            text: "Devices " + section.model.count
            readonly property bool accessibleExpandable: true
            readonly property bool accessibleExpanded: section.model.expanded
            onClicked: section.model.toggleExpanded()
            ToolTip.visible: hovered
            ToolTip.text: section.model.expandTitle
            ToolTip.delay: 600
            // The whole content is ours and its ids are reached from outside it, so the style's own content is never wanted.
            contentItem: Row { // qmllint disable deferred-property-id
                spacing: 5
                SymbolIcon {
                    objectName: "devicesChevron"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 10
                    height: 10
                    name: "chevron.right"
                    color: section.theme.textSecondary
                    rotation: section.model.expanded ? 90 : 0
                    Behavior on rotation {
                        enabled: !section.reduceMotion
                        NumberAnimation { duration: Motion.devicesExpand; easing.type: Easing.OutQuad }
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Devices"
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: section.theme.textPrimary
                }
                Rectangle {
                    objectName: "deviceCountBadge"
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: countText.implicitWidth + 12
                    implicitHeight: countText.implicitHeight + 4
                    radius: height / 2
                    color: section.theme.cardFill
                    Text {
                        id: countText
                        objectName: "deviceCount"
                        anchors.centerIn: parent
                        text: section.model.count
                        font.pixelSize: 10
                        font.weight: Font.DemiBold
                        color: section.theme.textSecondary
                    }
                }
            }
        }
        Item { Layout.fillWidth: true }
        GlassButton {
            objectName: "refreshDevicesButton"
            reduceMotion: section.reduceMotion
            text: "Refresh"
            onClicked: section.model.refresh()
            ToolTip.visible: hovered
            ToolTip.text: "Refresh devices"
            ToolTip.delay: 600
            contentItem: Row {
                spacing: 4
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 11
                    height: 11
                    name: "arrow.clockwise"
                    color: section.theme.textSecondary
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Refresh"
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    color: section.theme.textSecondary
                }
            }
        }
    }

    Text {
        objectName: "noDevicesText"
        visible: section.model.count === 0
        Layout.fillWidth: true
        text: "No devices found \u2014 plug in a simulator or run Refresh."
        wrapMode: Text.WordWrap
        font.pixelSize: 11
        color: section.theme.textSecondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    // The collapsed preview and the expanded list are one column of rows: the preview is the head
    // of the two groups, so a row in both is one item that stays what it is. Expanding, the group
    // headers open their room (the shared rows slide with it) and the further rows, all below the
    // shared ones, fade in; collapsing, the headers close and "+N more devices" fades in. The
    // place's height follows. Only the rows shown are made.
    Item {
        id: partsPlace
        objectName: "devicePartsPlace"
        visible: section.model.count > 0
        Layout.fillWidth: true
        Layout.preferredHeight: deviceList.shownHeight
        Behavior on Layout.preferredHeight {
            enabled: !section.reduceMotion
            NumberAnimation { duration: Motion.devicesExpand; easing.type: Easing.OutQuad }
        }
        clip: true

        // Expanded, at most 148 high; more rows scroll, and a bar shows that there are more.
        Flickable {
            id: deviceList
            objectName: "deviceList"
            readonly property real shownHeight: section.model.expanded ? Math.min(rows.height, 148) : rows.height
            width: parent.width
            height: shownHeight
            contentWidth: width
            contentHeight: rows.height
            interactive: section.model.expanded
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                objectName: "deviceScrollBar"
                policy: deviceList.contentHeight > deviceList.height + 0.5 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }
            // Collapsed, the list shows its head.
            Connections {
                target: section.model
                function onExpandedChanged() {
                    if (!section.model.expanded)
                        deviceList.contentY = 0
                }
            }

            Column {
                id: rows
                objectName: "deviceRows"
                // Room for the scroll bar at the right when it shows.
                width: deviceList.width - (deviceList.ScrollBar.vertical.visible ? deviceList.ScrollBar.vertical.width + 2 : 0)
                spacing: 6

                DeviceGroupHeader {
                    objectName: "activeGroupHeader"
                    width: rows.width
                    reduceMotion: section.reduceMotion
                    spacing: rows.spacing
                    shown: section.model.expanded && section.model.active.count > 0
                    title: "Active"
                    theme: section.theme
                }
                Repeater {
                    model: section.model.active
                    DeviceRow {
                        width: rows.width
                        devices: section.model
                        theme: section.theme
                        reduceMotion: section.reduceMotion
                        outOfView: y + height <= deviceList.contentY || y >= deviceList.contentY + deviceList.height
                        onActiveFocusChanged: if (activeFocus) deviceList.showRow(this)
                    }
                }
                DeviceGroupHeader {
                    objectName: "bootableGroupHeader"
                    width: rows.width
                    reduceMotion: section.reduceMotion
                    spacing: rows.spacing
                    shown: section.model.expanded && section.model.bootable.count > 0
                    title: "Bootable"
                    theme: section.theme
                }
                Repeater {
                    model: section.model.bootable
                    DeviceRow {
                        width: rows.width
                        devices: section.model
                        theme: section.theme
                        reduceMotion: section.reduceMotion
                        outOfView: y + height <= deviceList.contentY || y >= deviceList.contentY + deviceList.height
                        onActiveFocusChanged: if (activeFocus) deviceList.showRow(this)
                    }
                }
                Text {
                    id: moreText
                    objectName: "moreDevicesText"
                    property real appearing: 1
                    opacity: appearing
                    visible: !section.model.expanded && text !== ""
                    onVisibleChanged: if (visible && !section.reduceMotion) moreFade.restart()
                    FadeIn { id: moreFade; target: moreText }
                    leftPadding: 4
                    text: section.model.moreText
                    font.pixelSize: 11
                    color: section.theme.textSecondary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            // A row reached with Tab scrolls into view.
            function showRow(row) {
                const top = row.y
                if (top < contentY)
                    contentY = top
                else if (top + row.height > contentY + height)
                    contentY = top + row.height - height
            }
        }
    }
}
