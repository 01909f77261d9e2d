/*
 * Records how a rename changes a name and writes certain ranges to the file record. Positions in
 * the old name go to the source-name change script. Positions in the new name go to the
 * result-name change script. Per-line ranges and pass or fail flags go to an optional filter
 * script. The insert helpers find where to insert, either at an occurrence through
 * findOccurrenceIn or at a position, and turn that into an index with composedCharacterBoundary.
 * They then record the index in the scripts and splice the text in. Exclusion and distinguisher
 * ranges go directly to the record, or to the innermost HeldRangeWrites alive on the thread while
 * one exists. The description helpers turn mode numbers into phrases.
 */
#include "actions/RenameActionHelper.h"

#include "actions/ActionStrings.h"
#include "actions/UnicodeText.h"
#include "store/FileMO.h"
#include "store/StoreSchema.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

using Kind = ChangeScriptEntry::Kind;

Qt::CaseSensitivity sensitivityForMask(quint32 mask)
{
    // Only bit 0 of the mask is read here. When it is set, matching ignores case.
    return (mask & 1u) ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

void markInsertion(qint64 index, qint64 length, OutputContext& context)
{
    // The insert helpers call this with the index in the name before insertion, which is also
    // where the inserted text starts in the result. The result script gets the range of the
    // inserted text, and the source script gets a zero-length position at that index.
    context.resultNameChangeScript.push_back({Kind::Range, index, length});
    context.sourceNameChangeScript.push_back({Kind::Position, index, 0});
}

FilterScript* filterScriptOf(OutputContext& context)
{
    // Null until a filter script exists. Until then, the flag setters that go through
    // replaceFilterEntry record nothing.
    return context.filterChangeScript ? &*context.filterChangeScript : nullptr;
}

// Removes one existing entry of the kind, the last when removeLast is set and otherwise the first,
// then appends the new value. The entry for that kind therefore moves to the end of the list.
void replaceFilterEntry(FilterScript::Entry::Kind kind, bool value, bool removeLast, OutputContext& context)
{
    FilterScript* script = filterScriptOf(context);
    if (!script)
        return;
    auto& entries = script->entries;
    auto matches = [kind](const FilterScript::Entry& e) { return e.kind == kind; };
    if (removeLast) {
        auto found = std::find_if(entries.rbegin(), entries.rend(), matches);
        if (found != entries.rend())
            entries.erase(std::next(found).base());
    } else {
        auto found = std::find_if(entries.begin(), entries.end(), matches);
        if (found != entries.end())
            entries.erase(found);
    }
    entries.push_back({kind, value});
}

// The innermost active HeldRangeWrites on this thread, or null. Each instance stores the one
// before it in m_outer.
thread_local HeldRangeWrites* t_heldRangeWrites = nullptr;

// The record keeps ranges as unsigned numbers.
void storeRange(FileMO* file, int locationAttribute, int lengthAttribute, qint64 location, qint64 length)
{
    // The location is tried first. Only if the holder accepts it is the length also held, and the
    // record is then left unwritten. Negative values become 0 because the record keeps ranges
    // unsigned.
    if (HeldRangeWrites* held = t_heldRangeWrites;
        held && held->hold(file, locationAttribute, std::max<qint64>(location, 0))) {
        held->hold(file, lengthAttribute, std::max<qint64>(length, 0));
        return;
    }
    // With no holder that accepts the write, a null file means nothing is stored.
    if (!file)
        return;
    // Typed writes: these run for every file and step, where a detour through QVariant shows.
    file->setIntegerAt(locationAttribute, std::max<qint64>(location, 0));
    file->setIntegerAt(lengthAttribute, std::max<qint64>(length, 0));
}

QString phraseOfTable(const char* const* keys, std::size_t count, qint64 mode)
{
    // A mode outside the table gives an empty string. With 12 keys, modes 12 and -1 both give an
    // empty string.
    if (mode < 0 || qint64(count) <= mode)
        return QString();
    return ActionStrings::userDescription(keys[mode]);
}

} // namespace

void RenameActionHelper::addRangeToSourceNameChangeScriptInContext(qint64 location, qint64 length,
                                                                   OutputContext& context)
{
    context.sourceNameChangeScript.push_back({Kind::Range, location, length});
}

