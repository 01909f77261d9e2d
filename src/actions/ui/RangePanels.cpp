// The range panel of the actions that change one stretch of a name, with the fragments of the case
// conversions and the "Move to:" row.
#include "actions/ui/ActionPanels.h"
#include "actions/ui/ModernActionPanels.h"
#include "actions/ui/PanelBuilder.h"

#include "actions/modern/ConvertToLowerCaseAction.h"
#include "actions/modern/ConvertToSentenceCaseAction.h"
#include "actions/modern/ConvertToTitleCaseAction.h"
#include "actions/modern/ConvertToUpperCaseAction.h"
#include "actions/modern/RangeBasedDeletionAction.h"
#include "actions/modern/RangeBasedMovingAction.h"
#include "toolkit/CommonUIElements.h"
#include "toolkit/TextField.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvantis {

using namespace panels;

namespace {

using RangeParam::AdvancedParameters;

const Items<WhichBlocksEnum>& blockItems()
{
    using E = WhichBlocksEnum;
    static const Items<E> items{
        {QObject::tr("First Block"), E::firstBlock},
        {QObject::tr("Second Block"), E::secondBlock},
        {QObject::tr("Third Block"), E::thirdBlock},
        {QObject::tr("Fourth Block"), E::fourthBlock},
        {QObject::tr("Fifth Block"), E::fifthBlock},
        {QObject::tr("Sixth Block"), E::sixthBlock},
        {QObject::tr("Last Block"), E::lastBlock},
        {QObject::tr("Second to Last Block"), E::secondToLastBlock},
        {QObject::tr("Third to Last Block"), E::thirdToLastBlock},
        {QObject::tr("Fourth to Last Block"), E::fourthToLastBlock},
        {QObject::tr("Fifth to Last Block"), E::fifthToLastBlock},
        {QObject::tr("Sixth to Last Block"), E::sixthToLastBlock},
    };
    return items;
}

// A pop-up and a divider line after it, for the "from" and "to" choosers.
QWidget* chooserRow(QWidget* popUp)
{
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(20, 0, 8, 0);
    layout->setSpacing(8);
    layout->addWidget(popUp);
    layout->addWidget(divider(), 1);
    return row;
}

QWidget* occurenceRow(PanelBuilder& b, RangeParam::OccurenceParameters& p)
{
    auto* row = new QWidget();
    auto* rows = stackLayout(row, 0, 8);
    rows->setSpacing(6);
    rows->addWidget(controlRow({b.popUp(p.whichEnd, Items<WhichEndEnum>{{QObject::tr("From the start of"),
                                                                          WhichEndEnum::fromStart},
                                                                         {QObject::tr("From the end of "),
                                                                          WhichEndEnum::fromEnd}}),
                                b.popUp(p.whichOccurence, occurenceItems())},
                               120));
    rows->addWidget(labelledRow(QString(), b.textField(p.string)));
    rows->addWidget(labelledRow(QString(), b.checkBox(QObject::tr("Ignore case"), p.ignoreCase)));
    return row;
}

QWidget* positionRow(PanelBuilder& b, const QString& label, RangeParam::PositionParameters& p)
{
    return controlRow({new QLabel(label), b.integerField(p.position, 0, 256), b.popUp(p.whichEnd, whichEndItems())},
                      0, true);
}

// Shown while the mode is advanced and the selector has the given case.
template <typename S, typename E>
void showWhileAdvanced(QWidget* row, RangeBasedAction& action, const std::shared_ptr<S>& selector, E selected)
{
    auto update = [row, &action, selector, selected] {
        row->setVisible(action.mode() == ConversionLimitsMode::advanced && selector->value() == selected);
    };
    action.modeVariable()->addHotListener([update](const auto&) { update(); }, row);
    selector->addHotListener([update](const auto&) { update(); }, row);
}

// The blocks rows: neither stored nor used, so the list lives with the panel.
QWidget* blocksRow(PanelBuilder& b, RangeBasedAction& action)
{
    auto* row = new QWidget();
    row->setObjectName(QStringLiteral("blocks"));
    auto* rows = stackLayout(row, 6, 8);
    rows->addWidget(labelledRow(QObject::tr("Separators:"), b.textField(action.blocks().separatorString)));
    auto* change = new QWidget();
    auto* list = new QVBoxLayout(change);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(2);
    rows->addWidget(labelledRow(QObject::tr("Change:"), change));
    auto blocks = std::make_shared<std::vector<std::shared_ptr<StraightReadWriteVariable<WhichBlocksEnum>>>>();
    blocks->push_back(makeVariable(WhichBlocksEnum::firstBlock));
    blocks->push_back(makeVariable(WhichBlocksEnum::secondBlock));
    auto rebuild = std::make_shared<std::function<void()>>();
    *rebuild = [list, blocks, rebuild_weak = std::weak_ptr<std::function<void()>>(rebuild), change] {
        while (QLayoutItem* old = list->takeAt(0)) {
            old->widget()->hide();
            old->widget()->deleteLater();
            delete old;
        }
        for (std::size_t at = 0; at < blocks->size(); ++at) {
            auto* line = new QWidget();
            PanelBuilder lineBuilder(line);
            auto* minus = new QToolButton();
            minus->setText(QStringLiteral("−"));
            minus->setAutoRaise(true);
            auto* plus = new QToolButton();
            plus->setText(QStringLiteral("+"));
            plus->setAutoRaise(true);
            auto* layout = new QHBoxLayout(line);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(lineBuilder.popUp((*blocks)[at], blockItems()));
            layout->addWidget(minus);
            layout->addWidget(plus);
            layout->addStretch(1);
            const std::weak_ptr<StraightReadWriteVariable<WhichBlocksEnum>> item = (*blocks)[at];
            auto where = [blocks, item] {
                const auto it = std::find(blocks->begin(), blocks->end(), item.lock());
                return it == blocks->end() ? -1 : static_cast<int>(it - blocks->begin());
            };
            QObject::connect(minus, &QToolButton::clicked, change, [blocks, where, rebuild_weak] {
                const int i = where();
                if (i >= 0 && blocks->size() > 1) {
                    blocks->erase(blocks->begin() + i);
                    if (const auto r = rebuild_weak.lock())
                        (*r)();
                }
            });
            QObject::connect(plus, &QToolButton::clicked, change, [blocks, where, rebuild_weak] {
                const int i = where();
                if (i >= 0) {
                    blocks->insert(blocks->begin() + i + 1, makeVariable(WhichBlocksEnum::firstBlock));
                    if (const auto r = rebuild_weak.lock())
                        (*r)();
                }
            });
            list->addWidget(line);
        }
    };
    (*rebuild)();
    // The rebuild function lives as long as the row.
    QObject::connect(row, &QObject::destroyed, [rebuild] { (void)rebuild; });
    return row;
}

} // namespace

