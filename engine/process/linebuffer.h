#pragma once

#include <QByteArray>
#include <QString>

#include <cstring>

namespace kestrival {

/// @brief Splits a byte stream into lines: a line feed ends a line, one carriage return before it is
/// dropped, invalid UTF-8 and NUL bytes become U+FFFD. Works on bytes, so a line feed never falls inside a
/// multi-byte character and every complete line decodes whole. A line that grows past
/// `maxLineBytes` is cut there (before a character that would not fit whole) and delivered as it
/// is; the rest goes on as the next line. So the buffer never holds more than one such piece, however
/// long a tool writes without a line feed. Not thread-safe: one reader feeds it.
class LineBuffer
{
public:
    // The bound is what one line may cost the views: the Logs window wraps a line whole and the log
    // preview shapes it whole to elide it, on the main thread, for every row in sight. At 64 KiB a
    // tool that printed one endless line held the windows for half a second at a time; at 4 KiB a
    // row lays out within a frame or two, and the App Log's 100 lines keep well under a megabyte.
    static constexpr qsizetype maxLineBytes = 4 * 1024;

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
                    deliver(decode(p, piece));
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
                deliver(decode(m_pending.constData(), piece));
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
        const QString rest = decode(m_pending.constData(), m_pending.size());
        m_pending.resize(0);
        deliver(rest);
    }

    bool isEmpty() const { return m_pending.isEmpty(); }

private:
    // A NUL has no glyph in any font, so a line of them costs the text layout a search through every
    // fallback font per character; it cannot travel in a D-Bus string to a screen reader, and it ends
    // the text early for whatever reads a pasted copy as a C string. So it is shown as what it is to
    // the reader: a byte that stands for no character.
    static QString decode(const char *data, qsizetype size)
    {
        QString text = QString::fromUtf8(data, size);
        text.replace(QChar(u'\0'), QChar::ReplacementCharacter);
        return text;
    }

    static QString decodeLine(const char *data, qsizetype size)
    {
        QString line = decode(data, size);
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