void RenameActionHelper::addDeletionRange(qint64 location, qint64 length, OutputContext& context)
{
    context.sourceNameChangeScript.push_back({Kind::DeletionRange, location, length});
}

void RenameActionHelper::addPositionToSourceNameChangeScriptInContext(qint64 location, OutputContext& context)
{
    context.sourceNameChangeScript.push_back({Kind::Position, location, 0});
}

// Becomes the current holder and remembers the previous one. The destructor restores it, so
// holders must end in the reverse order of their creation.
HeldRangeWrites::HeldRangeWrites() : m_outer(t_heldRangeWrites)
{
    t_heldRangeWrites = this;
}

HeldRangeWrites::~HeldRangeWrites()
{
    t_heldRangeWrites = m_outer;
}

bool HeldRangeWrites::hold(const FileMO* file, int attribute, qint64 value)
{
    // Accepts writes for its own file or for a null file. A write for any other file is refused
    // and goes to that file's record instead.
    if (file && file != m_file)
        return false;
    set(attribute, value);
    return true;
}

void HeldRangeWrites::set(int attribute, qint64 value)
{
    // Writing the same attribute again overwrites its value, so only distinct attributes use up
    // slots. Once kCapacity slots are used, a new attribute asserts in debug builds and is
    // otherwise dropped.
    for (size_t i = 0; i < m_count; ++i) {
        if (m_writes[i].attribute == attribute) {
            m_writes[i].value = value;
            return;
        }
    }
    Q_ASSERT(m_count < kCapacity);
    if (m_count < kCapacity)
        m_writes[m_count++] = {attribute, value};
}

void RenameActionHelper::addRangeToResultNameChangeScriptInContext(qint64 location, qint64 length,
                                                                   OutputContext& context)
{
    context.resultNameChangeScript.push_back({Kind::Range, location, length});
}

void RenameActionHelper::addPositionToResultNameChangeScriptInContext(qint64 location, OutputContext& context)
{
    context.resultNameChangeScript.push_back({Kind::Position, location, 0});
}

void RenameActionHelper::flushSourceNameChangeScriptInContext(OutputContext& context)
{
    // Clears the script; any later marks start from an empty list.
    context.sourceNameChangeScript.clear();
}

void RenameActionHelper::flushResultNameChangeScriptInContext(OutputContext& context)
{
    context.resultNameChangeScript.clear();
}

void RenameActionHelper::flushFilterChangeScriptInContext(OutputContext& context)
{
    // Creates the filter script if it is missing, or replaces it with a new empty one. This also
    // makes filterScriptOf non-null from then on.
    context.filterChangeScript.emplace();
}

void RenameActionHelper::setOriginalExclusionRange(qint64 location, qint64 length, FileMO* file,
                                                   OutputContext& context)
{
    // The original exclusion range is written to the record and also added to the source script.
    storeRange(file, NodeAttr::exclusionRangeOriginalLocationForSingleActionScenarioOnly,
               NodeAttr::exclusionRangeOriginalLengthForSingleActionScenarioOnly, location, length);
    context.sourceNameChangeScript.push_back({Kind::ExclusionRange, location, length});
}

void RenameActionHelper::setFinalExclusionRange(qint64 location, qint64 length, FileMO* file,
                                                OutputContext& context)
{
    // The final exclusion range goes to the result script; the original one goes to the source
    // script.
    storeRange(file, NodeAttr::exclusionRangeFinalLocationForSingleActionScenarioOnly,
               NodeAttr::exclusionRangeFinalLengthForSingleActionScenarioOnly, location, length);
    context.resultNameChangeScript.push_back({Kind::ExclusionRange, location, length});
}

void RenameActionHelper::setDistinguisherRange(qint64 location, qint64 length, FileMO* file)
{
    storeRange(file, NodeAttr::distinguisherRangeLocation, NodeAttr::distinguisherRangeLength, location,
               length);
}

ChangeScript RenameActionHelper::adaptChangeScript(const ChangeScript& script, qint64 shift)
{
    // Works on a copy and leaves the given script as it is.
    ChangeScript shifted = script;
    adaptChangeScriptInPlace(shifted, shift);
    return shifted;
}

void RenameActionHelper::adaptChangeScriptInPlace(ChangeScript& script, qint64 shift)
{
    // Every entry moves by shift except exclusion ranges. With shift 2, a Range at 3 moves to 5,
    // while an ExclusionRange at 3 stays at 3. A shift of 0 changes nothing.
    if (shift == 0)
        return;
    for (ChangeScriptEntry& entry : script) {
        if (entry.kind != Kind::ExclusionRange)
            entry.location += shift;
    }
}

