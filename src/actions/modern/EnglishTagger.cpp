/*
 * Tags English text with word classes using a hidden-Markov model built from three count tables.
 * load reads the tag table (which fixes each tag's index and its transition counts), the word
 * table (the lexicon) and the unknown-word table, then derives log probabilities, transition
 * scores and lower-case fallbacks into an immutable Model. tokens splits the text with the ICU
 * word break plus a further split on "_", "." and contractions, runs Viterbi over word and known
 * punctuation tokens, and maps the chosen tags to LinguisticTag values. Options can then join
 * adjacent names and drop separators. shared loads the model once from the default directory.
 */
#include "actions/modern/EnglishTagger.h"

#include "actions/UnicodeText.h"
#include "actions/modern/CaseConversion.h"
#include "actions/modern/TagCountTable.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/rbbi.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Transitions the data never saw are unlikely, not impossible.
constexpr float kUnseenTransition = -14.0f;
// A lower-case word takes the counts of its capitalised form when that form is this much more common:
// file names are often written in lower case ("i" is a pronoun, not the foreign word of the counts).
constexpr double kCapitalisedFormPreference = 10.0;

// One possible tag of a token: an index into the model's tag vectors, with the natural log of its
// share of that token's counts.
struct Candidate {
    quint8 tag = 0;
    float logProbability = 0;
};
using Candidates = std::vector<Candidate>;

enum class TaggerKind { word, whitespace, punctuation };

// A span of the tagged text in UTF-16 units; kind decides whether it takes part in tagging.
struct RawToken {
    qsizetype start = 0;
    qsizetype length = 0;
    TaggerKind kind = TaggerKind::word;
};

} // namespace

// Every per-tag vector is indexed by the same quint8 tag index that load assigns, so at most 255
// tags exist. The model is never changed after load.
struct EnglishTagger::Model {
    std::vector<std::string> tagNames;
    std::vector<LinguisticTag> tagClasses;
    std::vector<bool> nounTags;
    std::vector<float> transitions; // [previous * count + next], natural logarithms
    QHash<QString, Candidates> lexicon;
    QHash<QString, Candidates> unknownClasses;
    quint8 startTag = 0;

    [[nodiscard]] std::size_t tagCount() const { return tagNames.size(); }
    // Row-major lookup. Example: with 40 tags, previous 3 and next 5 read entry 3 * 40 + 5 = 125.
    [[nodiscard]] float transition(quint8 previous, quint8 next) const
    {
        return transitions[std::size_t(previous) * tagCount() + next];
    }
    [[nodiscard]] const Candidates& candidatesFor(const QString& token) const;
    [[nodiscard]] const Candidates& unknownCandidates(const QString& token) const;
    [[nodiscard]] bool isMostlyName(const Candidates& candidates) const;
};

