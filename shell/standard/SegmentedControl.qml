pragma ComponentBehavior: Bound
import QtQuick
import Kestrival

// The desktop's segmented control: one segment per entry of `values`, the one equal to `current`
// marked. Choosing a segment only reports it; the owner decides what `current` becomes.
// Each segment is reached with Tab; the arrows move between segments, Space or Return chooses.
Rectangle {
    id: control
    required property StandardColors colors
    /// The segments' values, in order, and their titles.
    property var values: []
    property var titles: []
    property var current
    signal activated(var value)

    implicitWidth: row.implicitWidth + 4
    implicitHeight: 24
    radius: 6
    color: colors.segmentTrack
    Accessible.role: Accessible.PageTabList

    Row {
        id: row
        anchors.centerIn: parent

        Repeater {
            id: segments
            model: control.values
            delegate: Rectangle {
                id: segment
                required property var modelData
                required property int index
                readonly property string text: control.titles[index] ?? modelData
                readonly property bool checked: control.current === modelData
                objectName: "tab_" + text
                width: label.implicitWidth + 28
                height: 20
                radius: 5
                // The focused segment's ring is drawn over its neighbours.
                z: activeFocus ? 1 : 0
                color: checked ? control.colors.segmentSelected : "transparent"
                border.width: checked ? 1 : 0
                border.color: control.colors.separator

                activeFocusOnTab: true
                Keys.onSpacePressed: control.activated(modelData)
                Keys.onReturnPressed: control.activated(modelData)
                Keys.onEnterPressed: control.activated(modelData)
                Keys.onLeftPressed: control.focusSegment(index - 1)
                Keys.onRightPressed: control.focusSegment(index + 1)

                Accessible.role: Accessible.PageTab
                Accessible.name: text
                Accessible.checkable: true
                Accessible.checked: checked
                Accessible.focusable: true
                Accessible.onPressAction: control.activated(modelData)

                Text {
                    id: label
                    anchors.centerIn: parent
                    text: segment.text
                    font.pixelSize: 13
                    color: control.colors.label
                    Accessible.ignored: true
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: control.activated(segment.modelData)
                }
                FocusRing {
                    objectName: "focusRing"
                    shown: segment.activeFocus
                    radius: segment.radius + 3
                    border.color: control.colors.focusRing
                }
            }
        }
    }

    function focusSegment(index) {
        const segment = segments.itemAt(index)
        if (segment)
            segment.forceActiveFocus(Qt.TabFocusReason)
    }
}