void RenameActionHelper::markDifferencesBetweenString(const QString& oldString, const QString& newString,
                                                      OutputContext& context)
{
    // An empty old string marks nothing.
    if (oldString.isEmpty())
        return;
    const QStringList oldCharacters = decomposeIntoStringArray(oldString);
    const QStringList newCharacters = decomposeIntoStringArray(newString);
    const qsizetype count = std::min(oldCharacters.size(), newCharacters.size());
    qint64 location = 0;
    // Only the shared leading elements are compared, so extra elements in either string are not
    // marked. location grows by the UTF-16 length of each old element, so marks are code-unit
    // offsets into oldString. "cat" against "cut" gives the range (1,1).
    for (qsizetype k = 0; k < count; ++k) {
        const QString& oldCharacter = oldCharacters.at(k);
        if (oldCharacter != newCharacters.at(k))
            addRangeToSourceNameChangeScriptInContext(location, oldCharacter.size(), context);
        location += oldCharacter.size();
    }
}

std::vector<FilterLineEntry>& RenameActionHelper::getOrCreateArrayWithKeyWithIndex(qsizetype index,
                                                                                   OutputContext& context)
{
    // Creates the filter script on first use and adds a single Lines entry the first time lines
    // are recorded.
    if (!context.filterChangeScript)
        context.filterChangeScript.emplace();
    FilterScript& script = *context.filterChangeScript;
    const bool hasLines = std::any_of(script.entries.begin(), script.entries.end(), [](const auto& e) {
        return e.kind == FilterScript::Entry::Kind::Lines;
    });
    if (!hasLines)
        script.entries.push_back({FilterScript::Entry::Kind::Lines, false});
    const qsizetype wanted = std::max<qsizetype>(index, 0);
    if (qsizetype(script.lines.size()) <= wanted)
        script.lines.resize(std::size_t(wanted) + 1);
    return script.lines[std::size_t(wanted)];
}

void RenameActionHelper::addRangeForFilterScriptInContext(qint64 location, qint64 length, qsizetype line,
                                                          OutputContext& context)
{
    getOrCreateArrayWithKeyWithIndex(line, context)
        .push_back({FilterLineEntry::Kind::Range, location, length, false});
}

void RenameActionHelper::setFilterPassed(bool passed, qsizetype line, OutputContext& context)
{
    getOrCreateArrayWithKeyWithIndex(line, context)
        .push_back({FilterLineEntry::Kind::FilterPassed, 0, 0, passed});
}

void RenameActionHelper::setGlobalFilterPassed(bool passed, OutputContext& context)
{
    // The global flag replaces the last entry of its kind; the folder and file flags below replace
    // the first of theirs.
    replaceFilterEntry(FilterScript::Entry::Kind::GlobalFilterPassed, passed, true, context);
}

void RenameActionHelper::setFilterFailedBecauseNotFolder(bool failed, OutputContext& context)
{
    replaceFilterEntry(FilterScript::Entry::Kind::FilterFailedBecauseNotFolder, failed, false, context);
}

void RenameActionHelper::setFilterFailedBecauseNotFile(bool failed, OutputContext& context)
{
    replaceFilterEntry(FilterScript::Entry::Kind::FilterFailedBecauseNotFile, failed, false, context);
}

qint64 RenameActionHelper::findInsertionPointIn(const QString& text, const QString& search, qint64 mode,
                                                quint32 mask)
{
    const std::optional<TextRange> found = findOccurrenceIn(text, search, mode, mask);
    // Gives -1 when no occurrence is found.
    return found ? found->location : -1;
}

