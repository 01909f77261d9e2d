#include "platform/PropertyListCheck.h"

#include <cstring>
#include <vector>

using namespace Qt::StringLiterals;

namespace corvantis::plist {

namespace {

Error refused(const QString& why)
{
    return fail(ErrorCode::InvalidData, u"Property list refused: "_s + why);
}

Error tooDeep()
{
    return refused(u"nested more than %1 levels deep"_s.arg(kMaximumNesting));
}

Error holdsNul()
{
    return refused(u"a text holds a NUL character"_s);
}

// --- XML

bool startsAt(const QByteArray& bytes, qsizetype at, const char* text)
{
    const qsizetype length = qsizetype(std::strlen(text));
    return at + length <= bytes.size() && std::memcmp(bytes.constData() + at, text, size_t(length)) == 0;
}

// Whether a character reference ("&#0;", "&#x000;") stands for NUL anywhere in the text. Looked for
// everywhere, whatever the context: a reference in a comment refuses a file that could have passed,
// which costs nothing real.
bool referencesNul(const QByteArray& bytes)
{
    for (qsizetype at = bytes.indexOf("&#"); at >= 0; at = bytes.indexOf("&#", at + 2)) {
        qsizetype i = at + 2;
        const bool hex = i < bytes.size() && (bytes[i] == 'x' || bytes[i] == 'X');
        if (hex)
            ++i;
        bool digits = false;
        bool nonZero = false;
        for (; i < bytes.size(); ++i) {
            const char c = bytes[i];
            const bool digit =
                (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
            if (!digit)
                break;
            digits = true;
            nonZero = nonZero || c != '0';
        }
        if (digits && !nonZero && i < bytes.size() && bytes[i] == ';')
            return true;
    }
    return false;
}

Result<void> checkXml(const QByteArray& bytes)
{
    if (bytes.contains('\0'))
        return holdsNul();
    if (referencesNul(bytes))
        return holdsNul();
    // Elements are counted, not only containers: the <plist> element and a leaf value come on top of
    // the containers' levels. A stray closing tag never lowers the count below zero, so junk can never
    // hide real nesting.
    const int limit = kMaximumNesting + 2;
    int depth = 0;
    const qsizetype size = bytes.size();
    qsizetype i = bytes.indexOf('<');
    while (i >= 0 && i < size) {
        qsizetype next = -1;
        if (startsAt(bytes, i, "<!--")) {
            next = bytes.indexOf("-->", i + 4);
            next = next < 0 ? -1 : next + 3;
        } else if (startsAt(bytes, i, "<![CDATA[")) {
            next = bytes.indexOf("]]>", i + 9);
            next = next < 0 ? -1 : next + 3;
        } else if (startsAt(bytes, i, "<?")) {
            next = bytes.indexOf("?>", i + 2);
            next = next < 0 ? -1 : next + 2;
        } else if (startsAt(bytes, i, "<!")) {
            // A declaration, with brackets around an internal subset.
            int brackets = 0;
            for (qsizetype k = i + 2; k < size; ++k) {
                if (bytes[k] == '[')
                    ++brackets;
                else if (bytes[k] == ']' && brackets > 0)
                    --brackets;
                else if (bytes[k] == '>' && brackets == 0) {
                    next = k + 1;
                    break;
                }
            }
        } else {
            const qsizetype end = bytes.indexOf('>', i + 1);
            if (end >= 0) {
                if (i + 1 < size && bytes[i + 1] == '/')
                    depth = depth > 0 ? depth - 1 : 0;
                else if (bytes[end - 1] != '/' && ++depth > limit)
                    return tooDeep();
                next = end + 1;
            }
        }
        // Whatever is not closed is no property list; the library refuses it.
        if (next < 0)
            break;
        i = bytes.indexOf('<', next);
    }
    return {};
}

// --- Binary

class BinaryReader {
public:
    explicit BinaryReader(const QByteArray& bytes)
        : m_data(reinterpret_cast<const unsigned char*>(bytes.constData()))
        , m_size(quint64(bytes.size()))
    {
    }

    // A big-endian unsigned number of `width` bytes at `at`; false when it does not fit.
    bool number(quint64 at, unsigned width, quint64& value) const
    {
        if (width == 0 || width > 8 || at > m_size || width > m_size - at)
            return false;
        value = 0;
        for (unsigned i = 0; i < width; ++i)
            value = (value << 8) | m_data[at + i];
        return true;
    }
    [[nodiscard]] bool fits(quint64 at, quint64 length) const
    {
        return at <= m_size && length <= m_size - at;
    }
    [[nodiscard]] const unsigned char* at(quint64 offset) const { return m_data + offset; }
    [[nodiscard]] quint64 size() const { return m_size; }

private:
    const unsigned char* m_data;
    quint64 m_size;
};

struct Trailer {
    unsigned offsetSize = 0;
    unsigned referenceSize = 0;
    quint64 objectCount = 0;
    quint64 topObject = 0;
    quint64 offsetTable = 0;
};

// One object as the parser sees it: where its references start and how many it has.
struct ObjectShape {
    bool container = false;
    quint64 referencesAt = 0;
    quint64 referenceCount = 0;
};

class BinaryCheck {
public:
    explicit BinaryCheck(const QByteArray& bytes)
        : m_reader(bytes)
    {
    }

    Result<void> run()
    {
        if (!readTrailer())
            return refused(u"the binary structure is damaged"_s);
        // Per object: 0 not seen, kOnPath while its contents are being looked at, else its height + 1,
        // the height being the number of containers on the longest way down from it. A walk with its
        // own stack, since the nesting to be refused is exactly what a recursion cannot take.
        m_state.assign(size_t(m_trailer.objectCount), 0);
        struct Frame {
            quint64 object;
            ObjectShape shape;
            quint64 nextReference;
            quint16 height;
        };
        std::vector<Frame> path;
        quint16 topHeight = 0;
        const auto enter = [&](quint64 object) -> Result<void> {
            ObjectShape shape;
            if (Result<void> looked = lookAt(object, shape); !looked)
                return looked;
            if (shape.container && path.size() >= size_t(kMaximumNesting))
                return tooDeep();
            m_state[size_t(object)] = kOnPath;
            path.push_back(Frame{object, shape, 0, 0});
            return {};
        };
        if (Result<void> entered = enter(m_trailer.topObject); !entered)
            return entered;
        while (!path.empty()) {
            Frame& frame = path.back();
            if (frame.nextReference == frame.shape.referenceCount) {
                const quint16 height = frame.shape.container ? quint16(frame.height + 1) : 0;
                m_state[size_t(frame.object)] = quint16(height + 1);
                path.pop_back();
                if (path.empty())
                    topHeight = height;
                else if (height > path.back().height)
                    path.back().height = height;
                continue;
            }
            quint64 child = 0;
            if (!m_reader.number(frame.shape.referencesAt + frame.nextReference * m_trailer.referenceSize,
                                 m_trailer.referenceSize, child) ||
                child >= m_trailer.objectCount)
                return refused(u"the binary structure is damaged"_s);
            ++frame.nextReference;
            const quint16 state = m_state[size_t(child)];
            if (state == kOnPath)
                return refused(u"an object contains itself"_s);
            if (state != 0) {
                const quint16 height = quint16(state - 1);
                if (height > frame.height)
                    frame.height = height;
                continue;
            }
            if (Result<void> entered = enter(child); !entered)
                return entered;
        }
        if (topHeight > kMaximumNesting)
            return tooDeep();
        return {};
    }

private:
    static constexpr quint16 kOnPath = 0xFFFF;

    bool readTrailer()
    {
        const quint64 size = m_reader.size();
        if (size < 8 + 32)
            return false;
        const quint64 trailer = size - 32;
        m_trailer.offsetSize = *m_reader.at(trailer + 6);
        m_trailer.referenceSize = *m_reader.at(trailer + 7);
        if (!m_reader.number(trailer + 8, 8, m_trailer.objectCount) ||
            !m_reader.number(trailer + 16, 8, m_trailer.topObject) ||
            !m_reader.number(trailer + 24, 8, m_trailer.offsetTable))
            return false;
        if (m_trailer.offsetSize < 1 || m_trailer.offsetSize > 8 || m_trailer.referenceSize < 1 ||
            m_trailer.referenceSize > 8 || m_trailer.objectCount == 0 ||
            m_trailer.topObject >= m_trailer.objectCount || m_trailer.offsetTable < 8 ||
            m_trailer.offsetTable > trailer)
            return false;
        // Every object needs an offset in the table, before the trailer.
        return m_trailer.objectCount <= (trailer - m_trailer.offsetTable) / m_trailer.offsetSize;
    }

    // The length of a counted object: the low four bits, or an integer object after the marker.
    bool counted(quint64 markerAt, unsigned info, quint64& length, quint64& contentAt) const
    {
        contentAt = markerAt + 1;
        if (info != 0xF) {
            length = info;
            return true;
        }
        if (!m_reader.fits(contentAt, 1))
            return false;
        const unsigned char marker = *m_reader.at(contentAt);
        if ((marker & 0xF0) != 0x10 || (marker & 0x0F) > 3)
            return false;
        const unsigned width = 1u << (marker & 0x0F);
        if (!m_reader.number(contentAt + 1, width, length))
            return false;
        contentAt += 1 + width;
        return true;
    }

    Result<void> lookAt(quint64 object, ObjectShape& shape) const
    {
        const Error damaged = refused(u"the binary structure is damaged"_s);
        quint64 offset = 0;
        if (!m_reader.number(m_trailer.offsetTable + object * m_trailer.offsetSize, m_trailer.offsetSize,
                             offset) ||
            offset < 8 || offset >= m_trailer.offsetTable)
            return damaged;
        const unsigned char marker = *m_reader.at(offset);
        const unsigned type = marker >> 4;
        const unsigned info = marker & 0x0F;
        quint64 length = 0;
        quint64 contentAt = 0;
        switch (type) {
        case 0x5: // ASCII text
        case 0x7: // UTF-8 text
            if (!counted(offset, info, length, contentAt) || !m_reader.fits(contentAt, length))
                return damaged;
            if (std::memchr(m_reader.at(contentAt), 0, size_t(length)))
                return holdsNul();
            return {};
        case 0x6: { // UTF-16 text, counted in code units
            if (!counted(offset, info, length, contentAt) || length > m_reader.size() / 2 ||
                !m_reader.fits(contentAt, length * 2))
                return damaged;
            const unsigned char* units = m_reader.at(contentAt);
            for (quint64 i = 0; i < length; ++i) {
                if (units[2 * i] == 0 && units[2 * i + 1] == 0)
                    return holdsNul();
            }
            return {};
        }
        case 0xA: // array
        case 0xB: // ordered set
        case 0xC: // set
        case 0xD: // dictionary: the keys' references, then the values'
            if (!counted(offset, info, length, contentAt))
                return damaged;
            shape.container = true;
            shape.referencesAt = contentAt;
            shape.referenceCount = type == 0xD ? length * 2 : length;
            if (length > m_reader.size() ||
                !m_reader.fits(contentAt, shape.referenceCount * m_trailer.referenceSize))
                return damaged;
            return {};
        default:
            return {};
        }
    }

    BinaryReader m_reader;
    Trailer m_trailer;
    std::vector<quint16> m_state;
};

} // namespace

Result<void> checkBeforeParsing(const QByteArray& bytes)
{
    if (bytes.size() > kMaximumSize)
        return fail(ErrorCode::TooLarge, u"Property list is too large"_s);
    if (bytes.startsWith("bplist00"))
        return BinaryCheck(bytes).run();
    return checkXml(bytes);
}

} // namespace corvantis::plist
