#pragma once

#include "platform/gui/quickfolderchooser.h"
#include "platform/preferences.h"

#include <QtQml/qqml.h>

namespace kestrival {

// Types of the libraries below the views that the views read; registered here so their own
// libraries need no QML.
struct PreferencesForeign
{
    Q_GADGET
    QML_FOREIGN(kestrival::Preferences)
    QML_NAMED_ELEMENT(Preferences)
    QML_UNCREATABLE("made by the application")
};

struct QuickFolderChooserForeign
{
    Q_GADGET
    QML_FOREIGN(kestrival::QuickFolderChooser)
    QML_NAMED_ELEMENT(QuickFolderChooser)
    QML_UNCREATABLE("made by the application")
};

} // namespace kestrival
