#pragma once

// Loading the real QML views in tests: one engine with the module's import path, views made
// from their module file with their required properties, items found by objectName.

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include "engine/core/enginepaths.h"
#include "engine/core/virtualscheduler.h"
#include "platform/preferences.h"
#include "platform/gui/systemappearance.h"
#include "shell/app/kestrivalapp.h"
#include "shell/hud/hudcontroller.h"
#include "shell/theme/accessiblestates.h"

#include <memory>

void qml_register_types_Kestrival();

namespace kestrival::test {

/// Paths of a throwaway user: the home folder is `dir`, the application data below it.
inline EnginePaths pathsIn(const QTemporaryDir &dir)
{
    EnginePaths p;
    p.home = dir.path();
    p.appDataDir = dir.filePath(QStringLiteral("data"));
    return p;
}

inline std::unique_ptr<QQmlEngine> makeEngine()
{
    static const bool registered = [] {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        qml_register_types_Kestrival();
        installAccessibleStates();
        return true;
    }();
    Q_UNUSED(registered);
    auto engine = std::make_unique<QQmlEngine>();
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    return engine;
}

/// Creates the module's `file` (e.g. "Main.qml") with its initial properties; fails the test
/// (returns null) with the component's errors when it does not load.
inline std::unique_ptr<QObject> createView(QQmlEngine &engine, const QString &file, const QVariantMap &properties = {})
{
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Kestrival/") + file));
    std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
    if (!object)
        qWarning().noquote() << component.errorString();
    return object;
}

/// The floating panel's window for `hud`, as the control panel's view makes it.
inline std::unique_ptr<QObject> createHUDPanel(QQmlEngine &engine, HUDController &hud)
{
    return createView(engine, QStringLiteral("FloatingHUDPanel.qml"),
                      {{QStringLiteral("controller"), QVariant::fromValue(&hud)},
                       {QStringLiteral("hud"), QVariant::fromValue(hud.model())}});
}

/// Puts an item view into a window of the given size so that it lays out and can be shown.
inline std::unique_ptr<QQuickWindow> hostInWindow(QQuickItem *item, int width, int height)
{
    auto window = std::make_unique<QQuickWindow>();
    window->resize(width, height);
    item->setParentItem(window->contentItem());
    item->setSize(QSizeF(width, height));
    return window;
}

/// Looks through the object tree and the visual tree (items made by a Repeater, a ListView or a
/// Popup have a visual parent only).
template<typename T = QQuickItem>
T *findByName(QObject *root, const QString &name)
{
    if (root->objectName() == name) {
        if (T *found = qobject_cast<T *>(root))
            return found;
    }
    if (auto *window = qobject_cast<QQuickWindow *>(root)) {
        if (T *found = findByName<T>(window->contentItem(), name))
            return found;
    }
    if (auto *item = qobject_cast<QQuickItem *>(root)) {
        for (QQuickItem *child : item->childItems()) {
            if (T *found = findByName<T>(child, name))
                return found;
        }
    }
    for (QObject *child : root->children()) {
        if (T *found = findByName<T>(child, name))
            return found;
    }
    return nullptr;
}

/// The middle of an item, in its window's coordinates (where a click on it lands).
inline QPoint centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

/// What assistive technology reads for an item: its name, and its state (checkable, checked, ...).
inline QString accessibleName(QQuickItem *item)
{
    QAccessible::setActive(true);
    QAccessibleInterface *iface = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return iface ? iface->text(QAccessible::Name) : QString();
}

inline QAccessible::State accessibleState(QQuickItem *item)
{
    QAccessible::setActive(true);
    QAccessibleInterface *iface = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return iface ? iface->state() : QAccessible::State();
}

/// One element of the accessibility tree as assistive technology reads it.
struct AccessibleNode
{
    QAccessible::Role role;
    QString name;
    QAccessible::State state;
    QAccessibleInterface *iface;
};

/// Turns accessibility on, as a screen reader does, without a platform bridge behind it; call
/// before the views are made (controls set their roles only while it is on).
inline void enableAccessibility()
{
    QAccessible::installUpdateHandler([](QAccessibleEvent *) {});
    QAccessible::setActive(true);
}

/// Every element under `root` (the window's or an item's interface), depth first.
inline QList<AccessibleNode> accessibleTree(QAccessibleInterface *root)
{
    QList<AccessibleNode> nodes;
    if (!root)
        return nodes;
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface *child = root->child(i);
        if (!child || !child->isValid())
            continue;
        nodes.append({child->role(), child->text(QAccessible::Name), child->state(), child});
        nodes.append(accessibleTree(child));
    }
    return nodes;
}

inline QList<AccessibleNode> accessibleTree(QObject *object)
{
    return accessibleTree(QAccessible::queryAccessibleInterface(object));
}

} // namespace kestrival::test