QWidget* makeRangePanel(RangeBasedAction& action, QWidget* top, QWidget* beforeLastTwo)
{
    auto* panel = new QWidget();
    panel->setMinimumHeight(30);
    PanelBuilder b(panel);
    auto* stack = stackLayout(panel, 8, 8);
    AdvancedParameters& advanced = action.advanced();
    std::vector<QWidget*> rows;
    auto add = [&](QWidget* row, const char* name) {
        row->setObjectName(QString::fromLatin1(name));
        rows.push_back(row);
    };
    // a: the from chooser.
    add(chooserRow(b.popUp(advanced.mainFromSelector,
                           Items<MainAdvancedFromSelectorEnum>{
                               {QObject::tr("From Start"), MainAdvancedFromSelectorEnum::start},
                               {QObject::tr("From Text Position"), MainAdvancedFromSelectorEnum::position},
                               {QObject::tr("From Text Occurence"), MainAdvancedFromSelectorEnum::occurence}})),
        "a");
    add(positionRow(b, QObject::tr("From Position:"), advanced.fromPosition), "b");
    add(occurenceRow(b, advanced.fromOccurence), "c");
    add(chooserRow(b.popUp(advanced.mainToSelector,
                           Items<MainAdvancedToSelectorEnum>{
                               {QObject::tr("To the End"), MainAdvancedToSelectorEnum::end},
                               {QObject::tr("To Text Position"), MainAdvancedToSelectorEnum::position},
                               {QObject::tr("To Text Occurence"), MainAdvancedToSelectorEnum::occurence},
                               {QObject::tr("A Number of Characters"), MainAdvancedToSelectorEnum::numberOfCharacters}})),
        "d");
    add(positionRow(b, QObject::tr("To Position:"), advanced.toPosition), "e");
    add(occurenceRow(b, advanced.toOccurence), "f");
    add(controlRow({new QLabel(QObject::tr("The")),
                    b.popUp(advanced.numberOfCharacters.forwardsOrBackwards,
                            Items<ForwardsOrBackwardsEnum>{{QObject::tr("next"), ForwardsOrBackwardsEnum::next},
                                                           {QObject::tr("previous"), ForwardsOrBackwardsEnum::previous}}),
                    b.integerField(advanced.numberOfCharacters.numberOfCharacters, 0, 256),
                    new QLabel(QObject::tr("characters"))},
                   0, true),
        "g");
    auto* line = new QWidget();
    auto* lineLayout = new QHBoxLayout(line);
    lineLayout->setContentsMargins(8, 0, 8, 0);
    lineLayout->addWidget(divider());
    add(line, "h");
    add(blocksRow(b, action), "i");

    const auto isAdvanced = [](ConversionLimitsMode m) { return m == ConversionLimitsMode::advanced; };
    showWhile(rows[0], action.modeVariable(), isAdvanced);
    showWhileAdvanced(rows[1], action, advanced.mainFromSelector, MainAdvancedFromSelectorEnum::position);
    showWhileAdvanced(rows[2], action, advanced.mainFromSelector, MainAdvancedFromSelectorEnum::occurence);
    showWhile(rows[3], action.modeVariable(), isAdvanced);
    showWhileAdvanced(rows[4], action, advanced.mainToSelector, MainAdvancedToSelectorEnum::position);
    showWhileAdvanced(rows[5], action, advanced.mainToSelector, MainAdvancedToSelectorEnum::occurence);
    showWhileAdvanced(rows[6], action, advanced.mainToSelector, MainAdvancedToSelectorEnum::numberOfCharacters);
    showWhile(rows[7], action.modeVariable(), [](ConversionLimitsMode m) { return m != ConversionLimitsMode::simple; });
    showWhile(rows[8], action.modeVariable(), [](ConversionLimitsMode m) { return m == ConversionLimitsMode::blocks; });

    if (top)
        stack->addWidget(top);
    if (action.hasModeSelector()) {
        auto* selector = b.segments(action.modeVariable(),
                                    Items<ConversionLimitsMode>{{QObject::tr("Simple"), ConversionLimitsMode::simple},
                                                                {QObject::tr("Advanced"), ConversionLimitsMode::advanced}});
        auto* selectorRow = new QWidget();
        selectorRow->setObjectName(QStringLiteral("modeSelector"));
        auto* layout = new QHBoxLayout(selectorRow);
        layout->setContentsMargins(8, 0, 8, 0);
        layout->addStretch(1);
        layout->addWidget(selector);
        stack->addWidget(selectorRow);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The subclass's row goes before the divider and the blocks rows.
        if (beforeLastTwo && i == rows.size() - 2)
            stack->addWidget(beforeLastTwo);
        stack->addWidget(rows[i]);
    }
    stack->addStretch(1);

    action.observeVariables(action.modeVariable(), advanced.mainFromSelector, advanced.mainToSelector,
                            advanced.fromPosition.whichEnd, advanced.fromPosition.position,
                            advanced.toPosition.whichEnd, advanced.toPosition.position,
                            advanced.fromOccurence.whichEnd, advanced.fromOccurence.string,
                            advanced.fromOccurence.whichOccurence, advanced.fromOccurence.ignoreCase,
                            advanced.toOccurence.whichEnd, advanced.toOccurence.string,
                            advanced.toOccurence.whichOccurence, advanced.toOccurence.ignoreCase,
                            advanced.numberOfCharacters.numberOfCharacters,
                            advanced.numberOfCharacters.forwardsOrBackwards);
    return panel;
}

