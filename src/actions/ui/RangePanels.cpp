// The range panel of the actions that change one stretch of a name, with the fragments of the case
// conversions and the "Move to:" row.
#include "actions/ui/ActionPanels.h"
#include "actions/ui/ModernActionPanels.h"
#include "actions/ui/PanelBuilder.h"
#include "actions/ui/PanelDirectives.h"

#include "actions/modern/ConvertToLowerCaseAction.h"
#include "actions/modern/ConvertToSentenceCaseAction.h"
#include "actions/modern/ConvertToTitleCaseAction.h"
#include "actions/modern/ConvertToUpperCaseAction.h"
#include "actions/modern/RangeBasedDeletionAction.h"
#include "actions/modern/RangeBasedMovingAction.h"
#include "toolkit/CommonUIElements.h"
#include "toolkit/FragmentStackView.h"
#include "toolkit/commons/CombinedVariable.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace corvantis {

using namespace panels;

namespace {

using RangeParam::AdvancedParameters;

// The static list is built on the first call, with its titles translated at that moment. Later
// calls return the same list.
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

using namespace LayoutRecipeNamespace;

// Declared ahead because makeRangePanel uses it, while its definition comes later in the second
// anonymous namespace.
FragmentWall* modeSelectorFragmentFor(RangeBasedAction& action);

// Gives a combined boolean that is true only while the mode is advanced and the selector holds
// `selected`. For example, mode simple with selector position gives false.
template <typename S, typename E>
auto shownWhileAdvanced(RangeBasedAction& action, const std::shared_ptr<S>& selector, E selected)
{
    using Mode = StraightReadWriteVariable<ConversionLimitsMode>;
    return CombinedVariable<bool, Mode, S>::create(
        action.modeVariable(), selector, [selected](const Mode& mode, const S& chosen) {
            return mode.value() == ConversionLimitsMode::advanced && chosen.value() == selected;
        });
}

using Fragment = bd::DynamicFragmentWall<bool>;
using ModeFragment = bd::DynamicFragmentWall<ConversionLimitsMode>;

// A pop-up 20 in from the left with a divider line after it, for the "from" and "to" choosers.
LayoutDirectiveList chooserLayout()
{
    // The popupButton and divider tags match the ones used by the a and d rows in makeRangePanel.
    return labelAndControlRowRecipe(Tag::popupButton(), Tag::divider());
}

// The tags popupButton1, popupButton2, input and checkbox must match those that occurenceLayout
// positions.
BuildDirectiveList occurenceRow(RangeParam::OccurenceParameters& p)
{
    return directives(
        popUp(p.whichEnd, Items<WhichEndEnum>{{QObject::tr("From the start of"), WhichEndEnum::fromStart},
                                              {QObject::tr("From the end of "), WhichEndEnum::fromEnd}})
            .tag(LayoutTag::popupButton1()),
        popUp(p.whichOccurence, occurenceItems()).tag(LayoutTag::popupButton2()),
        okField(p.string).tag(LayoutTag::input()),
        checkbox(QObject::tr("Ignore case"), p.ignoreCase).tag(LayoutTag::checkbox()));
}

LayoutDirectiveList occurenceLayout()
{
    // The first pop-up sits 8 from the top at the field column offset, and the second sits 8 after
    // it on the same baseline. The field goes below the first pop-up, the check box goes 8 under
    // the field at its left edge, and the bottom inset of 8 closes the row.
    const Tag first = Tag::popupButton1(), second = Tag::popupButton2(), field = Tag::input(),
              box = Tag::checkbox();
    return layoutDirectives(
        first.pinTop(8), first.pinLeft(corvantis::LayoutHelper().firstTextFieldHorizontalOffset),
        second.after(first, 8), second.alignBaseline(first), textFieldBelowRecipe(field, first),
        box.below(field, 8), box.alignLeft(field), box.pinBottom(-8));
}

// The position field accepts 0 through 256, clamped as it is typed. Its tags pair with
// positionLayout.
BuildDirectiveList positionRow(const QString& label, RangeParam::PositionParameters& p)
{
    return directives(bd::StaticLabel(label).tag(LayoutTag::label()),
                      okIntegerField(p.position, 0, 256).tag(LayoutTag::input()),
                      popUp(p.whichEnd, whichEndItems()).tag(LayoutTag::popupButton()));
}

LayoutDirectiveList positionLayout()
{
    return centeredFieldAtTopRecipe(Tag::label(), Tag::input(), Tag::popupButton(), std::nullopt, 40);
}

// One row of the blocks list: a pop-up and the buttons that remove it and add one below it.
class BlocksList : public QWidget {
public:
    // Created with this widget as parent, so the layout is installed on the list itself.
    BlocksList()
        : m_rows(new QVBoxLayout(this))
    {
        // No outer margins, and 2 points between block rows.
        m_rows->setContentsMargins(0, 0, 0, 0);
        m_rows->setSpacing(2);
        // The blocks are neither stored nor used: the list lives with the panel.
        m_blocks.push_back(makeVariable(WhichBlocksEnum::firstBlock));
        m_blocks.push_back(makeVariable(WhichBlocksEnum::secondBlock));
        rebuild();
    }

private:
    // Throws away every row and builds one row per entry of m_blocks, in order.
    void rebuild()
    {
        // takeAt(0) returns null once the layout is empty. Rows are hidden at once but deleted
        // later, because rebuild runs from a press of a button inside one of these rows. Deleting
        // the layout item frees only the item, not its widget.
        while (QLayoutItem* old = m_rows->takeAt(0)) {
            old->widget()->hide();
            old->widget()->deleteLater();
            delete old;
        }
        for (const auto& block : m_blocks) {
            // The button handlers hold only a weak pointer, so a removed block is not kept alive.
            // An expired pointer finds no index.
            const std::weak_ptr<StraightReadWriteVariable<WhichBlocksEnum>> item = block;
            // Filled in by onBuild while the assembly is built, and used right after.
            Wall* line = nullptr;
            auto built = buildAssembly(evaluateBuilderClosure([&] {
                return directives(bd::Wall([&] {
                                      return directives(
                                          popUp(block, blockItems()).tag(LayoutTag::popupButton()),
                                          signButton(QStringLiteral("−"), [this, item] { remove(item); })
                                              .tag(LayoutTag::button1()),
                                          signButton(QStringLiteral("+"), [this, item] {
                                              addBelow(item);
                                          }).tag(LayoutTag::button2()));
                                  }).onBuild([&](Wall* w) { line = w; }));
            }));
            // The row widget keeps its own assembly, so deleting the row on the next rebuild also
            // unbinds its pop-up.
            Assembly& assembly = keepAssembly(line, std::move(built));
            const Tag popUpTag = Tag::popupButton(), minus = Tag::button1(), plus = Tag::button2();
            // The pop-up is flush left, top and bottom. The minus button sits 8 after it, the plus
            // button 4 after the minus, and both are 20 by 20 and centred on the pop-up.
            applyLayoutDirectives(
                layoutDirectives(popUpTag.pinLeftFlush(), popUpTag.pinTop(0), popUpTag.pinBottomFlush(),
                                 minus.after(popUpTag, 8), minus.alignCenterY(popUpTag), minus.width(20),
                                 minus.height(20), plus.after(minus, 4), plus.alignCenterY(popUpTag),
                                 plus.width(20), plus.height(20)),
                line);
            // Finalized only after the row's layout directives are applied, the same order that
            // makeRangePanel and buildFragment follow.
            assembly.finalize();
            m_rows->addWidget(line);
        }
    }

