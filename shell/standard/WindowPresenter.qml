pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Window

// Presents a window or a sheet that is made on its first showing and then kept: one that is never
// shown costs nothing, and later showings are instant and find it as it was left. It is made from
// `component` in the context the component was declared in (a Loader would make it in a context
// of its own, where a bound component may not be made), with `owner` as its parent.
QtObject {
    id: presenter
    required property Component component
    /// What presents it: an item for a sheet, the main window for a window.
    required property QtObject owner
    /// The window or sheet, from its first showing on; null before.
    property QtObject made: null

    /// The window or sheet, made now when it was not yet.
    function ensure(): QtObject {
        if (!presenter.made)
            presenter.made = presenter.component.createObject(presenter.owner)
        return presenter.made
    }

    /// A sheet opens; a window is shown and brought forward with the keyboard.
    function present() {
        const shown = presenter.ensure()
        const sheet = shown as Popup
        if (sheet) {
            sheet.open()
            return
        }
        const window = shown as Window
        if (window) {
            window.show()
            window.raise()
            window.requestActivate()
        }
    }

    /// Closes it when it has been made.
    function dismiss() {
        const sheet = presenter.made as Popup
        if (sheet)
            sheet.close()
        const window = presenter.made as Window
        if (window)
            window.close()
    }
}
