/*
 * Names music files from their tags through five patterns tried in order. `prepareParameters`
 * stores the four fallbacks and the placement fields, and `getFormattedString` resolves the
 * patterns against the file through the shared tag library. The subclasses keep that value and
 * differ only in name, description, placement and extra defaults. `AddMP3ToStartAction` drops an
 * empty value, and the classes derived from it inherit that.
 */
#include "actions/classic/MP3Action.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"
#include "tags/TagLibraryHelper.h"

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// The key order matches the columns of `kPatternSets`, because `selectPattern` indexes both with
// the same `i`.
const QString kPatternKeys[] = {u"pattern"_s, u"pattern1"_s, u"pattern2"_s, u"pattern3"_s, u"pattern4"_s};

// The ready-made sets of the pattern pop-up, one row per item.
const char16_t* const kPatternSets[5][5] = {
    {u"", u"", u"", u"", u""},
    {u"<Artist> - <Song>", u"<Song>", u"", u"", u""},
    {u"<Artist> - <Album> - <Song>", u"<Artist> - <Song>", u"<Song>", u"", u""},
    {u"<Artist> - <Album> - <Song> (<TrackNum>)", u"<Artist> - <Album> - <Song>", u"<Artist> - <Song>",
     u"<Song>", u""},
    {u"<Artist> - <Album> - <Song> (<TrackNum>/<NumTracks>)", u"<Artist> - <Album> - <Song> (<TrackNum>)",
     u"<Artist> - <Album> - <Song>", u"<Artist> - <Song>", u"<Song>"},
};

} // namespace

MP3Action::MP3Action()
{
    // Only the last fallback may ask for the alert, whatever the base would ask for.
    m_interactiveWarning = false;
}

QString MP3Action::actionName() const
{
    return u"MP3 rename"_s;
}

// These defaults are exactly ready-made set 2 of the pattern pop-up.
QVariantMap MP3Action::defaultParameters() const
{
    QVariantMap parameters = TagBasedAction::defaultParameters();
    parameters.insert(u"pattern"_s, u"<Artist> - <Album> - <Song>"_s);
    parameters.insert(u"pattern1"_s, u"<Artist> - <Song>"_s);
    parameters.insert(u"pattern2"_s, u"<Song>"_s);
    parameters.insert(u"pattern3"_s, QString());
    parameters.insert(u"pattern4"_s, QString());
    return parameters;
}

void MP3Action::prepareParameters()
{
    // The base is prepared first, and the fallbacks and placement are then read on top of it.
    TagBasedAction::prepareParameters();
    m_paramPattern1 = getParamString(u"pattern1"_s);
    m_paramPattern2 = getParamString(u"pattern2"_s);
    m_paramPattern3 = getParamString(u"pattern3"_s);
    m_paramPattern4 = getParamString(u"pattern4"_s);
    // The search term is read for every MP3 action, not only the existing-text ones. A missing
    // parameter gives an empty term, and a missing "mode" or "position" gives 0.
    m_placement.searchTerm = composedForm(getParamString(u"searchTerm"_s));
    m_placement.mode = getParamInt(u"mode"_s, 0);
    // Only an "ignoreCase" of exactly 1 sets the mask. Any other value, 2 for instance, leaves it
    // at 0.
    m_placement.mask = getParamInt(u"ignoreCase"_s, 0) == 1 ? 1u : 0u;
    m_placement.position = getParamInt(u"position"_s, 0);
}

// Reads the stored parameters directly instead of the prepared members, so it reflects the
// parameters even before they are prepared.
QStringList MP3Action::tagPatterns() const
{
    QStringList patterns;
    for (const QString& key : kPatternKeys)
        patterns.append(getParamString(key));
    return patterns;
}

std::optional<QString> MP3Action::getFormattedString(InputContext& input, QStringList* missingTags)
{
    // Preparing first makes sure the pattern members match the current parameters.
    ensureParametersPrepared();
    const TagLibraryHelper& library = TagLibraryHelper::sharedInstance();
    FileMO* file = input.file();
    QStringList missing;
    // The same `missing` list goes to every attempt, including the last one.
    for (const QString* pattern : {&m_paramPattern, &m_paramPattern1, &m_paramPattern2, &m_paramPattern3}) {
        // Passing false means no alert is asked for. An empty result counts as a failure here, so
        // resolving moves on to the next pattern.
        std::optional<QString> value = library.resolvePattern(*pattern, file, false, &missing);
        if (value && !value->isEmpty())
            return value;
    }
    // Only the last fallback asks for the alert: an empty one (the default) gives nothing and asks
    // nothing, while the file's row still says which tags had no value.
    std::optional<QString> value = library.resolvePattern(m_paramPattern4, file, true, &missing);
    // The missing tags are handed back only when even the last pattern gives no value. If
    // "pattern4" resolves to an empty text, that empty value is returned and `missingTags` is left
    // untouched.
    if (!value && missingTags)
        *missingTags = missing;
    return value;
}

