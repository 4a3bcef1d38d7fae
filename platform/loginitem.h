#pragma once

#include <QString>

#include <optional>

namespace kestrival {

/// @brief Starting Kestrival when the user logs in.
class LoginItem
{
public:
    virtual ~LoginItem() = default;
    /// Whether Kestrival is registered to start at login now (read afresh on every call).
    virtual bool isEnabled() const = 0;
    /// Registers (`on`) or unregisters it; none on success, else why it failed, for the user.
    virtual std::optional<QString> setEnabled(bool on) = 0;
};

} // namespace kestrival
