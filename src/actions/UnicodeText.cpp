/*
 * Wraps ICU normalisation, grapheme segmentation, case folding and case mapping for QString text,
 * with cheap scans in front that skip ICU whenever every code unit lies below U+0300. Text goes to
 * ICU either as a read-only alias of the QString's buffer or as a copy, and results come back as
 * new QStrings. Segmentation goes through one break iterator per thread, driven by a visitor that
 * can stop early. The boundary, length and splitting functions all share that visitor, which falls
 * back to code-point steps when ICU cannot supply the iterator.
 */
#include "actions/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>

namespace corvantis {

namespace {

// Below U+0300 every code point is its own composed form and never combines with its neighbours.
constexpr char16_t kFirstCodeUnitNeedingComposition = 0x0300;

// Whether some code unit lies at or above U+0300, and whether one is a ":". The units are read as
// signed 16-bit numbers, whose largest and smallest answer the first question with two vector
// operations (units from U+8000 on are negative).
struct Look {
    bool high = false;
    bool colon = false;
};

Look lookAt(QStringView text)
{
    const char16_t* units = text.utf16();
    qint16 largest = 0;
    qint16 smallest = 0;
    char16_t colon = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // U+0301 raises `largest` to 0x301, and U+D83D reads as a negative number and lowers
        // `smallest`, so both high ranges are caught without a branch per unit.
        const auto unit = qint16(units[i]);
        largest = std::max(largest, unit);
        smallest = std::min(smallest, unit);
        // Or-ing the comparison in keeps the loop free of branches, like the min and max above.
        colon |= char16_t(units[i] == u':');
    }
    return {largest >= qint16(kFirstCodeUnitNeedingComposition) || smallest < 0, colon != 0};
}

bool hasSurrogate(QStringView text)
{
    for (const QChar c : text) {
        if (c.isSurrogate())
            return true;
    }
    return false;
}

bool triviallyComposed(const QString& text)
{
    // Latin-1 text (most names) is checked many units at a time.
    if (QtPrivate::isLatin1(QStringView(text)))
        return true;
    for (const QChar c : text) {
        if (c.unicode() >= kFirstCodeUnitNeedingComposition)
            return false;
    }
    return true;
}

const icu::Normalizer2* nfcNormalizer()
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    // Null when ICU cannot load its NFC data. `isComposedForm` then reports every text as
    // composed, so `composedForm` returns its input.
    return U_SUCCESS(status) ? normalizer : nullptr;
}

icu::UnicodeString aliasOf(const QString& text)
{
    // Read-only alias with no copy: it stays valid only while `text` lives unchanged, which holds
    // because each caller uses it within one expression.
    return icu::UnicodeString(false, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    // Copies the ICU buffer, so the QString outlives the ICU string it came from.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// Creating a break iterator costs far more than using one, and an iterator serves one thread only.
icu::BreakIterator* characterIterator()
{
    // Created on the first call on each thread. If creation fails, the pointer stays null for that
    // thread and segmentation falls back to code points there.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(created) : nullptr;
    }();
    return iterator.get();
}

// Calls `visit(start, length)` for each composed character sequence of the text until it answers false.
template <typename Visit> void forEachComposedCharacter(const QString& text, Visit&& visit)
{
    if (text.isEmpty())
        return;
    icu::BreakIterator* iterator = characterIterator();
    UErrorCode status = U_ZERO_ERROR;
    // The UText wraps the QString's buffer without copying, and every visit runs inside this call
    // while `text` is alive.
    UText* utext = iterator ? utext_openUChars(nullptr, reinterpret_cast<const UChar*>(text.utf16()),
                                               int64_t(text.size()), &status)
                            : nullptr;
    if (!utext || U_FAILURE(status)) {
        // Without ICU's tables fall back to code points, which never splits a surrogate pair.
        for (qsizetype i = 0; i < text.size();) {
            // For "a" followed by U+1F600 this visits (0, 1) and then (1, 2).
            const qsizetype length =
                (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2
                                                                                                         : 1;
            if (!visit(i, length))
                return;
            i += length;
        }
        if (utext)
            utext_close(utext);
        return;
    }
    // `first()` answers 0 and each `next()` the following boundary, so "e" plus U+0301 plus "x"
    // visits (0, 2) and then (2, 1).
    iterator->setText(utext, status);
    int32_t start = iterator->first();
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE;
         start = end, end = iterator->next()) {
        if (!visit(qsizetype(start), qsizetype(end - start)))
            break;
    }
    utext_close(utext);
}

} // namespace

bool isComposedForm(const QString& text)
{
    if (triviallyComposed(text))
        return true;
    const icu::Normalizer2* normalizer = nfcNormalizer();
    if (!normalizer)
        return true;
    UErrorCode status = U_ZERO_ERROR;
    const bool normalized = normalizer->isNormalized(aliasOf(text), status);
    // An ICU failure is also reported as composed, so the text is left as it is.
    return U_FAILURE(status) || normalized;
}