    // A flat button. Its low compression resistance lets the 20 by 20 constraints win over the
    // size of its sign.
    static TypedDirective<PushButtonBrick, NullBinding> signButton(const QString& sign,
                                                                   std::function<void()> press)
    {
        return bd::PushButton(sign)
            .withButtonPressFunction(std::move(press))
            .configure([](PushButtonBrick* button) {
                button->setFlat(true);
                setContentCompressionResistancePriority(button, Qt::Horizontal, LayoutPriority::defaultLow);
                setContentCompressionResistancePriority(button, Qt::Vertical, LayoutPriority::defaultLow);
            });
    }

    // Gives the position of the block in the list, or -1 when the pointer has expired or the block
    // is no longer listed.
    [[nodiscard]] int indexOf(const std::weak_ptr<StraightReadWriteVariable<WhichBlocksEnum>>& item) const
    {
        const auto it = std::find(m_blocks.begin(), m_blocks.end(), item.lock());
        return it == m_blocks.end() ? -1 : static_cast<int>(it - m_blocks.begin());
    }

    void remove(const std::weak_ptr<StraightReadWriteVariable<WhichBlocksEnum>>& item)
    {
        const int at = indexOf(item);
        // The size check keeps at least one row. With a single block, pressing minus does nothing.
        if (at >= 0 && m_blocks.size() > 1) {
            m_blocks.erase(m_blocks.begin() + at);
            rebuild();
        }
    }

