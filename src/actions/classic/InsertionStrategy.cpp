/*
 * Strategies that put a piece of text into a name for an owning action. Each strategy reads its
 * parameters from the action given through setAction. The transposition adapter passes that owner
 * on to its wrapped strategy. It feeds the wrapped strategy the moved text and the remaining name
 * taken from the input context's extras. A missing text makes the concrete strategies return the
 * name unchanged.
 */
#include "actions/classic/InsertionStrategy.h"

#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"
#include "actions/classic/BaseAction.h"

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

const QString kModeKey = u"mode"_s;
const QString kPositionKey = u"position"_s;
const QString kSearchTermKey = u"searchTerm"_s;

} // namespace

std::optional<QString> InsertionStrategy::insert(const std::optional<QString>&, const QString&, InputContext&,
                                                 OutputContext&)
{
    // The base yields no name at all, whereas the subclasses return the name unchanged when they
    // have no text.
    return std::nullopt;
}

std::optional<QString> AddAtFrontInsertionStrategy::insert(const std::optional<QString>& text,
                                                           const QString& name, InputContext&,
                                                           OutputContext& output)
{
    if (!text)
        return name;
    // Inserting "A_" into "file" marks the range at 0 with length 2 and gives "A_file".
    RenameActionHelper::addRangeToResultNameChangeScriptInContext(0, text->size(), output);
    return *text + name;
}

std::optional<QString> AddToEndInsertionStrategy::insert(const std::optional<QString>& text,
                                                         const QString& name, InputContext&,
                                                         OutputContext& output)
{
    if (!text)
        return name;
    // Appending "_B" to "file" marks the range at 4 with length 2, which is the old name's length.
    RenameActionHelper::addRangeToResultNameChangeScriptInContext(name.size(), text->size(), output);
    return name + *text;
}

QVariantMap PositionInsertionStrategy::defaultParameters() const
{
    return {{kModeKey, qint64(0)}, {kPositionKey, qint64(0)}};
}

std::optional<QString> PositionInsertionStrategy::insert(const std::optional<QString>& text,
                                                         const QString& name, InputContext&,
                                                         OutputContext& output)
{
    BaseAction* owner = action();
    // Without an owner, both the position and the mode fall back to 0.
    const qint64 position = owner ? owner->getParamInt(kPositionKey, 0) : 0;
    const qint64 mode = owner ? owner->getParamInt(kModeKey, 0) : 0;
    return RenameActionHelper::insertIntoAtPosition(text, name, position, mode, output);
}

QVariantMap InFrontOfExistingTextInsertionStrategy::defaultParameters() const
{
    // The key is m_ignoreCaseKey, so setIgnoreCaseKey must run before the defaults are built for
    // the renamed key to appear in them.
    return {{kSearchTermKey, QString()}, {kModeKey, qint64(0)}, {m_ignoreCaseKey, qint64(1)}};
}

InFrontOfExistingTextInsertionStrategy::SearchParameters
InFrontOfExistingTextInsertionStrategy::readSearchParameters() const
{
    SearchParameters parameters;
    // Without an owner the search term is empty, and the mode and mask are both 0.
    if (BaseAction* owner = action()) {
        parameters.search = composedForm(owner->getParamString(kSearchTermKey));
        parameters.mode = owner->getParamInt(kModeKey, 0);
        // An absent parameter reads as 0 here, giving a case-sensitive search, even though the
        // defaults set it to 1. Only exactly 1 ignores case.
        parameters.mask = owner->getParamInt(m_ignoreCaseKey, 0) == 1 ? 1u : 0u;
    }
    return parameters;
}

std::optional<QString> InFrontOfExistingTextInsertionStrategy::insert(const std::optional<QString>& text,
                                                                      const QString& name, InputContext&,
                                                                      OutputContext& output)
{
    const SearchParameters p = readSearchParameters();
    return RenameActionHelper::insertIntoInFrontOfExistingText(text, name, p.search, p.mode, p.mask, output);
}

std::optional<QString> AfterExistingTextInsertionStrategy::insert(const std::optional<QString>& text,
                                                                  const QString& name, InputContext&,
                                                                  OutputContext& output)
{
    const SearchParameters p = readSearchParameters();
    return RenameActionHelper::insertIntoAfterExistingText(text, name, p.search, p.mode, p.mask, output);
}

TranspositionInsertionStrategyAdapter::TranspositionInsertionStrategyAdapter(
    std::unique_ptr<InsertionStrategy> wrapped)
    : m_insertionStrategy(std::move(wrapped))
{
}

void TranspositionInsertionStrategyAdapter::setInsertionStrategy(std::unique_ptr<InsertionStrategy> strategy)
{
    m_insertionStrategy = std::move(strategy);
    // A newly set strategy gets the current owner at once, and later owners reach it through
    // setAction.
    if (m_insertionStrategy)
        m_insertionStrategy->setAction(action());
}

void TranspositionInsertionStrategyAdapter::setAction(BaseAction* owner)
{
    InsertionStrategy::setAction(owner);
    if (m_insertionStrategy)
        m_insertionStrategy->setAction(owner);
}

QVariantMap TranspositionInsertionStrategyAdapter::defaultParameters() const
{
    // The adapter has no parameters of its own; without a wrapped strategy it offers none.
    return m_insertionStrategy ? m_insertionStrategy->defaultParameters() : QVariantMap();
}

std::optional<QString> TranspositionInsertionStrategyAdapter::insert(const std::optional<QString>&,
                                                                     const QString&, InputContext& input,
                                                                     OutputContext& output)
{
    // With nothing wrapped, it behaves like the base and yields no name.
    if (!m_insertionStrategy)
        return std::nullopt;
    // The adapter ignores its own text and name arguments. An absent "textAsFound" becomes
    // nullopt, and the wrapped strategies then return the name without inserting anything.
    const auto textAsFound = input.extras.constFind(u"textAsFound"_s);
    const std::optional<QString> text =
        textAsFound != input.extras.cend() ? std::optional<QString>(textAsFound->toString()) : std::nullopt;
    // An absent "nameMinusText" reads as an empty string.
    const QString nameMinusText = input.extras.value(u"nameMinusText"_s).toString();
    return m_insertionStrategy->insert(text, nameMinusText, input, output);
}

} // namespace corvantis
