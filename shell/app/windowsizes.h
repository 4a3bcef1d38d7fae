/*
 * Exposes WindowPlacement's four size constants to QML as a read-only singleton, so the views and
 * the placement code size the window from one set of numbers.
 */
#pragma once

#include "shell/app/windowplacement.h"

#include <QObject>
#include <QtQml/qqml.h>

namespace kestrival {

/// @brief The main window's sizes as `WindowPlacement` places them, for the views.
class WindowSizes : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int splashWidth READ splashWidth CONSTANT)
    Q_PROPERTY(int splashHeight READ splashHeight CONSTANT)
    Q_PROPERTY(int panelWidth READ panelWidth CONSTANT)
    Q_PROPERTY(int panelMinimumHeight READ panelMinimumHeight CONSTANT)

public:
    using QObject::QObject;
    // Each getter reads the WindowPlacement constant, so a view sees panelWidth 770 exactly as
    // placeMainWindow uses it; CONSTANT properties never notify.
    static int splashWidth() { return WindowPlacement::splashWidth; }
    static int splashHeight() { return WindowPlacement::splashHeight; }
    static int panelWidth() { return WindowPlacement::panelWidth; }
    static int panelMinimumHeight() { return WindowPlacement::panelMinimumHeight; }
};

} // namespace kestrival