std::optional<TextRange> RenameActionHelper::findOccurrenceIn(const QString& text, const QString& search,
                                                              qint64 mode, quint32 mask)
{
    // Empty text, an empty search or a negative mode gives none. Modes 0 to 5 count from the
    // start, with 0 the first match. Modes from 6 count from the end, with 6 the last and 7 the
    // second to last.
    if (text.isEmpty() || search.isEmpty() || mode < 0)
        return std::nullopt;
    const Qt::CaseSensitivity sensitivity = sensitivityForMask(mask);
    const qint64 wanted = mode < 6 ? mode : mode - 6;
    // Case-insensitive matching folds code unit by code unit, so a match is as long as the search text.
    const qsizetype length = search.size();
    if (mode < 6) {
        qsizetype from = 0;
        for (qint64 count = 0;; ++count) {
            const qsizetype at = text.indexOf(search, from, sensitivity);
            if (at < 0)
                return std::nullopt;
            if (count == wanted)
                return TextRange{at, length};
            // The next search begins after the end of the match, so occurrences do not overlap. It
            // stops once no text is left.
            from = at + length;
            if (from >= text.size())
                return std::nullopt;
        }
    }
    // Backward: each further search covers only the text in front of the previous match.
    qsizetype end = text.size();
    for (qint64 count = 0;; ++count) {
        // lastStart is the last start at which a match still ends before end. In "abab" searching
        // "ab", end 4 gives a match at 2, then end 2 gives a match at 0, so mode 7 returns (0,2).
        const qsizetype lastStart = end - length;
        if (lastStart < 0)
            return std::nullopt;
        const qsizetype at = text.lastIndexOf(search, lastStart, sensitivity);
        if (at < 0)
            return std::nullopt;
        if (count == wanted)
            return TextRange{at, length};
        // A match at 0 leaves no text in front of it for a further search.
        if (at == 0)
            return std::nullopt;
        end = at;
    }
}

QString RenameActionHelper::insertIntoInFrontOfExistingText(const std::optional<QString>& insertion,
                                                            const QString& name, const QString& search,
                                                            qint64 mode, quint32 mask, OutputContext& context)
{
    // With no insertion or no occurrence, the name is returned unchanged and nothing is marked.
    if (!insertion)
        return name;
    const std::optional<TextRange> found = findOccurrenceIn(name, search, mode, mask);
    if (!found)
        return name;
    // The index is the boundary that composedCharacterBoundary gives at the match start. The same
    // index is used for the marks and for the splice.
    const qint64 index = insertionIndexInFrontOf(name, *found);
    markInsertion(index, insertion->size(), context);
    return RenameActionHelper::stringByInserting(name, index, *insertion);
}

QString RenameActionHelper::insertIntoAfterExistingText(const std::optional<QString>& insertion,
                                                        const QString& name, const QString& search,
                                                        qint64 mode, quint32 mask, OutputContext& context)
{
    if (!insertion)
        return name;
    const std::optional<TextRange> found = findOccurrenceIn(name, search, mode, mask);
    if (!found)
        return name;
    const qint64 index = insertionIndexAfter(name, *found);
    markInsertion(index, insertion->size(), context);
    return RenameActionHelper::stringByInserting(name, index, *insertion);
}

std::optional<qint64> RenameActionHelper::insertionIndexForPosition(const QString& name, qint64 position,
                                                                    qint64 fromEnd)
{
    // A negative position counts as beyond any name.
    if (position < 0 || position > name.size())
        return std::nullopt;
    // With fromEnd 0 the position counts from the start. Otherwise it counts back from the end: in
    // a 5-unit name, position 2 asks for a boundary at 3.
    if (fromEnd == 0)
        return composedCharacterBoundary(name, position, false);
    return composedCharacterBoundary(name, name.size() - position, true);
}

qint64 RenameActionHelper::insertionIndexInFrontOf(const QString& name, const TextRange& occurrence)
{
    return composedCharacterBoundary(name, occurrence.location, true);
}

qint64 RenameActionHelper::insertionIndexAfter(const QString& name, const TextRange& occurrence)
{
    return composedCharacterBoundary(name, occurrence.location + occurrence.length, false);
}

QString RenameActionHelper::insertIntoAtPosition(const std::optional<QString>& insertion, const QString& name,
                                                 qint64 position, qint64 fromEnd, OutputContext& context)
{
    return insertAtPosition(insertion, name, position, fromEnd, true, context);
}

QString RenameActionHelper::insertIntoAlreadyExistingAtPosition(const std::optional<QString>& insertion,
                                                                const QString& name, qint64 position,
                                                                qint64 fromEnd, OutputContext& context)
{
    return insertAtPosition(insertion, name, position, fromEnd, false, context);
}

