/*
 * Stores and loads the range settings of range-limited actions, and applies the subclass's
 * conversion to the whole name or to one chosen stretch. defaultParameters, ownParameterList and
 * setParameterList all pass each key through translateNewKeyToOldKey, so reads, writes and
 * defaults use the same names. transform branches on the mode. Simple converts everything and
 * blocks returns the fragment unchanged. Advanced lets StringExtractor cut the fragment into
 * pieces from a snapshot of the range variables, converts only the active pieces, and records
 * their ranges in the output's change scripts.
 */
#include "actions/modern/RangeBasedAction.h"

#include "actions/RenameActionHelper.h"
#include "actions/modern/StringExtractor.h"

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// The dotted names follow the nesting of RangeParam::AdvancedParameters, and the mode key alone
// sits at the top level.
const QString kRangeMode = u"mode"_s;
const QString kMainFromSelector = u"advanced.mainFromSelector"_s;
const QString kMainToSelector = u"advanced.mainToSelector"_s;
const QString kFromPositionWhichEnd = u"advanced.fromPosition.whichEnd"_s;
const QString kFromPositionPosition = u"advanced.fromPosition.position"_s;
const QString kFromOccurenceWhichEnd = u"advanced.fromOccurence.whichEnd"_s;
const QString kFromOccurenceString = u"advanced.fromOccurence.string"_s;
const QString kFromOccurenceWhichOccurence = u"advanced.fromOccurence.whichOccurence"_s;
const QString kFromOccurenceIgnoreCase = u"advanced.fromOccurence.ignoreCase"_s;
const QString kToPositionWhichEnd = u"advanced.toPosition.whichEnd"_s;
const QString kToPositionPosition = u"advanced.toPosition.position"_s;
const QString kToOccurenceWhichEnd = u"advanced.toOccurence.whichEnd"_s;
const QString kToOccurenceString = u"advanced.toOccurence.string"_s;
const QString kToOccurenceWhichOccurence = u"advanced.toOccurence.whichOccurence"_s;
const QString kToOccurenceIgnoreCase = u"advanced.toOccurence.ignoreCase"_s;
const QString kNumberOfCharacters = u"advanced.numberOfCharacters.numberOfCharacters"_s;
const QString kNumberOfCharactersWhichEnd = u"advanced.numberOfCharacters.whichEnd"_s;
const QString kForwardsOrBackwards = u"advanced.numberOfCharacters.forwardsOrBackwards"_s;

} // namespace

RangeBasedAction::RangeBasedAction() = default;

RangeBasedAction::~RangeBasedAction() = default;

QVariantMap RangeBasedAction::defaultParameters() const
{
    QVariantMap defaults;
    // Each key is translated before insertion. A subclass with an old-key table, such as the
    // deletion action with fromMode, can therefore get its defaults under its older names.
    auto put = [&](const QString& key, const QVariant& value) { defaults.insert(translateNewKeyToOldKey(key), value); };
    put(kRangeMode, qint64(0));
    // 2 is the raw value of MainAdvancedFromSelectorEnum::start and 3 is that of
    // MainAdvancedToSelectorEnum::end, so by default the stretch runs from the start to the end.
    put(kMainFromSelector, qint64(2));
    put(kMainToSelector, qint64(3));
    put(kFromPositionWhichEnd, qint64(0));
    put(kFromPositionPosition, qint64(0));
    put(kFromOccurenceWhichEnd, qint64(0));
    put(kFromOccurenceString, QString());
    put(kFromOccurenceWhichOccurence, qint64(0));
    put(kFromOccurenceIgnoreCase, true);
    put(kToPositionWhichEnd, qint64(0));
    put(kToPositionPosition, qint64(0));
    put(kToOccurenceWhichEnd, qint64(0));
    put(kToOccurenceString, QString());
    put(kToOccurenceWhichOccurence, qint64(0));
    put(kToOccurenceIgnoreCase, true);
    put(kNumberOfCharacters, qint64(0));
    put(kNumberOfCharactersWhichEnd, qint64(0));
    put(kForwardsOrBackwards, qint64(0));
    // The base defaults go in last. QVariantMap::insert replaces, so any key that both maps hold
    // keeps the ModernAction value.
    const QVariantMap base = ModernAction::defaultParameters();
    for (auto it = base.cbegin(); it != base.cend(); ++it)
        defaults.insert(it.key(), it.value());
    return defaults;
}

QVariantMap RangeBasedAction::ownParameterList() const
{
    QVariantMap list;
    auto put = [&](const QString& key, const QVariant& value) { list.insert(translateNewKeyToOldKey(key), value); };
    // Enums are stored through rawValue, so a list holds the numbers declared in RangeParam.h
    // rather than the declaration positions.
    const RangeParam::AdvancedParameters& a = m_advanced;
    put(kRangeMode, rawValue(m_mode->value()));
    put(kMainFromSelector, rawValue(a.mainFromSelector->value()));
    put(kMainToSelector, rawValue(a.mainToSelector->value()));
    put(kFromPositionWhichEnd, rawValue(a.fromPosition.whichEnd->value()));
    put(kFromPositionPosition, a.fromPosition.position->value());
    put(kFromOccurenceWhichEnd, rawValue(a.fromOccurence.whichEnd->value()));
    put(kFromOccurenceString, a.fromOccurence.string->value());
    put(kFromOccurenceWhichOccurence, rawValue(a.fromOccurence.whichOccurence->value()));
    put(kFromOccurenceIgnoreCase, a.fromOccurence.ignoreCase->value());
    put(kToPositionWhichEnd, rawValue(a.toPosition.whichEnd->value()));
    put(kToPositionPosition, a.toPosition.position->value());
    put(kToOccurenceWhichEnd, rawValue(a.toOccurence.whichEnd->value()));
    put(kToOccurenceString, a.toOccurence.string->value());
    put(kToOccurenceWhichOccurence, rawValue(a.toOccurence.whichOccurence->value()));
    put(kToOccurenceIgnoreCase, a.toOccurence.ignoreCase->value());
    put(kNumberOfCharacters, a.numberOfCharacters.numberOfCharacters->value());
    put(kForwardsOrBackwards, rawValue(a.numberOfCharacters.forwardsOrBackwards->value()));
    return list;
}

