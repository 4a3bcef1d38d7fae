// The reference for bench_idlememory: the smallest Qt Quick Controls program with one window (one
// text, one button), in the style and on the renderer Kestrival uses:
//   bench_barewindow [WIDTHxHEIGHT, default 770x900]
// The harness passes the size it read from Kestrival's own window on the same screen, so both draw
// as many pixels. Runs until it is terminated.

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSize>
#include <QStringList>
#include <QSGRendererInterface>

int main(int argc, char *argv[])
{
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication application(argc, argv);
    QSize size(770, 900);
    if (argc > 1) {
        const QStringList parts = QString::fromLocal8Bit(argv[1]).split(QLatin1Char('x'));
        if (parts.size() == 2 && parts[0].toInt() > 0 && parts[1].toInt() > 0)
            size = QSize(parts[0].toInt(), parts[1].toInt());
    }
    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("width"), size.width()}, {QStringLiteral("height"), size.height()}});
    engine.loadData(R"(
import QtQuick
import QtQuick.Controls

ApplicationWindow {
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
