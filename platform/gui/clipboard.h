#pragma once

#include <QString>

namespace kestrival {

/// @brief The desktop's general clipboard.
class Clipboard
{
public:
    virtual ~Clipboard() = default;
    /// Empties the clipboard, then puts `text` on it as plain text, the only thing it then holds.
    virtual void setText(const QString &text) = 0;
};

} // namespace kestrival
