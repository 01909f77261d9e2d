/*
 * Shared fixtures for the command-window tests. TraceCapture redirects ranking trace lines into a
 * list for as long as it lives. PlainItem is a minimal MatchingItem whose execute and shift
 * follow-up call optional hooks. actionItem builds a free-standing ActionMatchingItem with a
 * chosen intrinsic score. commandWindowChain copies the evaluator chain that a
 * BrennicMatchingItemList prepares, so that tests rank items without opening a list.
 */
#pragma once

#include "commandwindow/ActionMatchingItem.h"
#include "commandwindow/BrennicMatchingItemList.h"
#include "commandwindow/ItemScoreEvaluator.h"
#include "commandwindow/MatchingItem.h"
#include "commandwindow/RankingTrace.h"

#include <QStringList>

#include <memory>

namespace corvantis::test {

// Collects the ranking's trace lines while it lives, so that tests neither print them nor lose them.
class TraceCapture {
public:
    // Installs a sink that appends each trace line to lines; a second live capture would replace
    // this sink.
    TraceCapture()
    {
        rankingtrace::setSink([this](const QString& line) { lines.append(line); });
    }
    // Clears the sink so that no later trace line reaches a destroyed object.
    ~TraceCapture() { rankingtrace::setSink({}); }
    // Copying is deleted because the installed lambda captures this; a copy would leave the sink
    // writing into the original.
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    QStringList lines;
};

// A plain entry that is not an action: groups and members for drilling, and items without weights.
class PlainItem : public MatchingItem {
public:
    // The title serves as identifier, pString and title; the path is returned as eStrings, so a
    // path of {"Times"} puts the item under the Times group when drilling.
    PlainItem(QString title, QStringList path = {}, MatchingItemKind kind = MatchingItemKind::stateOption)
        : m_title(std::move(title))
        , m_path(std::move(path))
        , m_kind(kind)
    {
    }

    [[nodiscard]] QString identifier() const override { return m_title; }
    [[nodiscard]] QString pString() const override { return m_title; }
    [[nodiscard]] QStringList eStrings() const override { return m_path; }
    [[nodiscard]] QString category() const override { return {}; }
    // Holds whatever the last ranking stored through setMatchingScore; it starts at 0.0.
    [[nodiscard]] double matchingScore() const override { return m_score; }
    void setMatchingScore(double score) override { m_score = score; }
    [[nodiscard]] QString title() const override { return m_title; }
    [[nodiscard]] MatchingItemKind kind() const override { return m_kind; }
    [[nodiscard]] bool isEnabled() const override { return true; }
    void execute() override
    {
        if (onExecute)
            onExecute();
    }
    void performShiftFollowUp() override
    {
        if (onShiftFollowUp)
            onShiftFollowUp();
    }
    // Always false, so executing a PlainItem leaves the pop-up open.
    [[nodiscard]] bool shouldDismissBeforeExecution() const override { return false; }

    std::function<void()> onExecute;
    std::function<void()> onShiftFollowUp;

private:
    QString m_title;
    QStringList m_path;
    MatchingItemKind m_kind;
    double m_score = 0.0;
};

// The empty weak_ptr gives the item no owning list. eStrings.value(0) is an empty string when
// eStrings is empty rather than an out-of-range access.
inline std::shared_ptr<ActionMatchingItem> actionItem(const QString& title, const QStringList& eStrings,
                                                      double intrinsic)
{
    auto item = std::make_shared<ActionMatchingItem>(std::weak_ptr<MatchingItemList>(), title, eStrings,
                                                     eStrings.value(0), MatchingItemKind::item, nullptr);
    item->setIntrinsicScore(intrinsic);
    return item;
}

// The command window's evaluator chain.
inline ItemScoreEvaluator commandWindowChain()
{
    // The list exists only long enough to build its evaluators; the chain keeps its own copy of
    // the evaluator list once the list is destroyed on return.
    BrennicMatchingItemList list(nullptr);
    list.prepareEvaluators();
    ItemScoreEvaluator chain;
    chain.setEvaluators(list.itemScoreEvaluator().evaluators());
    return chain;
}

} // namespace corvantis::test
