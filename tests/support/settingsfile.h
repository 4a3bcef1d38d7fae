#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace kestrival::test {

/// A user-defaults file in a throwaway folder, for a test class whose functions each start from
/// default settings: `clear()` it in the class's `init()`.
class SettingsFile
{
public:
    QString path() const { return m_dir.filePath(QStringLiteral("prefs.ini")); }
    void clear() const { QFile::remove(path()); }

private:
    QTemporaryDir m_dir;
};

} // namespace kestrival::test
