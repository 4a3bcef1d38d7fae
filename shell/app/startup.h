#pragma once

class QQmlEngine;

namespace kestrival {

/// @brief What every process that shows Kestrival's views sets up before loading them: the
/// controls style, the scene graph backend and the QML module's types.
///
/// The views are flat 2D drawing with painted blobs and shadows, so Qt Quick's software
/// renderer draws them as well as a GPU would, while a GL driver stack (Mesa's llvmpipe on a
/// machine without a GPU) would more than double the resident memory and slow the first frame.
/// QT_QUICK_BACKEND in the environment still picks another backend.
void prepareViews();

/// Points `engine` at the module's resources.
void addModuleImportPath(QQmlEngine &engine);

} // namespace kestrival
