#pragma once

#include "platform/preferences.h"

#include <QtQml/qqml.h>

namespace kestrival {

// Types of the Core-only libraries that the views read; registered here so their own
// libraries need no QML.
struct PreferencesForeign
{
    Q_GADGET
    QML_FOREIGN(kestrival::Preferences)
    QML_NAMED_ELEMENT(Preferences)
    QML_UNCREATABLE("made by the application")
};

} // namespace kestrival