namespace {

QWidget* twoRowFragment(QWidget* first, QWidget* second)
{
    auto* fragment = new QWidget();
    fragment->setObjectName(QStringLiteral("topFragment"));
    auto* rows = stackLayout(fragment, 6, 2);
    rows->addWidget(labelledRow(QString(), first));
    rows->addWidget(labelledRow(QString(), second));
    return fragment;
}

QWidget* moveToRow(RangeBasedMovingAction& action)
{
    auto* row = new QWidget();
    row->setObjectName(QStringLiteral("moveTo"));
    PanelBuilder b(row);
    auto* rows = stackLayout(row, 8, 2);
    auto* heading = new QWidget();
    auto* headingLayout = new QHBoxLayout(heading);
    headingLayout->setContentsMargins(20, 0, 8, 0);
    headingLayout->setSpacing(8);
    headingLayout->addWidget(new QLabel(QObject::tr("Move to:")));
    headingLayout->addWidget(divider(), 1);
    rows->addWidget(heading);
    RangedMovingParameters& p = action.rangeMovingParam();
    rows->addWidget(controlRow({new QLabel(QObject::tr("Position:")), b.integerField(p.position, 0, 256),
                                b.popUp(p.whichEnd, whichEndItems())},
                               0, true));
    action.observeVariables(p.position, p.whichEnd);
    return row;
}

template <typename T, typename F> void registerRange(F build)
{
    T probe;
    registerActionPanel(probe.actionName(), [build](Action& action) -> QWidget* {
        if (auto* typed = dynamic_cast<T*>(&action))
            return build(*typed);
        return nullptr;
    });
}

} // namespace

