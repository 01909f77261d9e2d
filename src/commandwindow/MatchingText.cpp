/*
 * Turns text into a sequence of per-character numbers for the ranking's comparisons, and counts
 * characters and orders strings by code point. The constructor lower-cases, composes and splits
 * the text at character boundaries, then maps each piece through clusterNumber. Single code points
 * map to themselves; longer clusters are numbered in a table shared by the whole process behind a
 * mutex, so a cluster keeps its number for the program's life and any two MatchingTexts can be
 * compared directly.
 */
#include "commandwindow/MatchingText.h"

#include "actions/UnicodeText.h"

#include <QHash>
#include <QMutex>

#include <algorithm>

namespace corvantis {

namespace {

// Characters made of one code point stand for themselves; longer clusters (a letter with marks that
// do not compose, emoji sequences) get numbers above the code-point range, shared by the process.
constexpr char32_t kFirstClusterNumber = 0x110000;

char32_t clusterNumber(QStringView cluster)
{
    // One UTF-16 unit or a valid surrogate pair maps straight to its code point, with no lookup
    // and no lock.
    if (cluster.size() == 1)
        return cluster.at(0).unicode();
    if (cluster.size() == 2 && cluster.at(0).isHighSurrogate() && cluster.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(cluster.at(0), cluster.at(1));
    static QMutex mutex;
    static QHash<QString, char32_t> numbers;
    const QMutexLocker locker(&mutex);
    const QString key = cluster.toString();
    // A value of 0 can mean "absent" because every number handed out is at least 0x110000.
    if (const char32_t known = numbers.value(key, 0))
        return known;
    // Numbers follow first sight: the first cluster seen gets 0x110000, the next 0x110001, and so
    // on.
    const char32_t number = kFirstClusterNumber + char32_t(numbers.size());
    numbers.insert(key, number);
    return number;
}

} // namespace

MatchingText::MatchingText(const QString& text)
{
    const QString folded = composedForm(lowerCased(text));
    const std::vector<qsizetype> boundaries = characterBoundaries(folded);
    m_characters.reserve(boundaries.size() - 1);
    for (std::size_t i = 0; i + 1 < boundaries.size(); ++i)
        m_characters.push_back(
            clusterNumber(QStringView(folded).sliced(boundaries[i], boundaries[i + 1] - boundaries[i])));
}

bool MatchingText::startsWith(const MatchingText& prefix) const
{
    // Unlike contains, an empty prefix matches every text.
    return prefix.m_characters.size() <= m_characters.size() &&
           std::equal(prefix.m_characters.begin(), prefix.m_characters.end(), m_characters.begin());
}

bool MatchingText::contains(const MatchingText& part) const
{
    if (part.m_characters.empty())
        return false;
    return std::search(m_characters.begin(), m_characters.end(), part.m_characters.begin(),
                       part.m_characters.end()) != m_characters.end();
}

qsizetype characterCount(const QString& text)
{
    return qsizetype(characterBoundaries(text).size()) - 1;
}

bool codePointLess(const QString& left, const QString& right)
{
    // UTF-16 order puts U+E000...U+FFFF after the surrogates; comparing code points puts them before.
    const auto fixed = [](char16_t unit) -> char32_t {
        // Example: U+E000 against a high surrogate D800: as units D800 comes first, but the shifts
        // give F800 and D800, so U+E000 sorts first, as its code point is below any U+10000 or
        // above.
        if (unit >= 0xD800 && unit <= 0xDFFF)
            return char32_t(unit) + 0x2000;
        if (unit >= 0xE000)
            return char32_t(unit) - 0x800;
        return unit;
    };
    const qsizetype common = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t a = left.at(i).unicode();
        const char16_t b = right.at(i).unicode();
        if (a != b)
            return fixed(a) < fixed(b);
    }
    // With an equal common part the shorter string sorts first.
    return left.size() < right.size();
}

} // namespace corvantis
