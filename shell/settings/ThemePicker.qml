pragma ComponentBehavior: Bound
import QtQuick
import Kestrival

// The theme picker: one segment per appearance mode with its symbol and title. The segment whose
// raw text equals the stored text is marked; none is when the stored text is none of them.
// Choosing a segment only reports its mode. The picker is one Tab stop; the arrows choose.
Rectangle {
    id: picker
    required property GlassPalette theme
    required property AppearanceChoicesModel segments
    signal chosen(int mode)

    implicitWidth: row.implicitWidth + 4
    implicitHeight: 30
    radius: 8
    antialiasing: true
    color: theme.isDark ? Qt.rgba(0, 0, 0, 0.18) : Qt.rgba(100 / 255, 116 / 255, 139 / 255, 0.12)
    border.color: theme.cardBorder
    border.width: 1
    // The picker's label is not drawn; assistive technology still reads it.
    Accessible.role: Accessible.Grouping
    Accessible.name: "Theme"

    Row {
        id: row
        anchors.fill: parent
        anchors.margins: 2

        // The rows stay while the choice changes, and so do the segments (with the keyboard focus
        // on one of them).
        Repeater {
            id: segmentRepeater
            model: picker.segments
            delegate: Rectangle {
                id: segment
                required property string raw
                required property int mode
                required property string title
                required property string symbol
                required property bool chosen
                required property int index
                readonly property bool selected: chosen
                objectName: "themeSegment_" + raw
                width: (row.width) / Math.max(1, segmentRepeater.count)
                height: row.height
                radius: 6
                antialiasing: true
                color: selected ? (picker.theme.isDark ? Qt.rgba(1, 1, 1, 0.16) : Qt.rgba(1, 1, 1, 0.92)) : "transparent"
                border.width: selected ? 1 : 0
                border.color: picker.theme.cardBorder
                // One Tab stop for the picker, as for a group of radio buttons: the chosen segment,
                // or the first while none is chosen.
                activeFocusOnTab: selected || (index === 0 && picker.segments.chosenRow < 0)
                implicitWidth: content.implicitWidth + 24

                Accessible.role: Accessible.RadioButton
                Accessible.name: segment.title
                Accessible.checkable: true
                Accessible.checked: selected
                Accessible.onPressAction: picker.chosen(segment.mode)
                Keys.onSpacePressed: picker.chosen(segment.mode)
                Keys.onReturnPressed: picker.chosen(segment.mode)
                Keys.onEnterPressed: picker.chosen(segment.mode)
                // The arrows move to the next segment and choose it, as in a group of radio buttons.
                Keys.onLeftPressed: picker.chooseSegment(index - 1)
                Keys.onRightPressed: picker.chooseSegment(index + 1)
                Keys.onUpPressed: picker.chooseSegment(index - 1)
                Keys.onDownPressed: picker.chooseSegment(index + 1)

                Row {
                    id: content
                    anchors.centerIn: parent
                    spacing: 6
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 13
                        height: 13
                        name: segment.symbol
                        color: segment.selected ? picker.theme.textPrimary : picker.theme.textSecondary
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: segment.title
                        font.pixelSize: 13
                        font.weight: segment.selected ? Font.DemiBold : Font.Normal
                        color: segment.selected ? picker.theme.textPrimary : picker.theme.textSecondary
                        Accessible.ignored: true
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: picker.chosen(segment.mode)
                }
                GlassHover {
                    tint: picker.theme.hoverTint
                    radius: segment.radius
                }
                FocusRing { shown: segment.activeFocus; inset: -2 }
            }
        }
    }

    function chooseSegment(index) {
        const segment = segmentRepeater.itemAt(index)
        if (!segment)
            return
        segment.forceActiveFocus(Qt.TabFocusReason)
        picker.chosen(picker.segments.data(picker.segments.index(index, 0), AppearanceChoicesModel.ModeRole))
    }
}
