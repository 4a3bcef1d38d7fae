#pragma once

#include <QByteArray>
#include <QString>

#include <cstring>

namespace kestrival {

/// @brief Splits a byte stream into lines: a line feed ends a line, one carriage return before it is
/// dropped, invalid UTF-8 becomes U+FFFD. Works on bytes, so a line feed never falls inside a
/// multi-byte character and every complete line decodes whole. A line that grows past
/// `maxLineBytes` is cut there (before a character that would not fit whole) and delivered as it
/// is; the rest goes on as the next line. So the buffer never holds more than one such piece, however
/// long a tool writes without a line feed. Not thread-safe: one reader feeds it.
class LineBuffer
{
public:
    static constexpr qsizetype maxLineBytes = 64 * 1024;

    /// Appends bytes and calls `deliver(const QString &)` for every line they complete, in order.
    template<typename Deliver>
    void append(const char *data, qsizetype size, Deliver &&deliver)
    {
        const char *p = data;
        const char *const end = data + size;
        while (p < end) {
            const auto *lf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
            const char *const lineEnd = lf ? lf : end;
            if (m_pending.isEmpty()) {
                // Lines wholly inside this chunk are decoded in place, without a copy into the buffer.
                while (lineEnd - p > maxLineBytes) {
                    const qsizetype piece = pieceLength(p, maxLineBytes);
                    deliver(QString::fromUtf8(p, piece));
                    p += piece;
                }
                if (!lf) {
                    m_pending.append(p, end - p);
                    return;
                }
                deliver(decodeLine(p, lf - p));
                p = lf + 1;
                continue;
            }
            while (m_pending.size() + (lineEnd - p) > maxLineBytes) {
                const qsizetype take = maxLineBytes - m_pending.size();
                m_pending.append(p, take);
                p += take;
                const qsizetype piece = pieceLength(m_pending.constData(), m_pending.size());
                deliver(QString::fromUtf8(m_pending.constData(), piece));
                m_pending.remove(0, piece); // at most the start of a character that did not fit
            }
            if (!lf) {
                m_pending.append(p, end - p);
                return;
            }
            m_pending.append(p, lf - p);
            deliver(decodeLine(m_pending.constData(), m_pending.size()));
            m_pending.resize(0); // keeps the capacity for the next partial line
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

    // `size` bytes, less the start of a UTF-8 character cut off at the end, so that a cut never
    // turns one character into two replacement characters.
    static qsizetype pieceLength(const char *data, qsizetype size)
    {
        for (qsizetype i = size - 1; i >= 0 && i >= size - 4; --i) {
            const auto byte = static_cast<unsigned char>(data[i]);
            if ((byte & 0xC0) == 0x80)
                continue; // a continuation byte: look further back for the lead byte
            const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            return (i + length > size && i > 0) ? i : size;
        }
        return size;
    }

    QByteArray m_pending;
};

} // namespace kestrival