void registerRangePanels()
{
    registerRange<ConvertToUpperCaseAction>([](ConvertToUpperCaseAction& a) { return makeRangePanel(a); });
    registerRange<ConvertToLowerCaseAction>([](ConvertToLowerCaseAction& a) { return makeRangePanel(a); });
    registerRange<RangeBasedDeletionAction>([](RangeBasedDeletionAction& a) { return makeRangePanel(a); });
    registerRange<RangeBasedMovingAction>(
        [](RangeBasedMovingAction& a) { return makeRangePanel(a, nullptr, moveToRow(a)); });
    registerRange<ConvertToTitleCaseAction>([](ConvertToTitleCaseAction& a) {
        auto* holder = new QWidget();
        PanelBuilder b(holder);
        TitleCaseParameters& p = a.titleCaseParam();
        auto* limits = b.popUp(p.wordLimitsVariable(),
                               Items<WordLimitsEnum>{
                                   {QObject::tr("Only spaces delimit words"), WordLimitsEnum::onlySpaces},
                                   {QObject::tr("All non-letter characters delimit words"),
                                    WordLimitsEnum::allNonLetterCharacters},
                                   {QObject::tr("All punctuation signs and spaces delimit words"),
                                    WordLimitsEnum::allPunctuation}});
        QWidget* fragment = twoRowFragment(
            limits, b.stateCheckBox(QObject::tr("Force letters to lowercase where appropriate"),
                                    p.forceLettersToLowercaseVariable()));
        holder->setParent(fragment);
        holder->hide();
        a.observeVariables(p.wordLimitsVariable(), p.forceLettersToLowercaseVariable());
        return makeRangePanel(a, fragment);
    });
    registerRange<ConvertToSentenceCaseAction>([](ConvertToSentenceCaseAction& a) {
        auto* holder = new QWidget();
        PanelBuilder b(holder);
        SentenceCaseParameters& p = a.sentenceCaseParameters();
        QWidget* fragment = twoRowFragment(
            b.stateCheckBox(QObject::tr("Force letters to lowercase where appropriate"), p.forceToLowercaseVariable()),
            b.stateCheckBox(QObject::tr("Capitalize proper nouns"), p.capitalizeProperNounsVariable()));
        holder->setParent(fragment);
        holder->hide();
        a.observeVariables(p.forceToLowercaseVariable(), p.capitalizeProperNounsVariable());
        return makeRangePanel(a, fragment);
    });
}

} // namespace corvantis