bool keepsComposedWhenAppended(QStringView text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < kFirstCodeUnitNeedingComposition; });
}

QString composedForm(const QString& text)
{
    if (isComposedForm(text))
        return text;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString composed = nfcNormalizer()->normalize(aliasOf(text), status);
    return U_SUCCESS(status) ? fromIcu(composed) : text;
}

QString decomposedForm(const QString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    // No fast path here. When ICU fails, the input comes back unchanged.
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status))
        return text;
    const icu::UnicodeString decomposed = normalizer->normalize(aliasOf(text), status);
    return U_SUCCESS(status) ? fromIcu(decomposed) : text;
}

NameFacts factsOf(QStringView text)
{
    const Look look = lookAt(text);
    // Surrogates are looked for only when some unit is high, since every surrogate code unit lies
    // at U+D800 or above.
    return {look.colon, look.high && hasSurrogate(text)};
}

QString composedForm(const QString& text, NameFacts& facts)
{
    const Look look = lookAt(text);
    // With every unit below U+0300 the text is already composed and holds no surrogate, so this
    // one look gives all the facts.
    if (!look.high) {
        facts = {look.colon, false};
        return text;
    }
    QString composed = composedForm(text);
    // Normalisation changes the text, so the facts are taken from the composed result.
    facts = factsOf(composed);
    return composed;
}

QStringList decomposeIntoStringArray(const QString& text)
{
    QStringList characters;
    forEachComposedCharacter(text, [&](qsizetype start, qsizetype length) {
        characters.append(text.mid(start, length));
        return true;
    });
    return characters;
}

std::vector<qsizetype> characterBoundaries(const QString& text)
{
    std::vector<qsizetype> boundaries;
    boundaries.reserve(std::size_t(text.size()) + 1);
    // Below U+0300 only a carriage return before a line feed joins its neighbour: every other code unit
    // is a character of its own, which spares the break iterator for nearly every name.
    bool simple = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        // A "\r" that is not the last unit sends the text to the iterator even when no "\n"
        // follows; the iterator then decides. "ab" gives {0, 1, 2}, and "e" plus U+0301 gives {0,
        // 2}.
        if (unit >= kFirstCodeUnitNeedingComposition || (unit == u'\r' && i + 1 < text.size())) {
            simple = false;
            break;
        }
    }
    if (simple) {
        for (qsizetype i = 0; i <= text.size(); ++i)
            boundaries.push_back(i);
        return boundaries;
    }
    forEachComposedCharacter(text, [&](qsizetype start, qsizetype) {
        boundaries.push_back(start);
        return true;
    });
    boundaries.push_back(text.size());
    return boundaries;
}

QString caseFolded(QStringView text)
{
    bool ascii = true;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    // For ASCII, lower-casing gives the same result as full case folding.
    if (ascii)
        return text.toString().toLower();
    // Copies the text, because folding can lengthen it ("ß" becomes "ss").
    icu::UnicodeString folded(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    folded.foldCase(U_FOLD_CASE_DEFAULT);
    return fromIcu(folded);
}

QString firstComposedCharacter(const QString& text)
{
    // An empty text has length 0 at position 0, so this answers the empty string.
    return text.left(composedCharacterLengthAt(text, 0));
}

qsizetype composedCharacterBoundary(const QString& text, qsizetype position, bool backward)
{
    // At or beyond either end, and in text with no unit at U+0300 or above, every position is
    // already a boundary.
    if (position <= 0 || position >= text.size() || triviallyComposed(text))
        return position;
    qsizetype boundary = position;
    forEachComposedCharacter(text, [&](qsizetype start, qsizetype length) {
        if (start + length <= position)
            return true;
        if (start < position)
            boundary = backward ? start : start + length;
        return false;
    });
    return boundary;
}

qsizetype composedCharacterLengthAt(const QString& text, qsizetype position)
{
    if (position < 0 || position >= text.size())
        return 0;
    qsizetype found = 0;
    forEachComposedCharacter(text, [&](qsizetype start, qsizetype length) {
        if (start + length <= position)
            return true;
        // A position inside a sequence answers the units left to its end: position 1 in "e" plus
        // U+0301 gives 0 + 2 - 1 = 1. A position outside the text gives 0.
        found = start + length - position;
        return false;
    });
    return found;
}

QString upperCased(const QString& text)
{
    icu::UnicodeString mapped(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    // Root-locale mapping ignores the user's language, and the result can be longer than the
    // input.
    mapped.toUpper(icu::Locale::getRoot());
    return fromIcu(mapped);
}

QString lowerCased(const QString& text)
{
    icu::UnicodeString mapped(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    mapped.toLower(icu::Locale::getRoot());
    return fromIcu(mapped);
}

} // namespace corvantis
