/*
 * Implements the replace-text step in two modes: a single search and replacement, or an ordered
 * list of replace/with pairs with their own ignore-case and occurrence settings. Parameters are
 * read from and written to a flat map, with the list stored as maps holding replace and with keys;
 * malformed entries are skipped on load. Each list item reports edits to the action through a
 * callback guarded by a liveness token. transform hands simple mode to the shared replacement
 * helper with marking, while list mode applies each pair in turn without marking.
 */
#include "actions/modern/ModernReplaceTextAction.h"

#include "actions/ActionStrings.h"
#include "actions/OstrelReplacementActionHelper.h"
#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"
#include "actions/classic/ReplaceTextAction.h"
#include "platform/Log.h"
#include "toolkit/commons/StringHelpers.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {
// Each step is loaded several times a run (the list, the window, each pipeline): traced on request.
Q_LOGGING_CATEGORY(lcReplaceText, "corvantis.actions.modern", QtInfoMsg)
} // namespace

namespace {

const QString kMode = u"mode"_s;
const QString kSearchTerm = u"searchTerm"_s;
const QString kReplacementTerm = u"replacementTerm"_s;
const QString kReplacementMode = u"replacementMode"_s;
const QString kIgnoreCase = u"ignoreCase"_s;
const QString kAdvancedIgnoreCase = u"advanced.ignoreCase"_s;
const QString kAdvancedOccurenceMode = u"advanced.occurenceMode"_s;
const QString kItems = u"replaceTextListItems"_s;
const QString kReplace = u"replace"_s;
const QString kWith = u"with"_s;

} // namespace

ReplaceTextListItem::ReplaceTextListItem(const QString& replace, const QString& with,
                                         const std::function<void()>& onChange)
    : m_replace(makeVariable(replace))
    , m_with(makeVariable(with))
{
    // Listeners are attached only when a callback is given, so items built without one stay
    // silent.
    if (onChange) {
        m_replace->addColdListener([onChange](const QString&) { onChange(); });
        m_with->addColdListener([onChange](const QString&) { onChange(); });
    }
}

ModernReplaceTextAction::ModernReplaceTextAction() = default;

ModernReplaceTextAction::~ModernReplaceTextAction() = default;

QString ModernReplaceTextAction::baseActionName() const
{
    return u"Replace text"_s;
}

std::shared_ptr<ReplaceTextListItem> ModernReplaceTextAction::makeItem(const QString& replace,
                                                                       const QString& with)
{
    // A panel may keep an item after the action is gone.
    std::weak_ptr<int> alive = m_alive;
    // this is captured raw; checking the weak token first keeps an item that outlives the action
    // from calling into it.
    return std::make_shared<ReplaceTextListItem>(replace, with, [this, alive] {
        if (!alive.expired())
            parameterValueDidChange();
    });
}

void ModernReplaceTextAction::setParameterList(const QVariantMap& parameters)
{
    traceLine(lcReplaceText(), "ModernReplaceTextAction setParameterList");
    ModernAction::setParameterList(parameters);
    // parameterRaw falls back to the given enum value when the key is missing or unusable.
    mode->setValue(parameterRaw(parameters, kMode, ModernReplaceTextMode::simple));
    paramSearchTerm->setValue(parameterString(parameters, kSearchTerm));
    paramReplacementTerm->setValue(parameterString(parameters, kReplacementTerm));
    paramReplacementMode->setValue(
        parameterRaw(parameters, kReplacementMode, ModernReplaceTextOccurenceModeEnum::allOccurences));
    paramIgnoreCase->setValue(parameterBool(parameters, kIgnoreCase));
    advancedParams.setIgnoreCase(parameterBool(parameters, kAdvancedIgnoreCase));
    advancedParams.setOccurenceMode(
        parameterRaw(parameters, kAdvancedOccurenceMode, ModernReplaceTextOccurenceModeEnum::allOccurences));

    const auto items = parameters.constFind(kItems);
    // A missing or non-list entry returns early and leaves the current list as it was.
    if (items == parameters.cend() || items->typeId() != QMetaType::QVariantList)
        return;
    ReplaceTextList list;
    for (const QVariant& entry : items->toList()) {
        const QVariantMap pair = entry.toMap();
        const auto replace = pair.constFind(kReplace);
        const auto with = pair.constFind(kWith);
        // An entry is kept only if it is a map whose replace and with values are both strings; for
        // instance, {replace: "a"} alone is dropped.
        if (entry.typeId() != QMetaType::QVariantMap || replace == pair.cend() || with == pair.cend() ||
            replace->typeId() != QMetaType::QString || with->typeId() != QMetaType::QString)
            continue;
        list.push_back(makeItem(replace->toString(), with->toString()));
    }
    // The list is replaced as a whole, in the stored order.
    replaceItemList->setValue(list);
}

