/*
 * Provides text helpers for paths, comma lists, menus and tool tips, plus the escaping that makes
 * outside text safe to print or show. In escapedText, codePointsOf splits the UTF-16 text into
 * code points that keep their unit offsets. escapedPoints then marks each point by
 * mayBeEscapedWhenPrinted and exempts flag tag runs and joiners between kept non-ASCII characters,
 * and appendEscaped writes the marked points out. displayedText also wraps the result in a
 * left-to-right isolate when a bidirectional control was escaped or right-to-left text remains,
 * and shifts the optional `starts` map to match.
 */
#include "toolkit/commons/StringHelpers.h"

#include "platform/DisplayName.h"

#include <QLocale>

#include <algorithm>
#include <numeric>
#include <vector>

namespace corvantis {

namespace {

bool isNewline(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x0B) || c == QChar(0x0C) || c == QChar(0x85) ||
           c == QChar(0x2028) || c == QChar(0x2029);
}

// Only line breaks are removed, never spaces: "\n a \r" gives " a ".
QString trimmedOfNewlines(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isNewline(text.at(start)))
        ++start;
    while (end > start && isNewline(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QString standardized(QString path)
{
    // One replace pass can leave doubles, because "///" becomes "//", so it repeats until none
    // remain: "a///b" gives "a//b", then "a/b".
    while (path.contains(QStringLiteral("//")))
        path.replace(QStringLiteral("//"), QStringLiteral("/"));
    // The size check keeps a lone "/" as the root, while "a/b/" loses its slash.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

} // namespace

QStringList trimmedCommaSeparatedComponents(const QString& text)
{
    QStringList result;
    for (const QString& piece : text.split(u',', Qt::SkipEmptyParts))
        result << piece.trimmed();
    return result;
}

QString appendingPathComponent(const QString& path, const QString& component)
{
    if (path.isEmpty())
        return standardized(component);
    if (component.isEmpty())
        return standardized(path);
    // A slash always goes between the parts, and standardized merges any extra one: "/a/" and "b"
    // give "/a//b", then "/a/b".
    return standardized(path + u'/' + component);
}

QString lastPathComponent(const QString& path)
{
    const QString clean = standardized(path);
    // The root is answered as is, because the section after its only slash is empty; otherwise
    // "/a/b.txt" gives "b.txt".
    if (clean == u"/")
        return clean;
    return clean.section(u'/', -1);
}

QString deletingPathExtension(const QString& path)
{
    const QString clean = standardized(path);
    const qsizetype slash = clean.lastIndexOf(u'/');
    const qsizetype dot = clean.lastIndexOf(u'.');
    // A leading dot names a hidden file, not an extension.
    if (dot <= slash + 1)
        return clean;
    return clean.left(dot);
}

QString firstLineOf(const QString& text)
{
    const auto end = std::find_if(text.cbegin(), text.cend(), isNewline);
    return text.first(end - text.cbegin());
}

QString joinedWithCommaSpace(const QStringList& list)
{
    QStringList trimmed;
    trimmed.reserve(list.size());
    for (const QString& element : list)
        trimmed << trimmedOfNewlines(element);
    return trimmed.join(u", ");
}

QString quotedJoinedWithCommaSpace(const QStringList& list)
{
    QStringList quoted;
    quoted.reserve(list.size());
    for (const QString& element : list)
        quoted << u'"' + trimmedOfNewlines(element) + u'"';
    return quoted.join(u", ");
}

LocalizationManager::LocalizationManager()
    : LocalizationManager(QLocale().uiLanguages())
{
}

LocalizationManager::LocalizationManager(const QStringList& preferredLanguages)
{
    for (const QString& language : preferredLanguages) {
        // Only the primary subtag counts, so "de-AT" and "en_US" match too, and the first list
        // entry that is German or English decides. ["fr-FR", "de-CH", "en"] gives German, and a
        // list with neither keeps the English member defaults.
        const QString code = language.section(u'-', 0, 0).section(u'_', 0, 0).toLower();
        if (code == u"de" || code == u"en") {
            m_german = code == u"de";
            m_english = !m_german;
            return;
        }
    }
}

namespace {

// Letters that are drawn as nothing: a name of them alone looks empty, and one inside a name hides.
bool isFiller(char32_t c)
{
    return c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0 || c == 0x17B4 || c == 0x17B5;
}

bool isJoiner(char32_t c)
{
    return c == 0x200C || c == 0x200D;
}

bool isBidiControl(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool isTag(char32_t c)
{
    return c >= 0xE0020 && c <= 0xE007F;
}

constexpr char32_t kBlackFlag = 0x1F3F4;
constexpr char32_t kCancelTag = 0xE007F;

struct CodePoint {
    char32_t value;
    qsizetype unit;   // where it starts in the text
    qsizetype length; // 1 or 2 units
};

std::vector<CodePoint> codePointsOf(QStringView text)
{
    std::vector<CodePoint> points;
    points.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // A high surrogate without a following low one, or a stray low one, becomes its own
        // one-unit point carrying the surrogate value, so it is escaped rather than dropped.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            points.push_back({QChar::surrogateToUcs4(unit, text[i + 1].unicode()), i, 2});
            ++i;
        } else {
            points.push_back({unit, i, 1});
        }
    }
    return points;
}

// Which of the code points are written out. A joiner stays between two characters outside ASCII that
// stay (the emoji of a family, a Persian word); tags stay as the flag sequence U+1F3F4, tags, U+E007F.
std::vector<bool> escapedPoints(const std::vector<CodePoint>& points)
{
    std::vector<bool> escaped(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        escaped[i] = mayBeEscapedWhenPrinted(points[i].value);
    for (size_t i = 0; i < points.size(); ++i) {
        // Tags are kept only right after U+1F3F4, as a run of tags closed by the cancel tag with
        // at least one other tag before it.
        if (!isTag(points[i].value) || i == 0 || points[i - 1].value != kBlackFlag)
            continue;
        size_t end = i;
        while (end < points.size() && isTag(points[end].value) && points[end].value != kCancelTag)
            ++end;
        // For U+1F3F4, two tags and U+E007F, end stops at the cancel tag, and all three tags are
        // kept. A cancel tag directly after the flag gives end == i and stays escaped.
        if (end < points.size() && points[end].value == kCancelTag && end > i) {
            for (size_t tag = i; tag <= end; ++tag)
                escaped[tag] = false;
        }
        // This skips past the run just examined, so its tags are not taken as the start of another
        // run.
        i = end;
    }
    const auto staysOutsideAscii = [&](size_t i) { return points[i].value >= 0x80 && !escaped[i]; };
    // This pass runs after the tag pass, so a kept tag also counts as a kept neighbour. A joiner
    // at either end, or next to ASCII as in "a" U+200D "b", stays escaped.
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        if (isJoiner(points[i].value) && staysOutsideAscii(i - 1) && staysOutsideAscii(i + 1))
            escaped[i] = false;
    }
    return escaped;
}

void appendEscaped(QString& result, char32_t c, bool doubleBackslash)
{
    switch (c) {
    case U'\\':
        result += doubleBackslash ? u"\\\\" : u"\\";
        return;
    case U'\t':
        result += u"\\t";
        return;
    case U'\n':
        result += u"\\n";
        return;
    case U'\r':
        result += u"\\r";
        return;
    default:
        break;
    }
    if (c < 0xA0)
        result += u"\\x" + QString::number(uint(c), 16).rightJustified(2, u'0');
    else if (c <= 0xFFFF)
        result += u"\\u" + QString::number(uint(c), 16).rightJustified(4, u'0');
    else
        result += u"\\U" + QString::number(uint(c), 16).rightJustified(8, u'0');
}

QString escapedText(const QString& text, bool doubleBackslash, bool* hadControl, QList<qsizetype>* starts)
{
    // Printable ASCII without a backslash needs no work, and each unit then maps to its own index:
    // "ab" gives starts {0, 1, 2}.
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7F && c.unicode() != u'\\';
    });
    if (plain) {
        if (starts) {
            starts->resize(text.size() + 1);
            std::iota(starts->begin(), starts->end(), qsizetype(0));
        }
        return text;
    }
    const std::vector<CodePoint> points = codePointsOf(text);
    const std::vector<bool> escaped = escapedPoints(points);
    QString result;
    result.reserve(text.size() + 16);
    if (starts)
        starts->resize(text.size() + 1);
    for (size_t i = 0; i < points.size(); ++i) {
        const CodePoint& point = points[i];
        // Both units of a surrogate pair map to the start of the pair's output. For "a", tab, "b"
        // the result is "a\tb" and starts is {0, 1, 3, 4}, the last entry being set after the
        // loop.
        if (starts) {
            for (qsizetype unit = 0; unit < point.length; ++unit)
                (*starts)[point.unit + unit] = result.size();
        }
        // Kept points are copied unit for unit. In display mode a backslash is copied as is,
        // although mayBeEscapedWhenPrinted marks it.
        if (!escaped[i] || (point.value == U'\\' && !doubleBackslash)) {
            result += text.mid(point.unit, point.length);
            continue;
        }
        // Only bidirectional controls set the flag, and these are what make displayedText isolate
        // the text; other escaped characters do not.
        if (hadControl && isBidiControl(point.value))
            *hadControl = true;
        appendEscaped(result, point.value, doubleBackslash);
    }
    if (starts)
        starts->back() = result.size();
    return result;
}

bool holdsRightToLeft(const QString& text)
{
    // The caller passes already escaped text, so an escaped bidirectional control no longer counts
    // here, only letters of direction R, AL or AN.
    for (const CodePoint& point : codePointsOf(text)) {
        const QChar::Direction direction = QChar::direction(point.value);
        if (direction == QChar::DirR || direction == QChar::DirAL || direction == QChar::DirAN)
            return true;
    }
    return false;
}

} // namespace

