pragma ComponentBehavior: Bound
import QtQuick
import Kestrival

// The glass window background; takes no pointer events.
GlassBackdrop {
    objectName: "glassBackground"
    enabled: false
}
