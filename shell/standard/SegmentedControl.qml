import QtQuick

// The desktop's segmented control: one segment per entry of `values`, the one equal to `current`
// marked. Choosing a segment only reports it; the owner decides what `current` becomes.
Rectangle {
    id: control
    required property StandardColors colors
    /// The segments' values, in order, and their titles.
    property var values: []
    property var titles: []
    property string current
    signal activated(string value)

    implicitWidth: row.implicitWidth + 4
    implicitHeight: 24
    radius: 6
    color: colors.segmentTrack
    Accessible.role: Accessible.PageTabList

    Row {
        id: row
        anchors.centerIn: parent

        Repeater {
            model: control.values
            delegate: Rectangle {
                id: segment
                required property string modelData
                required property int index
                readonly property string text: control.titles[index] ?? modelData
                readonly property bool checked: control.current === modelData
                objectName: "tab_" + modelData
                width: label.implicitWidth + 28
                height: 20
                radius: 5
                color: checked ? control.colors.segmentSelected : "transparent"
                border.width: checked ? 1 : 0
                border.color: control.colors.separator

                Accessible.role: Accessible.PageTab
                Accessible.name: text
                Accessible.checkable: true
                Accessible.checked: checked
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
            }
        }
    }
}
