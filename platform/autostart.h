#pragma once

#include "platform/loginitem.h"

#include <QProcessEnvironment>
#include <QString>

namespace kestrival {

/// @brief The login item of this user as a desktop autostart entry, "kestrival.desktop" in the
/// user's autostart folder, that starts the given program. It counts as on while the entry exists
/// and is not hidden ("Hidden=true" is how desktops turn an entry off).
class XdgAutostart : public LoginItem
{
public:
    /// `folder` is the autostart folder (made when the entry is first written); `program` the
    /// executable the entry starts.
    XdgAutostart(QString folder, QString program);

    /// $XDG_CONFIG_HOME/autostart, or ~/.config/autostart when that is unset, empty or relative.
    static QString userFolder(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

    /// The value of the entry's Exec key that runs `program` with no arguments: the path quoted as
    /// one argument, then escaped as a desktop-entry string, with "%" doubled.
    static QString execValue(const QString &program);
    /// The whole entry file for `program`.
    static QByteArray entryText(const QString &program);

    QString entryPath() const;
    bool isEnabled() const override;
    std::optional<QString> setEnabled(bool on) override;

private:
    std::optional<QString> write();
    std::optional<QString> remove();

    QString m_folder;
    QString m_program;
};

} // namespace kestrival
