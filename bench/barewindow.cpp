// The reference for bench_idlememory: the smallest Qt Quick Controls program with a window of the
// control panel's size (one text, one button), in the style and on the renderer Kestrival uses.
// Runs until it is terminated.

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>

int main(int argc, char *argv[])
{
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick
import QtQuick.Controls

ApplicationWindow {
    width: 770
    height: 900
    visible: true
    title: "Bare window"

    Column {
        anchors.centerIn: parent
        spacing: 12
        Label { text: "No devices are busy" }
        Button { text: "Refresh" }
    }
}
)");
    if (engine.rootObjects().isEmpty())
        return 1;
    return application.exec();
}
