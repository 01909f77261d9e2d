#include "actions/classic/ContentBasedAction.h"

using namespace Qt::StringLiterals;

namespace corvantis {

ContentBasedAction::~ContentBasedAction() = default;

void ContentBasedAction::initialize()
{
    m_contentStrategy = createContentStrategy();
    if (m_contentStrategy)
        m_contentStrategy->setAction(this);
    m_insertionStrategy = createInsertionStrategy();
    if (m_insertionStrategy)
        m_insertionStrategy->setAction(this);
    BaseAction::initialize();
}

QVariantMap ContentBasedAction::defaultParameters() const
{
    QVariantMap parameters = BaseAction::defaultParameters();
    const auto merge = [&parameters](const RenameActionStrategy* strategy) {
        if (!strategy)
            return;
        const QVariantMap defaults = strategy->defaultParameters();
        for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
            parameters.insert(it.key(), it.value());
    };
    // Strategies keep no state beyond their configuration, so fresh ones answer the same defaults.
    if (m_contentStrategy && m_insertionStrategy) {
        merge(m_contentStrategy.get());
        merge(m_insertionStrategy.get());
    } else {
        merge(createContentStrategy().get());
        merge(createInsertionStrategy().get());
    }
    return parameters;
}

void ContentBasedAction::prepareParameters()
{
    BaseAction::prepareParameters();
    if (m_contentStrategy)
        m_contentStrategy->prepareParameters();
    if (m_insertionStrategy)
        m_insertionStrategy->prepareParameters();
}

QString ContentBasedAction::processName(const QString& fragment, const QString& path, InputContext& input,
                                        OutputContext& output)
{
    ensureParametersPrepared();
    if (!m_contentStrategy || !m_insertionStrategy)
        return fragment;
    // What the strategies hand each other stays on this call's copy.
    InputContext copy = input;
    const std::size_t sourceMarks = output.sourceNameChangeScript.size();
    const std::size_t resultMarks = output.resultNameChangeScript.size();
    const std::optional<QString> text = m_contentStrategy->processName(fragment, path, copy, output);
    if (!text)
        return fragment;
    const std::optional<QString> placed = m_insertionStrategy->insert(text, fragment, copy, output);

    // Text cut out of the name must go back in somewhere: a place that does not exist (a position
    // beyond the end, an absent search text) leaves the name as it was rather than dropping the text.
    bool failed = !placed;
    const auto cut = copy.extras.constFind(u"textAsFound"_s);
    if (placed && cut != copy.extras.cend()) {
        const qsizetype remaining = copy.extras.value(u"nameMinusText"_s).toString().size();
        failed = placed->size() != remaining + cut->toString().size();
    }
    if (failed) {
        output.sourceNameChangeScript.resize(sourceMarks);
        output.resultNameChangeScript.resize(resultMarks);
        return fragment;
    }
    return *placed;
}

std::unique_ptr<ContentStrategy> ContentBasedAction::createContentStrategy() const
{
    return nullptr;
}

std::unique_ptr<InsertionStrategy> ContentBasedAction::createInsertionStrategy() const
{
    return nullptr;
}

} // namespace corvantis