// Plain "MP3 rename" passes on whatever `getFormattedString` returns, an empty text included.
std::optional<QString> MP3Action::resolvedValue(InputContext& input, QStringList* missingTags)
{
    return getFormattedString(input, missingTags);
}

void MP3Action::selectPattern(int item)
{
    // Items outside 0 to 4 leave all five patterns unchanged.
    if (item < 0 || item > 4)
        return;
    // All five keys are written, empty strings included. For example, item 1 sets "pattern" to
    // "<Artist> - <Song>" and "pattern1" to "<Song>", and clears "pattern2" to "pattern4".
    for (int i = 0; i < 5; ++i)
        setValueForKey(kPatternKeys[i], QString::fromUtf16(kPatternSets[item][i]));
}

QString MP3Action::getPatternDescription()
{
    ensureParametersPrepared();
    // The five placeholders are filled in the order the patterns are tried.
    return ActionStrings::format(
        ActionStrings::localized("using preferred pattern '%@', first falling back to '%@', then '%@', then "
                                 "'%@' and finally '%@'."),
        {m_paramPattern, m_paramPattern1, m_paramPattern2, m_paramPattern3, m_paramPattern4});
}

QString MP3Action::userDescription2()
{
    return ActionStrings::format(ActionStrings::localized("Rename MP3/AAC music files %@"),
                                 {getPatternDescription()});
}

QString AddMP3ToStartAction::actionName() const
{
    return u"Add MP3 to start"_s;
}

std::optional<QString> AddMP3ToStartAction::resolvedValue(InputContext& input, QStringList* missingTags)
{
    // An empty value becomes none, so adding at the front or end never adds empty text.
    // `AddMP3ToEndAction` inherits this.
    std::optional<QString> value = getFormattedString(input, missingTags);
    return value && !value->isEmpty() ? value : std::nullopt;
}

QString AddMP3ToStartAction::userDescription2()
{
    return ActionStrings::format(ActionStrings::localized("Add MP3/AAC tag(s) to beginning %@ "),
                                 {getPatternDescription()});
}

QString AddMP3ToEndAction::actionName() const
{
    return u"Add MP3 to end"_s;
}

QString AddMP3ToEndAction::userDescription2()
{
    return ActionStrings::format(ActionStrings::localized("Add MP3/AAC tag(s) to end %@ "),
                                 {getPatternDescription()});
}

QString InsertMP3AtPositionAction::actionName() const
{
    return u"Add MP3 at position"_s;
}

QVariantMap InsertMP3AtPositionAction::defaultParameters() const
{
    QVariantMap parameters = MP3Action::defaultParameters();
    // With "mode" 0 the position counts from the start, so by default the value goes at the very
    // start.
    parameters.insert(u"position"_s, qint64(0));
    parameters.insert(u"mode"_s, qint64(0));
    return parameters;
}

QString InsertMP3AtPositionAction::userDescription2()
{
    const QString patterns = getPatternDescription();
    return ActionStrings::format(
        ActionStrings::localized("Insert MP3/AAC tag(s) at position %@ %@"),
        {RenameActionHelper::descriptionForPosition(m_placement.position, m_placement.mode), patterns});
}

QString InsertMP3AfterExistingTextAction::actionName() const
{
    return u"Add MP3 to end of existing text"_s;
}

QVariantMap InsertMP3AfterExistingTextAction::defaultParameters() const
{
    QVariantMap parameters = MP3Action::defaultParameters();
    parameters.insert(u"searchTerm"_s, QString());
    parameters.insert(u"mode"_s, qint64(0));
    // "ignoreCase" defaults to 1, so after preparing the mask is 1 and the search ignores case.
    parameters.insert(u"ignoreCase"_s, qint64(1));
    return parameters;
}

QString InsertMP3AfterExistingTextAction::occurrenceDescription(const char* format)
{
    const QString patterns = getPatternDescription();
    // The format fills the occurrence-mode text and then the search term.
    QString description = ActionStrings::format(
        ActionStrings::localized(format),
        {RenameActionHelper::descriptionForOccurrenceSearchMode(m_placement.mode), m_placement.searchTerm});
    // For example, with the mask at 1 the result reads "… after <mode> 'x', while ignoring case,
    // using preferred pattern …".
    description += m_placement.mask == 1 ? ActionStrings::localized(", while ignoring case, ")
                                         : ActionStrings::localized(" ");
    return description + patterns;
}

QString InsertMP3AfterExistingTextAction::userDescription2()
{
    return occurrenceDescription("Insert MP3/AAC tag(s) after %@ '%@'");
}

QString InsertMP3InFrontOfExistingTextAction::actionName() const
{
    return u"Add MP3 in front of existing text"_s;
}

QString InsertMP3InFrontOfExistingTextAction::userDescription2()
{
    // This class inherits the defaults and `occurrenceDescription` from the after-text action, so
    // the two differ only in placement and wording.
    return occurrenceDescription("Insert MP3/AAC tag(s) in front of %@ '%@'");
}

} // namespace corvantis
