#pragma once

#include <QByteArray>
#include <QString>

#include <cstring>

namespace kestrival {

/// @brief Splits a byte stream into lines: a line feed ends a line, one carriage return before it is
/// dropped, invalid UTF-8 becomes U+FFFD. Works on bytes, so a line feed never falls inside a
/// multi-byte character. Not thread-safe: one reader feeds it.
class LineBuffer
{
public:
    /// Appends bytes and calls `deliver(const QString &)` for every line they complete, in order.
    template<typename Deliver>
    void append(const char *data, qsizetype size, Deliver &&deliver)
    {
        const char *p = data;
        const char *const end = data + size;
        if (!m_pending.isEmpty()) {
            const auto *lf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
            if (!lf) {
                m_pending.append(p, end - p);
                return;
            }
            m_pending.append(p, lf - p);
            deliver(decodeLine(m_pending.constData(), m_pending.size()));
            m_pending.resize(0); // keeps the capacity for the next partial line
            p = lf + 1;
        }
        // Lines wholly inside this chunk are decoded in place, without a copy into the buffer.
        while (p < end) {
            const auto *lf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
            if (!lf) {
                m_pending.append(p, end - p);
                return;
            }
            deliver(decodeLine(p, lf - p));
            p = lf + 1;
        }
    }

    /// End of a stream: the unterminated remainder, if any, as one last line, carriage return and all.
    template<typename Deliver>
    void finish(Deliver &&deliver)
    {
        if (m_pending.isEmpty())
            return;
        const QString rest = QString::fromUtf8(m_pending);
        m_pending.resize(0);
        deliver(rest);
    }

    bool isEmpty() const { return m_pending.isEmpty(); }

private:
    static QString decodeLine(const char *data, qsizetype size)
    {
        QString line = QString::fromUtf8(data, size);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        return line;
    }

    QByteArray m_pending;
};

} // namespace kestrival
