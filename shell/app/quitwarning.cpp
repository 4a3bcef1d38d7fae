#include "shell/app/quitwarning.h"

#include "engine/hotkeys/hotkeybindings.h"
#include "shell/app/quitguard.h"
#include "shell/app/windowplacement.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>

namespace kestrival {

QuitWarning::QuitWarning(QQmlEngine &engine, QObject *parent) : QObject(parent), m_engine(engine) {}

QuitWarning::~QuitWarning() = default;

QRegion QuitWarning::roundedShape(const QSize &size, int radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

QString QuitWarning::text()
{
    const std::string_view keys = quitKeyBinding.shortcut;
    return QStringLiteral("Hold %1 to quit").arg(QString::fromLatin1(keys.data(), qsizetype(keys.size())));
}

QRect QuitWarning::frameOver(const QRect &reference)
{
    return WindowPlacement::centredFrame(reference, QSize(width, height));
}

void QuitWarning::show()
{
    if (!m_window) {
        QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/qt/qml/Kestrival/QuitWarning.qml")));
        QObject *made = component.createWithInitialProperties({{QStringLiteral("text"), text()}});
        m_window.reset(qobject_cast<QQuickWindow *>(made));
        if (!m_window) {
            delete made;
            qCWarning(lcQuitGuard) << "quit warning:" << component.errorString();
            return;
        }
        QQmlEngine::setObjectOwnership(m_window.get(), QQmlEngine::CppOwnership);
        // Without a compositor the transparent corners would show black: the window itself is
        // cut to the rounded shape.
        m_window->setMask(roundedShape(QSize(width, height), m_window->property("cornerRadius").toInt()));
    }
    // The main window's frame, or the whole screen (not only its free area); with neither, the
    // panel stays where it was.
    if (QWindow *main = WindowPlacement::findMainWindow(QGuiApplication::topLevelWindows()))
        m_window->setPosition(frameOver(main->frameGeometry()).topLeft());
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        m_window->setPosition(frameOver(screen->geometry()).topLeft());
    // Shown anew, a window is mapped on top of its layer.
    m_window->show();
}

void QuitWarning::hide()
{
    if (m_window)
        m_window->hide();
}

} // namespace kestrival
