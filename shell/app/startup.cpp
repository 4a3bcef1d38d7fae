/*
 * Sets up each view process once and points engines at the module's resources; prepareViews has to
 * run before any view is loaded.
 */
#include "shell/app/startup.h"

#include "shell/theme/accessiblestates.h"

#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>

void qml_register_types_Kestrival();

namespace kestrival {

void prepareViews()
{
    // A function-local static is initialised only once per process, even across threads, so
    // repeated calls leave the style, backend and type registration alone.
    static const bool done = [] {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        qml_register_types_Kestrival();
        installAccessibleStates();
        return true;
    }();
    Q_UNUSED(done);
}

void addModuleImportPath(QQmlEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

} // namespace kestrival