namespace {

// Maps a tag name to its word class; any name missing from the table, such as the punctuation tags
// of the counts, becomes Punctuation.
LinguisticTag classOfPennTag(const std::string& tag)
{
    static const QHash<QString, LinguisticTag> table = {
        {u"nn"_s, LinguisticTag::Noun},
        {u"nns"_s, LinguisticTag::Noun},
        {u"nnp"_s, LinguisticTag::PersonalName},
        {u"nnps"_s, LinguisticTag::PersonalName},
        {u"vb"_s, LinguisticTag::Verb},
        {u"vbd"_s, LinguisticTag::Verb},
        {u"vbg"_s, LinguisticTag::Verb},
        {u"vbn"_s, LinguisticTag::Verb},
        {u"vbp"_s, LinguisticTag::Verb},
        {u"vbz"_s, LinguisticTag::Verb},
        {u"md"_s, LinguisticTag::Verb},
        {u"jj"_s, LinguisticTag::Adjective},
        {u"jjr"_s, LinguisticTag::Adjective},
        {u"jjs"_s, LinguisticTag::Adjective},
        {u"rb"_s, LinguisticTag::Adverb},
        {u"rbr"_s, LinguisticTag::Adverb},
        {u"rbs"_s, LinguisticTag::Adverb},
        {u"wrb"_s, LinguisticTag::Adverb},
        {u"prp"_s, LinguisticTag::Pronoun},
        {u"prps"_s, LinguisticTag::Pronoun},
        {u"wp"_s, LinguisticTag::Pronoun},
        {u"wps"_s, LinguisticTag::Pronoun},
        {u"ex"_s, LinguisticTag::Pronoun},
        {u"det"_s, LinguisticTag::Determiner},
        {u"pdt"_s, LinguisticTag::Determiner},
        {u"wdt"_s, LinguisticTag::Determiner},
        {u"in"_s, LinguisticTag::Preposition},
        {u"cc"_s, LinguisticTag::Conjunction},
        {u"rp"_s, LinguisticTag::Particle},
        {u"to"_s, LinguisticTag::Particle},
        {u"pos"_s, LinguisticTag::Particle},
        {u"cd"_s, LinguisticTag::Number},
        {u"ls"_s, LinguisticTag::Number},
        {u"uh"_s, LinguisticTag::Interjection},
        {u"fw"_s, LinguisticTag::OtherWord},
        {u"sym"_s, LinguisticTag::OtherPunctuation},
        {u"lrb"_s, LinguisticTag::OpenParenthesis},
        {u"rrb"_s, LinguisticTag::CloseParenthesis},
        {u"pp"_s, LinguisticTag::SentenceTerminator},
    };
    return table.value(QString::fromStdString(tag), LinguisticTag::Punctuation);
}

bool endsWith(const QString& text, const char16_t* suffix)
{
    return text.endsWith(QStringView(suffix));
}

// The first matching rule wins, so "Running" is "-cap-" rather than "-ing-" and "well-known" is
// "-hyp-". An empty token has neither letters nor digits and returns "-sym-" before at(0) is
// reached.
QString unknownClassOf(const QString& token)
{
    bool letters = false;
    bool digits = false;
    for (const QChar c : token) {
        letters = letters || c.isLetter();
        digits = digits || c.isDigit();
    }
    if (!letters && !digits)
        return u"-sym-"_s;
    if (token.contains(u'-'))
        return u"-hyp-"_s;
    if (token.at(0).isUpper())
        return u"-cap-"_s;
    if (endsWith(token, u"ing"))
        return u"-ing-"_s;
    if (endsWith(token, u"ly"))
        return u"-ly-"_s;
    if (endsWith(token, u"ed"))
        return u"-ed-"_s;
    if (endsWith(token, u"tion"))
        return u"-tion-"_s;
    if (endsWith(token, u"s"))
        return u"-s-"_s;
    return u"-unknown-"_s;
}

// "*NUM*" for numbers written with digits, "*ORD*" for ordinals such as "3rd"; empty otherwise.
QString numberClassOf(const QString& token)
{
    // The prefix is digits, commas and dots but must start with a digit. Examples: "1,000" gives
    // "*NUM*", "3rd" gives "*ORD*", while ".5", "3rd." and "12abc" give empty.
    qsizetype i = 0;
    while (i < token.size() && (token.at(i).isDigit() || token.at(i) == u',' || token.at(i) == u'.'))
        ++i;
    if (i == 0 || !token.at(0).isDigit())
        return {};
    if (i == token.size())
        return u"*NUM*"_s;
    const QString rest = token.mid(i).toLower();
    if (rest == u"st"_s || rest == u"nd"_s || rest == u"rd"_s || rest == u"th"_s)
        return u"*ORD*"_s;
    return {};
}

// Square brackets share the lexicon spellings of parentheses; any other token is looked up as
// written.
QString lexiconFormOfPunctuation(const QString& token)
{
    if (token == u"("_s || token == u"["_s)
        return u"*LRB*"_s;
    if (token == u")"_s || token == u"]"_s)
        return u"*RRB*"_s;
    if (token == u"{"_s)
        return u"*LCB*"_s;
    if (token == u"}"_s)
        return u"*RCB*"_s;
    return token;
}

// The token must be non-empty; a surrogate pair is read as one code point. Joiners and line breaks
// are tested before the white-space property, which line breaks also have, and ".", "!" and "?"
// come before the category switch, which would otherwise make them plain Punctuation.
LinguisticTag separatorTagOf(const QString& token)
{
    const char32_t c = token.at(0).isHighSurrogate() && token.size() > 1
                           ? QChar::surrogateToUcs4(token.at(0), token.at(1))
                           : token.at(0).unicode();
    if (c == 0x2060 || c == 0x200D)
        return LinguisticTag::WordJoiner;
    if ((c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029)
        return LinguisticTag::ParagraphBreak;
    if (u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE))
        return c == u' ' ? LinguisticTag::Whitespace : LinguisticTag::OtherWhitespace;
    if (c == u'.' || c == u'!' || c == u'?')
        return LinguisticTag::SentenceTerminator;
    switch (u_charType(UChar32(c))) {
    case U_START_PUNCTUATION:
        return LinguisticTag::OpenParenthesis;
    case U_END_PUNCTUATION:
        return LinguisticTag::CloseParenthesis;
    case U_INITIAL_PUNCTUATION:
        return LinguisticTag::OpenQuote;
    case U_FINAL_PUNCTUATION:
        return LinguisticTag::CloseQuote;
    case U_DASH_PUNCTUATION:
        return LinguisticTag::Dash;
    case U_CONNECTOR_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
        return LinguisticTag::Punctuation;
    case U_MATH_SYMBOL:
    case U_CURRENCY_SYMBOL:
    case U_MODIFIER_SYMBOL:
    case U_OTHER_SYMBOL:
        return LinguisticTag::OtherPunctuation;
    default:
        return LinguisticTag::Other;
    }
}

// Line breaks count as whitespace here, so OmitWhitespace drops them too.
bool isWhitespaceTag(LinguisticTag tag)
{
    return tag == LinguisticTag::Whitespace || tag == LinguisticTag::OtherWhitespace ||
           tag == LinguisticTag::ParagraphBreak;
}

// Word break per thread: making an iterator costs far more than using one.
icu::BreakIterator* wordIterator()
{
    // The lambda runs once per thread, so a failed creation stays null for that thread and
    // rawTokens then falls back to one token.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(
            icu::BreakIterator::createWordInstance(icu::Locale::getEnglish(), status));
        return U_SUCCESS(status) ? std::move(created) : nullptr;
    }();
    return iterator.get();
}

