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

    // The collapsed preview and the expanded list share one place whose height moves from the one
    // to the other while the old part fades out and the new one fades in.
    Item {
        id: partsPlace
        objectName: "devicePartsPlace"
        visible: section.model.count > 0
        Layout.fillWidth: true
        Layout.preferredHeight: section.model.expanded ? expandedList.shownHeight : preview.implicitHeight
        Behavior on Layout.preferredHeight {
            enabled: !section.reduceMotion
            NumberAnimation { duration: Motion.devicesExpand; easing.type: Easing.OutQuad }
        }
        clip: true

        // Collapsed: the first three devices, running ones first, then how many more there are.
        ColumnLayout {
            id: preview
            objectName: "devicePreview"
            width: parent.width
            visible: opacity > 0
            spacing: 6
            opacity: section.model.expanded ? 0 : 1
            Behavior on opacity {
                enabled: !section.reduceMotion
                NumberAnimation { duration: Motion.devicesExpand; easing.type: Easing.OutQuad }
            }
            Repeater {
                model: section.model.preview
                DeviceRow {
                    Layout.fillWidth: true
                    devices: section.model
                    theme: section.theme
                    reduceMotion: section.reduceMotion
                }
            }
            Text {
                objectName: "moreDevicesText"
                visible: text !== ""
                Layout.leftMargin: 4
                text: section.model.moreText
                font.pixelSize: 11
                color: section.theme.textSecondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        // Expanded: every device in two groups, at most 148 high; more rows scroll, and a bar shows
        // that there are more.
        Flickable {
            id: expandedList
            objectName: "expandedDeviceList"
            readonly property real shownHeight: Math.min(groups.implicitHeight, 148)
            width: parent.width
            height: shownHeight
            visible: opacity > 0
            contentWidth: width
            contentHeight: groups.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            opacity: section.model.expanded ? 1 : 0
            Behavior on opacity {
                enabled: !section.reduceMotion
                NumberAnimation { duration: Motion.devicesExpand; easing.type: Easing.OutQuad }
            }
            ScrollBar.vertical: ScrollBar {
                objectName: "expandedDeviceScrollBar"
                policy: expandedList.contentHeight > expandedList.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }

            ColumnLayout {
                id: groups
                // Room for the scroll bar at the right when it shows.
                width: expandedList.width - (expandedList.ScrollBar.vertical.visible ? expandedList.ScrollBar.vertical.width + 2 : 0)
                spacing: 6

                DeviceGroupHeader {
                    objectName: "activeGroupHeader"
                    visible: section.model.active.count > 0
                    title: "Active"
                    theme: section.theme
                }
                Repeater {
                    model: section.model.active
                    DeviceRow {
                        Layout.fillWidth: true
                        devices: section.model
                        theme: section.theme
                        reduceMotion: section.reduceMotion
                        outOfView: y + height <= expandedList.contentY || y >= expandedList.contentY + expandedList.height
                        onActiveFocusChanged: if (activeFocus) expandedList.showRow(this)
                    }
                }
                DeviceGroupHeader {
                    objectName: "bootableGroupHeader"
                    visible: section.model.bootable.count > 0
                    title: "Bootable"
                    theme: section.theme
                }
                Repeater {
                    model: section.model.bootable
                    DeviceRow {
                        Layout.fillWidth: true
                        devices: section.model
                        theme: section.theme
                        reduceMotion: section.reduceMotion
                        outOfView: y + height <= expandedList.contentY || y >= expandedList.contentY + expandedList.height
                        onActiveFocusChanged: if (activeFocus) expandedList.showRow(this)
                    }
                }
            }

            // A row reached with Tab scrolls into view.
            function showRow(row) {
                const top = row.mapToItem(groups, 0, 0).y
                if (top < contentY)
                    contentY = top
                else if (top + row.height > contentY + height)
                    contentY = top + row.height - height
            }
        }
    }
}
