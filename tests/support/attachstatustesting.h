#pragma once

// Lets Qt Test tables carry attach statuses and print them by their label when a comparison fails.

#include "engine/state/attachstatus.h"

#include <QMetaType>
#include <QTest>

namespace kestrival {
inline char *toString(const AttachStatus &s) { return qstrdup(s.label().toUtf8().constData()); }
} // namespace kestrival

Q_DECLARE_METATYPE(kestrival::AttachStatus)