    void addBelow(const std::weak_ptr<StraightReadWriteVariable<WhichBlocksEnum>>& item)
    {
        const int at = indexOf(item);
        if (at >= 0) {
            // The new row goes right after the pressed one and starts as the first block. For
            // example, pressing plus on row 0 of [first, second] gives [first, first, second].
            m_blocks.insert(m_blocks.begin() + at + 1, makeVariable(WhichBlocksEnum::firstBlock));
            rebuild();
        }
    }

    // Owned by this widget. Each rebuild empties it and fills it again.
    QVBoxLayout* m_rows;
    // Order here is row order. The list owns every block variable.
    std::vector<std::shared_ptr<StraightReadWriteVariable<WhichBlocksEnum>>> m_blocks;
};

} // namespace

// Builds the shared range panel as a vertical stack of rows tagged a to i, with their layouts
// applied from inside each row. The optional top and beforeLastTwo fragments are inserted into the
// finished stack.
QWidget* makeRangePanel(RangeBasedAction& action, FragmentWall* top, FragmentWall* beforeLastTwo)
{
    AdvancedParameters& advanced = action.advanced();
    // notSimple is true only in simple mode, and hiddenUnless inverts its flag. Each is the
    // predicate given to a dynamic fragment below.
    const auto notSimple = [](const ConversionLimitsMode& m) { return m == ConversionLimitsMode::simple; };
    const auto hiddenUnless = [](const bool& shown) { return !shown; };
    // Created without a parent. It enters the panel through the embedded container of row i and
    // lives as long as the panel.
    auto* blocks = new BlocksList();
    // Each row gets a letter tag so that its layout can be applied after the build through
    // assembly[tag].
    const auto rows = [&] {
        return directives(
            ModeFragment::visibleWhenEqualTo(
                action.modeVariable(), ConversionLimitsMode::advanced,
                [&] {
                    // The "from" chooser: a pop-up and a divider, laid out by chooserLayout.
                    return directives(
                        popUp(advanced.mainFromSelector,
                              Items<MainAdvancedFromSelectorEnum>{
                                  {QObject::tr("From Start"), MainAdvancedFromSelectorEnum::start},
                                  {QObject::tr("From Text Position"), MainAdvancedFromSelectorEnum::position},
                                  {QObject::tr("From Text Occurence"),
                                   MainAdvancedFromSelectorEnum::occurence}})
                            .tag(LayoutTag::popupButton()),
                        bd::HorizontalDivider().tag(LayoutTag::divider()));
                })
                .tag(LayoutTag::a()),
            Fragment(
                hiddenUnless,
                shownWhileAdvanced(action, advanced.mainFromSelector, MainAdvancedFromSelectorEnum::position),
                [&] { return positionRow(QObject::tr("From Position:"), advanced.fromPosition); })
                .tag(LayoutTag::b()),
            Fragment(hiddenUnless,
                     shownWhileAdvanced(action, advanced.mainFromSelector,
                                        MainAdvancedFromSelectorEnum::occurence),
                     [&] { return occurenceRow(advanced.fromOccurence); })
                .tag(LayoutTag::c()),
            ModeFragment::visibleWhenEqualTo(
                action.modeVariable(), ConversionLimitsMode::advanced,
                [&] {
                    // The "to" chooser, which adds the number-of-characters choice that row g
                    // depends on.
                    return directives(
                        popUp(advanced.mainToSelector,
                              Items<MainAdvancedToSelectorEnum>{
                                  {QObject::tr("To the End"), MainAdvancedToSelectorEnum::end},
                                  {QObject::tr("To Text Position"), MainAdvancedToSelectorEnum::position},
                                  {QObject::tr("To Text Occurence"), MainAdvancedToSelectorEnum::occurence},
                                  {QObject::tr("A Number of Characters"),
                                   MainAdvancedToSelectorEnum::numberOfCharacters}})
                            .tag(LayoutTag::popupButton()),
                        bd::HorizontalDivider().tag(LayoutTag::divider()));
                })
                .tag(LayoutTag::d()),
            Fragment(
                hiddenUnless,
                shownWhileAdvanced(action, advanced.mainToSelector, MainAdvancedToSelectorEnum::position),
                [&] { return positionRow(QObject::tr("To Position:"), advanced.toPosition); })
                .tag(LayoutTag::e()),
            Fragment(
                hiddenUnless,
                shownWhileAdvanced(action, advanced.mainToSelector, MainAdvancedToSelectorEnum::occurence),
                [&] { return occurenceRow(advanced.toOccurence); })
                .tag(LayoutTag::f()),
            Fragment(hiddenUnless,
                     shownWhileAdvanced(action, advanced.mainToSelector,
                                        MainAdvancedToSelectorEnum::numberOfCharacters),
                     [&] {
                         // Reads as "The next/previous N characters", with N from 0 to 256.
                         return directives(
                             bd::StaticLabel(QObject::tr("The")).tag(LayoutTag::label1()),
                             popUp(advanced.numberOfCharacters.forwardsOrBackwards,
                                   Items<ForwardsOrBackwardsEnum>{
                                       {QObject::tr("next"), ForwardsOrBackwardsEnum::next},
                                       {QObject::tr("previous"), ForwardsOrBackwardsEnum::previous}})
                                 .tag(LayoutTag::popupButton()),
                             okIntegerField(advanced.numberOfCharacters.numberOfCharacters, 0, 256)
                                 .tag(LayoutTag::input()),
                             bd::StaticLabel(QObject::tr("characters")).tag(LayoutTag::label2()));
                     })
                .tag(LayoutTag::g()),
            ModeFragment(notSimple, action.modeVariable(),
                         [&] { return directives(bd::HorizontalDivider().tag(LayoutTag::divider())); })
                .tag(LayoutTag::h()),
            ModeFragment::visibleWhenEqualTo(action.modeVariable(), ConversionLimitsMode::blocks, [&] {
                // The blocks mode row: the separators field, the "Change:" label and the embedded
                // block list, which is named "blocks" so it can be found by name.
                return directives(
                    bd::StaticLabel(QObject::tr("Separators:")).tag(LayoutTag::label1()),
                    okField(action.blocks().separatorString).tag(LayoutTag::input1()),
                    bd::StaticLabel(QObject::tr("Change:")).tag(LayoutTag::label2()),
                    named(bd::EmbeddedContainer(blocks, {}).tag(LayoutTag::tableView()), u"blocks"_s));
            }).tag(LayoutTag::i()));
    };
    // Set by onBuild during buildAssembly. Everything after the build depends on it.
    Wall* panel = nullptr;
    auto built = buildAssembly(evaluateBuilderClosure([&] {
        return directives(bd::Wall([&] {
                              return directives(bd::FragmentStackView(rows)
                                                    .configure([](FragmentStackView* stack) {
                                                        stack->setOrientation(Qt::Vertical);
                                                        // The rows' own insets space them.
                                                        stack->setSpacing(0);
                                                    })
                                                    .tag(LayoutTag::inner()));
                          })
                              .tag(LayoutTag::container())
                              .onBuild([&](Wall* w) { panel = w; }));
    }));
    // Keeps the panel at least 30 high.
    panel->setMinimumHeight(30);
    // Ties the panel's bindings to the panel's lifetime.
    Assembly& assembly = keepAssembly(panel, std::move(built));
    const Tag inner = Tag::inner();
    // The stack sits 8 inside the panel's top and bottom edges and fills its width.
    applyLayoutDirectives(
        layoutDirectives(inner.pinTop(8), inner.pinBottom(-8), inner.fillContainer(AxisEnum::x)), panel);
    // Applies a layout inside the row view found by its tag.
    const auto in = [&assembly](const LayoutTagPtr& row, const LayoutDirectiveList& list) {
        applyLayoutDirectives(list, assembly[row]);
    };
    in(LayoutTag::a(), chooserLayout());
    in(LayoutTag::b(), positionLayout());
    in(LayoutTag::c(), occurenceLayout());
    in(LayoutTag::d(), chooserLayout());
    in(LayoutTag::e(), positionLayout());
    in(LayoutTag::f(), occurenceLayout());
    // The label goes 8 before the direction pop-up and shares the number field's baseline.
    const Tag the = Tag::label1(), direction = Tag::popupButton();
    in(LayoutTag::g(),
       layoutDirectives(centeredFieldAtTopRecipe(direction, Tag::input(), Tag::label2(), std::nullopt, 40),
                        the.before(direction, 8), the.alignBaseline(Tag::input())));
    const Tag line = Tag::divider();
    // The divider row sits 8 in from each side, with no vertical inset.
    in(LayoutTag::h(),
       layoutDirectives(line.pinLeft(8), line.pinRight(-8), line.pinTop(0), line.pinBottomFlush()));
    const Tag separators = Tag::label1(), change = Tag::label2(), list = Tag::tableView();
    // The "Change:" label is set 17 from the separators label and right-aligned with it. The list
    // sits 8 below it at the field column offset, 400 wide, with an 8 bottom inset.
    in(LayoutTag::i(),
       layoutDirectives(labelledTextFieldAtTopRecipe(separators, Tag::input1(), 6),
                        change.relationship(separators, SmartLayoutDirectionsType::top,
                                            SmartLayoutDirectionsType::bottom, 17),
                        change.alignRight(separators), list.below(change, 8),
                        list.pinLeft(corvantis::LayoutHelper().firstTextFieldHorizontalOffset),
                        list.width(400), list.pinBottom(-8)));
    // Finalized after every row layout is applied.
    assembly.finalize();

    // The extra fragments are inserted after finalize, each already built with its own assembly.
    // The mode selector goes in first and the top fragment above it, giving top, selector, a to i.
    // beforeLastTwo then lands above h and i.
    auto* stack = assembly.view<FragmentStackView>(LayoutTag::inner());
    if (action.hasModeSelector())
        stack->insertFragmentAtTop(modeSelectorFragmentFor(action));
    if (top)
        stack->insertFragmentAtTop(top);
    if (beforeLastTwo)
        stack->insertFragmentAboveLastTwo(beforeLastTwo);
    // Every row is as wide as the panel, so the rows' right-hand controls end at its edge.
    for (const auto& row : stack->arrangedSubviews())
        applyLayoutDirectives(layoutDirectives(View(row).fillContainer(AxisEnum::x)), stack);

    // Registers with the action the mode, both selectors and every value that the advanced rows
    // edit.
    action.observeVariables(
        action.modeVariable(), advanced.mainFromSelector, advanced.mainToSelector,
        advanced.fromPosition.whichEnd, advanced.fromPosition.position, advanced.toPosition.whichEnd,
        advanced.toPosition.position, advanced.fromOccurence.whichEnd, advanced.fromOccurence.string,
        advanced.fromOccurence.whichOccurence, advanced.fromOccurence.ignoreCase,
        advanced.toOccurence.whichEnd, advanced.toOccurence.string, advanced.toOccurence.whichOccurence,
        advanced.toOccurence.ignoreCase, advanced.numberOfCharacters.numberOfCharacters,
        advanced.numberOfCharacters.forwardsOrBackwards);
    return panel;
}