// Checked in this order, and the first suffix that matches is split off.
const char16_t* const kContractions[] = {u"'s", u"'re", u"'ve", u"'ll", u"'d", u"'m"};

// Splits one word of the word break further: "_" and "." separate the words of a file name, and a
// contraction ("'s", "'ll") is a token of its own.
void splitWord(const QString& text, qsizetype start, qsizetype end, std::vector<RawToken>& out)
{
    qsizetype pieceStart = start;
    const auto flushPiece = [&](qsizetype pieceEnd) {
        // Empty pieces, as in "a__b" or a leading "_", produce no token.
        if (pieceEnd <= pieceStart)
            return;
        const QString piece =
            text.mid(pieceStart, pieceEnd - pieceStart).toLower().replace(QChar(0x2019), u'\'');
        // "n't" stays with its verb: "Don't" reads better than "DoN't" in any case mode.
        qsizetype split = pieceEnd;
        for (const char16_t* contraction : kContractions) {
            const QStringView suffix(contraction);
            // The strict size test keeps a bare "'s" whole instead of leaving an empty word before
            // it.
            if (piece.size() > suffix.size() && piece.endsWith(suffix)) {
                split = pieceEnd - suffix.size();
                break;
            }
        }
        out.push_back({pieceStart, split - pieceStart, TaggerKind::word});
        if (split < pieceEnd)
            out.push_back({split, pieceEnd - split, TaggerKind::word});
    };
    for (qsizetype i = start; i < end; ++i) {
        const QChar c = text.at(i);
        if (c == u'_' || c == u'.') {
            flushPiece(i);
            out.push_back({i, 1, TaggerKind::punctuation});
            pieceStart = i + 1;
        }
    }
    flushPiece(end);
}

