pragma ComponentBehavior: Bound
import QtQuick
import Kestrival

// The desktop's segmented control: one segment per row of `model` (roles `value`, `title` and
// `chosen`), the chosen one marked. Choosing a segment only reports its value; the owner decides
// which row is chosen. Each segment is reached with Tab; the arrows move between segments, Space
// or Return chooses. The rows stay while the choice changes, and so do the segments.
Rectangle {
    id: control
    required property StandardColors colors
    required property QtObject model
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
            model: control.model
            delegate: Rectangle {
                id: segment
                required property var value
                required property string title
                required property bool chosen
                required property int index
                readonly property string text: title
                readonly property bool checked: chosen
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
                Keys.onSpacePressed: control.activated(segment.value)
                Keys.onReturnPressed: control.activated(segment.value)
                Keys.onEnterPressed: control.activated(segment.value)
                Keys.onLeftPressed: control.focusSegment(segment.index - 1)
                Keys.onRightPressed: control.focusSegment(segment.index + 1)

                Accessible.role: Accessible.PageTab
                Accessible.name: text
                Accessible.checkable: true
                Accessible.checked: checked
                Accessible.focusable: true
                Accessible.onPressAction: control.activated(segment.value)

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
                    onClicked: control.activated(segment.value)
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