namespace {

// Builds a row of its own, for the steps that add one to the range panel; it keeps its assembly.
FragmentWall* buildFragment(const QString& name, const std::function<BuildDirectiveList()>& children,
                            const LayoutDirectiveList& layout)
{
    // Set by onBuild. The fragment keeps its own assembly, so it survives wherever the stack later
    // places it.
    FragmentWall* fragment = nullptr;
    auto built = buildAssembly(evaluateBuilderClosure([&] {
        return directives(
            named(bd::FragmentWall(children), name).onBuild([&](FragmentWall* w) { fragment = w; }));
    }));
    Assembly& assembly = keepAssembly(fragment, std::move(built));
    applyLayoutDirectives(layout, fragment);
    assembly.finalize();
    return fragment;
}

// The Simple/Advanced switch at the top right.
FragmentWall* modeSelectorFragmentFor(RangeBasedAction& action)
{
    // Pinned 8 from the top-right corner with an 8 bottom inset.
    const Tag control = Tag::segmentedControl();
    return buildFragment(
        u"modeSelector"_s,
        [&] {
            return directives(segments(action.modeVariable(),
                                       Items<ConversionLimitsMode>{
                                           {QObject::tr("Simple"), ConversionLimitsMode::simple},
                                           {QObject::tr("Advanced"), ConversionLimitsMode::advanced}})
                                  .tag(LayoutTag::segmentedControl()));
        },
        layoutDirectives(control.pinTopRight(8), control.pinBottom(-8)));
}

// Two controls in the field column, one under the other.
LayoutDirectiveList twoRowLayout()
{
    // The first control sits at the top of the field column with 6 above it, and the second sits
    // below it as the last field.
    return layoutDirectives(fixedWidthTextFieldAtTopRecipe(Tag::button1(), 6),
                            lastTextFieldBelowRecipe(Tag::button2(), Tag::button1()));
}

FragmentWall* moveToFragment(RangeBasedMovingAction& action)
{
    RangedMovingParameters& p = action.rangeMovingParam();
    // The heading sits 8 from the top and 20 from the left. The divider follows it 8 to the right,
    // is centred on it and runs to 8 from the right edge. The position row goes below the heading.
    const Tag heading = Tag::label(), line = Tag::divider();
    FragmentWall* fragment = buildFragment(
        u"moveTo"_s,
        [&] {
            return directives(bd::StaticLabel(QObject::tr("Move to:")).tag(LayoutTag::label()),
                              bd::HorizontalDivider().tag(LayoutTag::divider()),
                              bd::StaticLabel(QObject::tr("Position:")).tag(LayoutTag::label1()),
                              okIntegerField(p.position, 0, 256).tag(LayoutTag::input()),
                              popUp(p.whichEnd, whichEndItems()).tag(LayoutTag::popupButton()));
        },
        layoutDirectives(heading.pinTop(8), heading.pinLeft(20), line.after(heading, 8),
                         line.alignCenterY(heading), line.pinRight(-8),
                         centeredFieldBelowRecipe(Tag::label1(), Tag::input(), Tag::popupButton(),
                                                  std::nullopt, Tag::label(), 40)));
    // Registers the two move-to values with the action.
    action.observeVariables(p.position, p.whichEnd);
    return fragment;
}

// A T is default-constructed only to read its action name, so T must be default-constructible. The
// builder returns null for an action of any other type.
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
    // The moving action adds its "Move to:" fragment above the last two rows.
    registerRange<RangeBasedMovingAction>(
        [](RangeBasedMovingAction& a) { return makeRangePanel(a, nullptr, moveToFragment(a)); });
    registerRange<ConvertToTitleCaseAction>([](ConvertToTitleCaseAction& a) {
        TitleCaseParameters& p = a.titleCaseParam();
        // Created without a parent because stateCheckbox needs an owner before the fragment
        // exists. The reparenting below ties the mirror variables to the fragment.
        auto* keeper = new QObject();
        FragmentWall* fragment = buildFragment(
            u"topFragment"_s,
            [&] {
                return directives(
                    inColumn(popUp(p.wordLimitsVariable(),
                                   Items<WordLimitsEnum>{
                                       {QObject::tr("Only spaces delimit words"), WordLimitsEnum::onlySpaces},
                                       {QObject::tr("All non-letter characters delimit words"),
                                        WordLimitsEnum::allNonLetterCharacters},
                                       {QObject::tr("All punctuation signs and spaces delimit words"),
                                        WordLimitsEnum::allPunctuation}}))
                        .tag(LayoutTag::button1()),
                    inColumn(stateCheckbox(QObject::tr("Force letters to lowercase where appropriate"),
                                           p.forceLettersToLowercaseVariable(), keeper))
                        .tag(LayoutTag::button2()));
            },
            twoRowLayout());
        keeper->setParent(fragment);
        // Registers the two title-case variables with the action.
        a.observeVariables(p.wordLimitsVariable(), p.forceLettersToLowercaseVariable());
        return makeRangePanel(a, fragment);
    });
    registerRange<ConvertToSentenceCaseAction>([](ConvertToSentenceCaseAction& a) {
        SentenceCaseParameters& p = a.sentenceCaseParameters();
        // Follows the same keeper pattern as title case, so the two check boxes' mirror variables
        // live as long as the fragment.
        auto* keeper = new QObject();
        FragmentWall* fragment = buildFragment(
            u"topFragment"_s,
            [&] {
                return directives(
                    inColumn(stateCheckbox(QObject::tr("Force letters to lowercase where appropriate"),
                                           p.forceToLowercaseVariable(), keeper))
                        .tag(LayoutTag::button1()),
                    inColumn(stateCheckbox(QObject::tr("Capitalize proper nouns"),
                                           p.capitalizeProperNounsVariable(), keeper))
                        .tag(LayoutTag::button2()));
            },
            twoRowLayout());
        keeper->setParent(fragment);
        a.observeVariables(p.forceToLowercaseVariable(), p.capitalizeProperNounsVariable());
        return makeRangePanel(a, fragment);
    });
}

} // namespace corvantis