// Word segments of the break iterator go through splitWord; in all other segments each composed
// character is its own punctuation token, except that spaces and tabs merge with an adjacent
// whitespace token. Without an iterator or UText, the whole text becomes a single word token.
std::vector<RawToken> rawTokens(const QString& text)
{
    std::vector<RawToken> tokens;
    icu::BreakIterator* iterator = wordIterator();
    UErrorCode status = U_ZERO_ERROR;
    // The UText reads the QString's UTF-16 buffer in place, so text must stay alive until
    // utext_close below.
    UText* utext = iterator ? utext_openUChars(nullptr, reinterpret_cast<const UChar*>(text.utf16()),
                                               int64_t(text.size()), &status)
                            : nullptr;
    if (!utext || U_FAILURE(status)) {
        if (utext)
            utext_close(utext);
        tokens.push_back({0, text.size(), TaggerKind::word});
        return tokens;
    }
    iterator->setText(utext, status);
    int32_t start = iterator->first();
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE;
         start = end, end = iterator->next()) {
        // The rule status belongs to the boundary just returned by next(); UBRK_WORD_NONE marks
        // spaces and punctuation, and every other status a word-like segment.
        if (iterator->getRuleStatus() != UBRK_WORD_NONE) {
            splitWord(text, start, end, tokens);
            continue;
        }
        // A run of spaces stays one token; every other character of a non-word stretch is its own.
        for (qsizetype i = start; i < end;) {
            const qsizetype length = composedCharacterLengthAt(text, i);
            const bool space = text.at(i) == u' ' || text.at(i) == u'\t';
            if (space && !tokens.empty() && tokens.back().kind == TaggerKind::whitespace &&
                tokens.back().start + tokens.back().length == i)
                tokens.back().length += length;
            else
                tokens.push_back({i, length, space ? TaggerKind::whitespace : TaggerKind::punctuation});
            i += length;
        }
    }
    utext_close(utext);
    return tokens;
}

// Tags the index does not know and non-positive counts are dropped; the rest become log shares of
// their sum. Example: nn 3 and vb 1 give log 0.75 ≈ -0.29 and log 0.25 ≈ -1.39. An empty result
// tells the caller to skip the entry.
Candidates candidatesFromCounts(const TagCounts& counts, const QHash<std::string, quint8>& tagIndex,
                                double* total)
{
    Candidates candidates;
    double sum = 0;
    std::vector<std::pair<quint8, double>> raw;
    for (const auto& [tag, count] : counts) {
        const auto found = tagIndex.constFind(tag);
        if (found == tagIndex.cend())
            continue;
        if (count <= 0)
            continue;
        raw.emplace_back(found.value(), count);
        sum += count;
    }
    for (const auto& [tag, count] : raw)
        candidates.push_back({tag, float(std::log(count / sum))});
    if (total)
        *total = sum;
    return candidates;
}

// The entries of one data table in the file's order.
struct TableEntry {
    QString key;
    TagCounts counts;
};

// Collects a whole table in file order; a read failure is passed back as the error.
Result<std::vector<TableEntry>> readTable(const QString& path)
{
    std::vector<TableEntry> entries;
    const auto read = readTagCountTable(path, [&entries](const QString& key, const TagCounts& counts) {
        entries.push_back({key, counts});
    });
    if (!read)
        return read.error();
    return entries;
}

} // namespace

// Ties keep the first candidate seen; an empty list is never mostly a name.
bool EnglishTagger::Model::isMostlyName(const Candidates& candidates) const
{
    const Candidate* best = nullptr;
    for (const Candidate& candidate : candidates) {
        if (!best || candidate.logProbability > best->logProbability)
            best = &candidate;
    }
    return best && isNameTag(tagClasses[best->tag]);
}

// The returned reference points into the model's hash or at a static empty list, so it stays valid
// as long as the model does.
const Candidates& EnglishTagger::Model::unknownCandidates(const QString& token) const
{
    static const Candidates none;
    const auto found = unknownClasses.constFind(unknownClassOf(token));
    if (found != unknownClasses.cend())
        return found.value();
    const auto fallback = unknownClasses.constFind(u"-unknown-"_s);
    return fallback != unknownClasses.cend() ? fallback.value() : none;
}

