/*
 * Fills home and the application-data folder from Qt's view of the environment; every other field
 * keeps its default from the header.
 */
#include "engine/core/enginepaths.h"

#include <QDir>
#include <QStandardPaths>

namespace kestrival {

EnginePaths EnginePaths::fromEnvironment()
{
    EnginePaths paths;
    paths.home = QDir::homePath();
    paths.appDataDir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Kestrival");
    return paths;
}

} // namespace kestrival