QVariantMap ModernReplaceTextAction::ownParameterList() const
{
    QVariantList items;
    for (const auto& item : replaceItemList->value())
        items.append(QVariantMap{{kReplace, item->replace()}, {kWith, item->with()}});
    return {
        {kMode, rawValue(mode->value())},
        {kSearchTerm, paramSearchTerm->value()},
        {kReplacementTerm, paramReplacementTerm->value()},
        {kReplacementMode, rawValue(paramReplacementMode->value())},
        {kIgnoreCase, paramIgnoreCase->value()},
        {kAdvancedIgnoreCase, advancedParams.ignoreCase()},
        {kAdvancedOccurenceMode, rawValue(advancedParams.occurenceMode())},
        {kItems, items},
    };
}

QVariantMap ModernReplaceTextAction::defaultParameters() const
{
    // The default list holds one empty pair, so list mode starts with one row.
    return {
        {kMode, qint64(0)},
        {kSearchTerm, QString()},
        {kReplacementTerm, QString()},
        {kReplacementMode, qint64(0)},
        {kIgnoreCase, true},
        {kAdvancedIgnoreCase, true},
        {kAdvancedOccurenceMode, qint64(0)},
        {kItems, QVariantList{QVariantMap{{kReplace, QString()}, {kWith, QString()}}}},
    };
}

QString ModernReplaceTextAction::userDescription2()
{
    // Simple mode describes its single term and occurrence phrase; list mode quotes all the
    // replace texts, then all the with texts, each joined with commas.
    if (mode->value() == ModernReplaceTextMode::simple) {
        return ActionStrings::format(
            ActionStrings::localized("Replace %@'%@' with '%@'%@"),
            {ReplaceTextAction::occurrencePhraseOfReplacementMode(rawValue(paramReplacementMode->value())),
             paramSearchTerm->value(), paramReplacementTerm->value(),
             RenameActionHelper::userDescriptionIgnore(paramIgnoreCase->value() ? 1 : 0)});
    }
    QStringList replaces;
    QStringList withs;
    for (const auto& item : replaceItemList->value()) {
        replaces.append(item->replace());
        withs.append(item->with());
    }
    return ActionStrings::format(
        ActionStrings::localized("Replace %@ with %@%@"),
        {quotedJoinedWithCommaSpace(replaces), quotedJoinedWithCommaSpace(withs),
         RenameActionHelper::userDescriptionIgnore(advancedParams.ignoreCase() ? 1 : 0)});
}

QString ModernReplaceTextAction::transform(const QString& fragment, const QString& inputPath,
                                           InputContext& input, OutputContext& output)
{
    // The name arrives composed; composing the search text too lets a letter typed with a separate
    // accent find the same letter written as one character.
    if (mode->value() == ModernReplaceTextMode::simple) {
        return OstrelReplacementActionHelper::processName(
            fragment, inputPath, input, output, composedForm(paramSearchTerm->value()),
            paramReplacementTerm->value(), rawValue(paramReplacementMode->value()), paramIgnoreCase->value(),
            false);
    }
    QString text = fragment;
    // Both list-mode settings are read once and applied to every pair.
    const qint64 occurences = rawValue(advancedParams.occurenceMode());
    const bool ignoreCase = advancedParams.ignoreCase();
    // Pairs apply in order, each to the previous output, so with a→b followed by b→c, the name "a"
    // ends as "c".
    for (const auto& item : replaceItemList->value()) {
        // No ranges are recorded in list mode, so the preview marks no changes for it.
        text = OstrelReplacementActionHelper::processWithoutMarkingName(
            text, inputPath, input, output, composedForm(item->replace()), item->with(), occurences,
            ignoreCase, false);
    }
    return text;
}

} // namespace corvantis