void RangeBasedAction::setParameterList(const QVariantMap& parameters)
{
    // The base reads its own keys first, and the calls below only set the range variables.
    ModernAction::setParameterList(parameters);
    auto key = [this](const QString& name) { return translateNewKeyToOldKey(name); };
    auto integer = [&](const QString& name) { return parameterInt(parameters, key(name), true); };
    auto flag = [&](const QString& name) { return parameterBool(parameters, key(name)); };
    auto text = [&](const QString& name) { return parameterString(parameters, key(name)); };
    // A case that is missing or names none falls back to this action's default for the key.
    const QVariantMap defaults = defaultParameters();
    auto raw = [&](const QString& name, auto fallback) {
        return parameterRaw(parameters, key(name), dicRawValue(key(name), defaults, fallback));
    };

    RangeParam::AdvancedParameters& a = m_advanced;
    m_mode->setValue(raw(kRangeMode, ConversionLimitsMode::simple));
    a.mainFromSelector->setValue(raw(kMainFromSelector, MainAdvancedFromSelectorEnum::start));
    a.mainToSelector->setValue(raw(kMainToSelector, MainAdvancedToSelectorEnum::end));
    a.fromPosition.whichEnd->setValue(raw(kFromPositionWhichEnd, WhichEndEnum::fromStart));
    // Integers, flags and texts get no default fallback here. What parameterInt, parameterBool and
    // parameterString return for a missing key decides their value.
    a.fromPosition.position->setValue(integer(kFromPositionPosition));
    a.fromOccurence.whichEnd->setValue(raw(kFromOccurenceWhichEnd, WhichEndEnum::fromStart));
    a.fromOccurence.string->setValue(text(kFromOccurenceString));
    a.fromOccurence.whichOccurence->setValue(raw(kFromOccurenceWhichOccurence, OccurenceEnum::firstOccurence));
    a.fromOccurence.ignoreCase->setValue(flag(kFromOccurenceIgnoreCase));
    a.toPosition.whichEnd->setValue(raw(kToPositionWhichEnd, WhichEndEnum::fromStart));
    a.toPosition.position->setValue(integer(kToPositionPosition));
    a.toOccurence.whichEnd->setValue(raw(kToOccurenceWhichEnd, WhichEndEnum::fromStart));
    a.toOccurence.string->setValue(text(kToOccurenceString));
    a.toOccurence.whichOccurence->setValue(raw(kToOccurenceWhichOccurence, OccurenceEnum::firstOccurence));
    a.toOccurence.ignoreCase->setValue(flag(kToOccurenceIgnoreCase));
    a.numberOfCharacters.numberOfCharacters->setValue(integer(kNumberOfCharacters));
    a.numberOfCharacters.forwardsOrBackwards->setValue(raw(kForwardsOrBackwards, ForwardsOrBackwardsEnum::next));
}

QString RangeBasedAction::transform(const QString& fragment, const QString&, InputContext&, OutputContext& output)
{
    // Simple and blocks return at once, and only advanced falls through to the extraction below.
    switch (m_mode->value()) {
    case ConversionLimitsMode::simple:
        return convertText(fragment);
    case ConversionLimitsMode::blocks:
        return fragment;
    case ConversionLimitsMode::advanced:
        break;
    }
    // The extractor works on a value snapshot rather than on the variables, so all pieces come
    // from one consistent set of settings.
    const std::vector<StringExtractorFragment> pieces =
        StringExtractor::extractFragments(fragment, m_advanced.snapshot());
    // Asked once per call. It decides which change script each active piece's source range goes
    // to.
    const bool deletion = marksRangesAsDeletion();
    QString result;
    // Reserving the fragment's length is enough unless convertText makes pieces longer.
    result.reserve(fragment.size());
    for (const StringExtractorFragment& piece : pieces) {
        if (!piece.active) {
            result.append(piece.string);
            continue;
        }
        // Example: the fragment abcdef has an active piece cd at location 2 with length 2. An
        // uppercasing convertText gives abCDef, with result range (2, 2) and source range (2, 2).
        const qsizetype before = result.size();
        result.append(convertText(piece.string));
        // A deletion records no result range. The deletion action's convertText returns an empty
        // string, so the piece leaves nothing behind, and the example above would give abef.
        if (!deletion)
            RenameActionHelper::addRangeToResultNameChangeScriptInContext(before, result.size() - before, output);
        // The source range is measured in the original fragment and the result range in the
        // growing result. Once an earlier piece changes length, the two ranges can start at
        // different offsets.
        if (deletion)
            RenameActionHelper::addDeletionRange(piece.range.location, piece.range.length, output);
        else
            RenameActionHelper::addRangeToSourceNameChangeScriptInContext(piece.range.location, piece.range.length,
                                                                          output);
    }
    return result;
}

} // namespace corvantis