// Lookups run from most to least specific: number class, exact form (with single-character
// brackets mapped), lower-cased form, negated verb, then the unknown class of the original token.
const Candidates& EnglishTagger::Model::candidatesFor(const QString& token) const
{
    if (const QString number = numberClassOf(token); !number.isEmpty()) {
        if (auto found = lexicon.constFind(number); found != lexicon.cend())
            return found.value();
    }
    QString key = token.size() == 1 ? lexiconFormOfPunctuation(token) : token;
    key.replace(QChar(0x2019), u'\'');
    if (const auto exact = lexicon.constFind(key); exact != lexicon.cend())
        return exact.value();
    const QString lower = key.toLower();
    if (const auto folded = lexicon.constFind(lower); folded != lexicon.cend())
        return folded.value();
    // A negated verb ("don't", "can't") is tagged as its verb ("do", "ca" as the counts spell it).
    if (lower.endsWith(u"n't"_s) && lower.size() > 3) {
        if (const auto verb = lexicon.constFind(lower.chopped(3)); verb != lexicon.cend())
            return verb.value();
    }
    return unknownCandidates(token);
}

EnglishTagger::EnglishTagger(std::shared_ptr<const Model> model)
    : m_model(std::move(model))
{
}

EnglishTagger::~EnglishTagger() = default;

QString EnglishTagger::defaultDataDirectory()
{
    return u"/usr/share/perl5/Lingua/EN/Tagger"_s;
}

// The tag table is read first because its order fixes the tag indexes that every later table is
// mapped through. Any read error, a missing "pp" tag or an empty lexicon or unknown table returns
// an Error instead of a tagger.
Result<std::shared_ptr<const EnglishTagger>> EnglishTagger::load(const QString& directory)
{
    const QDir dir(directory);
    auto tags = readTable(dir.filePath(u"tags.yml"_s));
    if (!tags)
        return tags.error();

    auto model = std::make_shared<Model>();
    QHash<std::string, quint8> tagIndex;
    for (const TableEntry& entry : tags.value()) {
        const std::string name = entry.key.toStdString();
        // Duplicates keep their first index, and the quint8 cap stops at 255 tags.
        if (tagIndex.contains(name) || model->tagNames.size() >= std::numeric_limits<quint8>::max())
            continue;
        tagIndex.insert(name, quint8(model->tagNames.size()));
        model->tagNames.push_back(name);
    }
    // Tags that only follow others ("pos", "pp", ...) are states too.
    for (const TableEntry& entry : tags.value()) {
        for (const auto& [name, probability] : entry.counts) {
            if (!tagIndex.contains(name) && model->tagNames.size() < std::numeric_limits<quint8>::max()) {
                tagIndex.insert(name, quint8(model->tagNames.size()));
                model->tagNames.push_back(name);
            }
        }
    }
    // The word table is the big one: its entries go straight into the lexicon as they are read.
    QHash<QString, double> totals;
    // Words with no usable counts are left out of both the lexicon and the totals.
    const auto words =
        readTagCountTable(dir.filePath(u"words.yml"_s), [&](const QString& word, const TagCounts& counts) {
            double total = 0;
            Candidates candidates = candidatesFromCounts(counts, tagIndex, &total);
            if (candidates.empty())
                return;
            totals.insert(word, total);
            model->lexicon.insert(word, std::move(candidates));
        });
    if (!words)
        return words.error();
    auto unknown = readTable(dir.filePath(u"unknown.yml"_s));
    if (!unknown)
        return unknown.error();

    const std::size_t count = model->tagCount();
    // "pp" is the start state of every sequence, so data without it cannot be tagged.
    if (count == 0 || !tagIndex.contains("pp"))
        return Error{ErrorCode::InvalidData, u"The English word-class data has no tag table"_s,
                     dir.filePath(u"tags.yml"_s)};
    model->startTag = tagIndex.value("pp");
    // Every pair starts at kUnseenTransition; only positive probabilities from the tag table
    // overwrite it with their logarithm.
    model->transitions.assign(count * count, kUnseenTransition);
    for (const TableEntry& entry : tags.value()) {
        const quint8 previous = tagIndex.value(entry.key.toStdString());
        for (const auto& [name, probability] : entry.counts) {
            if (probability > 0)
                model->transitions[std::size_t(previous) * count + tagIndex.value(name)] =
                    float(std::log(probability));
        }
    }
    for (const std::string& name : model->tagNames) {
        model->tagClasses.push_back(classOfPennTag(name));
        // A prefix test: "nn", "nns", "nnp" and "nnps" all count as noun tags for the acronym
        // rule.
        model->nounTags.push_back(name.rfind("nn", 0) == 0);
    }
    // A lower-case word takes the counts of its capitalised form when it has none of its own, or
    // when that form is much more common and not mostly a name ("i" is the pronoun, "fox" stays
    // an animal).
    QHash<QString, Candidates> lowerCaseForms;
    // Only the first letter is lowered, and forms like "McDonald" (whose "mcDonald" is not all
    // lower case) are skipped. Example: "I" gives "i", which takes the counts of "I" when "i" has
    // none or when "I" has more than ten times its total and its best tag is not a name. The forms
    // are collected apart because inserting while iterating would invalidate the iterator.
    for (auto it = model->lexicon.cbegin(); it != model->lexicon.cend(); ++it) {
        const QString& capitalised = it.key();
        if (capitalised.isEmpty() || !capitalised.at(0).isUpper())
            continue;
        const QString lower = capitalised.left(1).toLower() + capitalised.mid(1);
        if (lower == capitalised || lower != lower.toLower())
            continue;
        const bool own = model->lexicon.contains(lower);
        if (!own || (!model->isMostlyName(it.value()) &&
                     totals.value(capitalised) > kCapitalisedFormPreference * totals.value(lower)))
            lowerCaseForms.insert(lower, it.value());
    }
    // Replaces the lexicon entries of the chosen lower-case forms.
    model->lexicon.insert(lowerCaseForms);
    for (const TableEntry& entry : unknown.value()) {
        Candidates candidates = candidatesFromCounts(entry.counts, tagIndex, nullptr);
        if (!candidates.empty())
            model->unknownClasses.insert(entry.key, std::move(candidates));
    }
    if (model->lexicon.isEmpty() || model->unknownClasses.isEmpty())
        return Error{ErrorCode::InvalidData, u"The English word-class data is empty"_s, directory};
    return std::make_shared<const EnglishTagger>(std::move(model));
}