bool mayBeEscapedWhenPrinted(char32_t c)
{
    // These are the C0 controls, DEL, the C1 controls and the backslash. Below 0xA0 only printable
    // ASCII reaches the next check.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == U'\\')
        return true;
    if (c < 0xA0)
        return false;
    // Marks that reorder, break or hide the text around them.
    return c == 0x2028 || c == 0x2029 || QChar::category(c) == QChar::Other_Format || isFiller(c);
}

QString escapedControlCharacters(const QString& text)
{
    // This is the command-line form: the backslash is doubled and nothing is isolated.
    return escapedText(text, true, nullptr, nullptr);
}

QString displayedText(const QString& text, QList<qsizetype>* starts)
{
    bool hadControl = false;
    const QString escaped = escapedText(text, false, &hadControl, starts);
    if (!hadControl && !holdsRightToLeft(escaped))
        return escaped;
    // The opening isolate adds one unit in front, so every start, the end entry included, moves up
    // by one. The end entry then points at the closing U+2069.
    if (starts) {
        for (qsizetype& start : *starts)
            ++start;
    }
    return QChar(0x2066) + escaped + QChar(0x2069);
}

QString displayedMessage(const QString& text)
{
    return escapedText(text, false, nullptr, nullptr);
}

QString displayedName(const QString& displayName)
{
    return displayedText(fileSystemNameFromDisplayName(displayName));
}

QString plainToolTip(const QString& text)
{
    if (text.isEmpty())
        return text;
    // toHtmlEscaped turns "<", ">", "&" and '"' into entities.
    return u"<p style='white-space:pre'>" + text.toHtmlEscaped() + u"</p>";
}

QString menuTitleFromData(const QString& text)
{
    QString title = text;
    // The copy is needed because the argument is const; replace changes every "&", so "A & B"
    // gives "A && B".
    return title.replace(u'&', QStringLiteral("&&"));
}

} // namespace corvantis
