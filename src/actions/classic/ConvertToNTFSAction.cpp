/*
 * Makes whole file names acceptable to Windows NTFS and SMB. The constructor builds the set of
 * refused characters, and `prepareParameters` picks the filler and derives three variants of it
 * that do not recreate the fault they repair. `processNameWithPathWithInputContext` applies
 * `processTheNameOneTime` repeatedly until a round leaves the name unchanged. Reserved device
 * names are compared case-insensitively against the whole name.
 */
#include "actions/classic/ConvertToNTFSAction.h"

#include "actions/ActionStrings.h"

#include <array>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

const QString kFillerCharacterKey = u"fillerCharacter"_s;
const QString kUnderscore = u"_"_s;
const QString kSpace = u" "_s;
const QString kDot = u"."_s;

// These are matched against the whole name only, so "con" is caught but "con.txt" is not.
const std::array<QString, 23> kReservedNames = {
    u"CON"_s,  u"PRN"_s,  u"AUX"_s,  u"NUL"_s,  u"COM1"_s, u"COM2"_s, u"COM3"_s,  u"COM4"_s,
    u"COM5"_s, u"COM6"_s, u"COM7"_s, u"COM8"_s, u"COM9"_s, u"LPT1"_s, u"LPT2"_s,  u"LPT3"_s,
    u"LPT4"_s, u"LPT5"_s, u"LPT6"_s, u"LPT7"_s, u"LPT8"_s, u"LPT9"_s, u"CLOCK$"_s};

bool isReservedName(const QString& name)
{
    for (const QString& reserved : kReservedNames) {
        if (name.compare(reserved, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

ConvertToNTFSAction::ConvertToNTFSAction()
    : m_illegalCharacters(u"\"*/<>?\\|[]=+<>;:,"_s)
{
    // Appends the control characters U+0001 to U+001F to the refused set.
    for (char16_t c = 0x01; c <= 0x1F; ++c)
        m_illegalCharacters += QChar(c);
}

QString ConvertToNTFSAction::actionName() const
{
    return u"Convert to NTFS"_s;
}

QVariantMap ConvertToNTFSAction::defaultParameters() const
{
    QVariantMap parameters = BaseAction::defaultParameters();
    parameters.insert(u"fragmentSelection"_s, qint64(0));
    parameters.insert(kFillerCharacterKey, kUnderscore);
    return parameters;
}

void ConvertToNTFSAction::prepareParameters()
{
    BaseAction::prepareParameters();
    m_paramFragmentSelectionMode = 0;
    // An empty filler is kept, which makes each refused character simply disappear.
    QString filler = limitTextFieldInputTo1Character(kFillerCharacterKey);
    // A filler that is itself refused would be replaced again every round, so it is reset to "_"
    // in the stored parameter as well as here.
    if (!filler.isEmpty() && m_illegalCharacters.contains(filler)) {
        setValueForKey(kFillerCharacterKey, kUnderscore);
        filler = kUnderscore;
    }
    m_paramFillerCharacter = filler;
    // A "." or " " here would put back the final dot or a trailing space it replaces.
    m_paramComputedFillerCharacterForLastCharacter =
        (filler == kDot || filler == kSpace) ? kUnderscore : filler;
    // An empty filler would leave a reserved name unchanged, so "_" is used then, and also for "."
    // or " ".
    m_paramComputedFillerCharacterForMakingAUniqueName =
        (filler.isEmpty() || filler == kDot || filler == kSpace) ? kUnderscore : filler;
    // A space would recreate the outer spaces being replaced.
    m_paramComputedFillerCharacterForReplacingLeadingAndTrailingSpaces =
        filler == kSpace ? kUnderscore : filler;
}

QString ConvertToNTFSAction::processNameWithPathWithInputContext(const QString& fragment, const QString&,
                                                                 InputContext&)
{
    ensureParametersPrepared();
    QString name = fragment;
    // Each round either settles the name or moves it towards a settled one; the bound only guards
    // against a filler nobody foresaw.
    for (qsizetype round = 0; round <= fragment.size() + 8; ++round) {
        QString next = processTheNameOneTime(name);
        if (next == name)
            break;
        name = std::move(next);
    }
    return name;
}

QString ConvertToNTFSAction::processTheNameOneTime(const QString& name) const
{
    // A reserved name only gets the filler appended this round: "nul" becomes "nul_", and the next
    // round applies the other rules.
    if (isReservedName(name))
        return name + m_paramComputedFillerCharacterForMakingAUniqueName;
    QString result;
    result.reserve(name.size());
    for (const QChar c : name) {
        if (m_illegalCharacters.contains(c))
            result += m_paramFillerCharacter;
        else
            result += c;
    }
    // Trailing spaces are replaced first, then leading ones, each space by one filler. With filler
    // "-", "  a b " becomes "--a b-" and the inner space stays.
    result = recursivelyReplaceLeadingSpaces(recursivelyReplaceTrailingSpaces(result));
    if (result.isEmpty())
        result = m_paramFillerCharacter.isEmpty() ? kUnderscore : m_paramFillerCharacter;
    // Only one final dot goes per round: with filler "_", "a.." becomes "a._".
    if (result.endsWith(u'.')) {
        result.chop(1);
        result += m_paramComputedFillerCharacterForLastCharacter;
    }
    return result;
}

QString ConvertToNTFSAction::recursivelyReplaceTrailingSpaces(const QString& name) const
{
    qsizetype end = name.size();
    while (end > 0 && name.at(end - 1) == u' ')
        --end;
    // `name.size() - end` is the number of trailing spaces, so the length is kept.
    return name.left(end) +
           m_paramComputedFillerCharacterForReplacingLeadingAndTrailingSpaces.repeated(name.size() - end);
}

QString ConvertToNTFSAction::recursivelyReplaceLeadingSpaces(const QString& name) const
{
    qsizetype start = 0;
    while (start < name.size() && name.at(start) == u' ')
        ++start;
    return m_paramComputedFillerCharacterForReplacingLeadingAndTrailingSpaces.repeated(start) +
           name.mid(start);
}

QString ConvertToNTFSAction::userDescription2()
{
    ensureParametersPrepared();
    // The description shows the filler as chosen, not the derived variants.
    return ActionStrings::format(
        ActionStrings::localized(
            "Make file names Windows NTFS/SMB compatible, using '%@' as filler character."),
        {m_paramFillerCharacter});
}

} // namespace corvantis