// Loaded on the first call only; the stored result, error included, is returned on every later
// call without retrying.
const Result<std::shared_ptr<const EnglishTagger>>& EnglishTagger::shared()
{
    static const Result<std::shared_ptr<const EnglishTagger>> tagger = load(defaultDataDirectory());
    return tagger;
}

// Every raw token yields one result token; words start as None and separators get separatorTagOf.
// Only words and punctuation found in the lexicon become Viterbi steps, so whitespace and unknown
// punctuation never break the tag sequence: in "big dog" the transition runs straight from "big"
// to "dog".
std::vector<LinguisticToken> EnglishTagger::tokens(const QString& text, unsigned options) const
{
    std::vector<LinguisticToken> result;
    if (text.isEmpty())
        return result;
    const Model& model = *m_model;
    const std::vector<RawToken> raw = rawTokens(text);
    result.reserve(raw.size());

    // Words and the punctuation the counts know take part in the tag sequence; whitespace does not.
    struct Step {
        std::size_t token;
        const Candidates* candidates;
    };
    std::vector<Step> steps;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const RawToken& token = raw[i];
        const QString piece = text.mid(token.start, token.length);
        LinguisticTag tag = LinguisticTag::None;
        if (token.kind != TaggerKind::word)
            tag = separatorTagOf(piece);
        result.push_back({{token.start, token.length}, tag});
        if (token.kind == TaggerKind::word) {
            steps.push_back({i, &model.candidatesFor(piece)});
        } else if (token.kind == TaggerKind::punctuation) {
            const auto found = model.lexicon.constFind(lexiconFormOfPunctuation(piece));
            if (found != model.lexicon.cend())
                steps.push_back({i, &found.value()});
        }
    }

    // Viterbi over each step's candidate tags only, in buffers kept per thread.
    thread_local std::vector<float> scores;
    thread_local std::vector<std::uint16_t> back;
    thread_local std::vector<std::size_t> offsets;
    // offsets holds prefix sums of the candidate counts, placing each step's scores in one flat
    // buffer. Example: sizes 2 and 3 give offsets 0, 2, 5. The thread-local buffers are reset by
    // assign on each call.
    offsets.assign(1, 0);
    for (const Step& step : steps)
        offsets.push_back(offsets.back() + step.candidates->size());
    scores.assign(offsets.back(), -std::numeric_limits<float>::infinity());
    back.assign(offsets.back(), 0);
    for (std::size_t s = 0; s < steps.size(); ++s) {
        const Candidates& current = *steps[s].candidates;
        for (std::size_t c = 0; c < current.size(); ++c) {
            float& score = scores[offsets[s] + c];
            if (s == 0) {
                // The first step scores a transition out of the start tag plus its own log
                // probability.
                score = model.transition(model.startTag, current[c].tag) + current[c].logProbability;
                continue;
            }
            const Candidates& previous = *steps[s - 1].candidates;
            for (std::size_t p = 0; p < previous.size(); ++p) {
                const float candidate = scores[offsets[s - 1] + p] +
                                        model.transition(previous[p].tag, current[c].tag) +
                                        current[c].logProbability;
                // The strict comparison keeps the earliest previous candidate on a tie; back
                // stores that candidate's index within the previous step.
                if (candidate > score) {
                    score = candidate;
                    back[offsets[s] + c] = std::uint16_t(p);
                }
            }
        }
    }
    if (!steps.empty()) {
        const std::size_t last = steps.size() - 1;
        std::size_t best = 0;
        for (std::size_t c = 1; c < steps[last].candidates->size(); ++c) {
            if (scores[offsets[last] + c] > scores[offsets[last] + best])
                best = c;
        }
        // Walks back from the best final candidate, each back entry giving the candidate index of
        // the step before. Punctuation steps keep their separatorTagOf tag; only words take the
        // model's class.
        for (std::size_t s = steps.size(); s-- > 0;) {
            const Candidate& chosen = (*steps[s].candidates)[best];
            LinguisticToken& token = result[steps[s].token];
            if (raw[steps[s].token].kind == TaggerKind::word) {
                token.tag = model.tagClasses[chosen.tag];
                // Short all-capital nouns are acronyms; as organisation names they keep their capitals.
                if (model.nounTags[chosen.tag] &&
                    CaseConversion::looksLikeAcronym(text.mid(token.range.location, token.range.length)))
                    token.tag = LinguisticTag::OrganizationName;
            }
            best = back[offsets[s] + best];
        }
    }

    // Merges name, single space, name into one token spanning all three, keeping the first name's
    // tag; chains merge too, so "New York City" becomes one token. Example: ranges 0/3, 3/1, 4/8
    // of "Ada Lovelace" become 0/12.
    if (options & JoinNames) {
        std::vector<LinguisticToken> joined;
        joined.reserve(result.size());
        for (std::size_t i = 0; i < result.size(); ++i) {
            if (isNameTag(result[i].tag) && joined.size() >= 2 && isNameTag(joined[joined.size() - 2].tag) &&
                joined.back().tag == LinguisticTag::Whitespace && joined.back().range.length == 1 &&
                text.at(joined.back().range.location) == u' ') {
                joined.pop_back();
                LinguisticToken& name = joined.back();
                name.range.length = result[i].range.location + result[i].range.length - name.range.location;
                continue;
            }
            joined.push_back(result[i]);
        }
        result = std::move(joined);
    }
    // Only tags accepted by isSeparatorTag are removed: whitespace tags under OmitWhitespace, the
    // other separators under OmitPunctuation.
    if (options & (OmitPunctuation | OmitWhitespace)) {
        std::erase_if(result, [options](const LinguisticToken& token) {
            if (!isSeparatorTag(token.tag))
                return false;
            return isWhitespaceTag(token.tag) ? (options & OmitWhitespace) != 0
                                              : (options & OmitPunctuation) != 0;
        });
    }
    return result;
}

} // namespace corvantis