QString RenameActionHelper::insertAtPosition(const std::optional<QString>& insertion, const QString& name,
                                             qint64 position, qint64 fromEnd, bool markSource,
                                             OutputContext& context)
{
    if (!insertion)
        return name;
    const std::optional<qint64> index = insertionIndexForPosition(name, position, fromEnd);
    if (!index)
        return name;
    // The result script always gets the inserted range. The source script gets a position only
    // when markSource is set, which insertIntoAtPosition sets and
    // insertIntoAlreadyExistingAtPosition does not.
    addRangeToResultNameChangeScriptInContext(*index, insertion->size(), context);
    if (markSource)
        addPositionToSourceNameChangeScriptInContext(*index, context);
    return stringByInserting(name, *index, *insertion);
}

QString RenameActionHelper::stringByInserting(const QString& name, qint64 index, const QString& insertion)
{
    QString result;
    result.reserve(name.size() + insertion.size());
    // The name is split at index, with the insertion placed between the two parts.
    result.append(QStringView(name).left(index));
    result.append(insertion);
    result.append(QStringView(name).mid(index));
    return result;
}

QString RenameActionHelper::descriptionForPosition(qint64 position, qint64 fromEnd)
{
    // Any non-zero fromEnd chooses the phrase for counting from the end. The number and the phrase
    // fill the two placeholders of the template in that order.
    const char* phrase = fromEnd != 0 ? "RenameActionHelper.fromTheEnd" : "RenameActionHelper.fromTheStart";
    return ActionStrings::format(u"%ld %@"_s,
                                 {QString::number(position), ActionStrings::userDescription(phrase)});
}

QString RenameActionHelper::descriptionForOccurrenceSearchMode(qint64 mode)
{
    // Modes 0 to 11 each have a key here, and the mode is the index.
    static constexpr const char* kKeys[] = {
        "RenameActionHelper.1", "RenameActionHelper.2",  "RenameActionHelper.3",  "RenameActionHelper.4",
        "RenameActionHelper.5", "RenameActionHelper.6",  "RenameActionHelper.7",  "RenameActionHelper.8",
        "RenameActionHelper.9", "RenameActionHelper.10", "RenameActionHelper.11", "RenameActionHelper.12"};
    return phraseOfTable(kKeys, std::size(kKeys), mode);
}

QString RenameActionHelper::descriptionForOccurrenceRemoveAnywhereMode(qint64 mode)
{
    static constexpr const char* kKeys[] = {
        "RenameActionHelper.removeAnywhere.1",  "RenameActionHelper.removeAnywhere.2",
        "RenameActionHelper.removeAnywhere.3",  "RenameActionHelper.removeAnywhere.4",
        "RenameActionHelper.removeAnywhere.5",  "RenameActionHelper.removeAnywhere.6",
        "RenameActionHelper.removeAnywhere.7",  "RenameActionHelper.removeAnywhere.8",
        "RenameActionHelper.removeAnywhere.9",  "RenameActionHelper.removeAnywhere.10",
        "RenameActionHelper.removeAnywhere.11", "RenameActionHelper.removeAnywhere.12"};
    return phraseOfTable(kKeys, std::size(kKeys), mode);
}

QString RenameActionHelper::descriptionForOccurrenceReplacementMode(qint64 mode)
{
    // This table has 13 entries, because mode 0 means every occurrence. Modes 1 to 6 mean the 1st
    // to 6th occurrence, and 7 to 12 mean the last to the 6th to last, as in the replace modes.
    static constexpr const char* kKeys[] = {
        "RenameActionHelper.allOccurences", "RenameActionHelper.only1st",
        "RenameActionHelper.only2nd",       "RenameActionHelper.only3rd",
        "RenameActionHelper.only4th",       "RenameActionHelper.only5th",
        "RenameActionHelper.only6th",       "RenameActionHelper.onlyLast",
        "RenameActionHelper.only2ndLast",   "RenameActionHelper.only3rdLast",
        "RenameActionHelper.only4thLast",   "RenameActionHelper.only5thLast",
        "RenameActionHelper.only6thLast"};
    return phraseOfTable(kKeys, std::size(kKeys), mode);
}

QString RenameActionHelper::userDescriptionIgnore(qint64 flag)
{
    // Only flag 1 adds the ignoring-case phrase; any other value ends the description with a full
    // stop.
    return flag == 1 ? ActionStrings::userDescription("RenameActionHelper.ignoringCaseAtEndOfDescription")
                     : u"."_s;
}

} // namespace corvantis
