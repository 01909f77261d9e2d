// The parameter panels of the newer actions.
#include "actions/ui/ActionPanels.h"
#include "actions/ui/ModernActionPanels.h"
#include "actions/ui/PanelBuilder.h"
#include "actions/ui/PanelDirectives.h"
#include "actions/ui/ReplaceTextRows.h"

#include "actions/modern/CompletelyRenameAction.h"
#include "actions/modern/ConvertToLowerCaseAction.h"
#include "actions/modern/ConvertToSentenceCaseAction.h"
#include "actions/modern/ConvertToTitleCaseAction.h"
#include "actions/modern/ConvertToUpperCaseAction.h"
#include "actions/modern/DecodePercentEncodingAction.h"
#include "actions/modern/LexicalCaseConversionAction.h"
#include "actions/modern/ModernRegExAction.h"
#include "actions/modern/ModernRegExReplacementAction.h"
#include "actions/modern/ModernRemoveTrailingSpacesAction.h"
#include "actions/modern/ModernRemoveVowelsAction.h"
#include "actions/modern/ModernReplaceTextAction.h"
#include "actions/modern/RangeBasedDeletionAction.h"
#include "actions/modern/RangeBasedMovingAction.h"
#include "actions/modern/RegExSubstitution.h"
#include "actions/modern/RemoveEmojiAction.h"
#include "actions/modern/StripLeadingSpacesAction.h"
#include "toolkit/BricksFactory.h"
#include "toolkit/BricksLayoutValidator.h"
#include "toolkit/CommonUIElements.h"
#include "toolkit/FragmentStackView.h"
#include "toolkit/PopUpButton.h"

#include <QLabel>
#include <QMenu>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace corvantis {

using namespace panels;

namespace {

using namespace LayoutRecipeNamespace;
using A = LayoutAttribute;

// The pattern's problem, shown as soon as the panel exists and after every change, whether the
// pattern was typed or loaded from a preset or an undo step.
void followPatternProblems(ModernRegExBaseAction& action, QLabel* line, double width)
{
    // The listener holds the message variable only weakly, so it doesn't keep it alive; once the
    // variable is gone, lock() yields null and the new pattern is ignored.
    const std::weak_ptr<StraightVariable<QString>> message = action.patternValidationMessage;
    action.paramSearchPattern->addHotListener(
        [message](const QString& pattern) {
            if (const auto m = message.lock())
                m->setValue(RegExSubstitution::validationMessage(pattern));
        },
        line);
    // QPointer turns null when the label is destroyed, so this listener can fire after the panel
    // is gone and still not touch a dead widget.
    QPointer<QLabel> guarded = line;
    action.patternValidationMessage->addHotListener(
        [guarded, width](const QString& text) {
            if (!guarded)
                return;
            guarded->setText(text);
            // The text changes length, so it is re-wrapped for the given width on every update,
            // not only once.
            fitWrappedText(guarded, width);
            // An empty message means the pattern has no problem, and the label is hidden rather
            // than left as a blank line.
            guarded->setVisible(!text.isEmpty());
        },
        line);
}

// What differs between the two regular-expression panels: the second field's label, the capture
// keys for that label and field, the help anchor, and the second field's height, which both
// registrations set to 36.
struct RegExPanelTexts {
    QString secondLabel;
    QString secondLabelKey;
    QString secondInputKey;
    QString helpAnchor;
    double secondHeight;
};

// Builds the pattern panel for both regex actions. A non-null rearranging adds the "Use legacy
// library" switch and its constraints; the replacement action passes nullptr and gets no switch.
QWidget* regExPanel(ModernRegExBaseAction& action, const RegExPanelTexts& texts,
                    ModernRegExAction* rearranging)
{
    const corvantis::LayoutHelper metrics;
    const auto captures = std::make_shared<ViewCaptures>();
    // Records each built view in captures under its key, so the layout below can refer to the
    // controls by key after the build.
    const auto c = [&captures](const auto& directive, const QString& key) {
        return captured(directive, captures, key);
    };
    // Filled in by the onBuild callback. The code dereferences it right after buildAssembly
    // returns, so the callback must have run by then.
    Wall* panel = nullptr;
    BuildDirectiveList controls = directives(
        c(bd::StaticLabel(QObject::tr("Pattern:", "regex.pattern.label")), u"patternLabel"_s),
        c(okMultiLineField(action.paramSearchPattern), u"patternInput"_s),
        c(bd::StaticLabel(texts.secondLabel), texts.secondLabelKey),
        c(okMultiLineField(action.paramReplacementTerm), texts.secondInputKey),
        c(checkbox(QObject::tr("Ignore case", "regex.ignorecase.checkbox"), action.paramIgnoreCase),
          u"ignoreCaseCheckbox"_s),
        c(bd::DynamicLabel(AnyReadOnlyVariable<QString>(action.patternValidationMessage))
              .configure([](QLabel* label) { configureWarningLabel(label); }),
          u"validationLabel"_s),
        c(helpButton(texts.helpAnchor).mini(), u"helpButton"_s));
    // Appended after the help button, so the switch is the last control built.
    if (rearranging)
        controls.push_back(c(checkbox(QObject::tr("Use legacy library", "regex.uselegacy.checkbox"),
                                      rearranging->paramUseLegacyLibrary),
                             u"useLegacyCheckbox"_s));
    // The closures capture controls and panel by reference; they are only used inside this call.
    // The built assembly is handed to keepAssembly, which ties it to the panel and returns the
    // reference used for finalize.
    std::unique_ptr<Assembly> built = buildAssembly(evaluateBuilderClosure(
        [&] { return directives(bd::Wall([&] { return controls; }).onBuild([&](Wall* w) { panel = w; })); }));
    // The fields' column and the help button beside it need the standard width.
    panel->setMinimumSize(int(metrics.standardWidth), 30);
    Assembly& assembly = keepAssembly(panel, std::move(built));

    // The references resolve the keys that c recorded during the build; texts.secondInputKey must
    // match the key given to the second field above.
    const LayoutDirective pattern = captures->reference(u"patternInput"_s);
    const LayoutDirective second = captures->reference(texts.secondInputKey);
    const LayoutDirective ignoreCase = captures->reference(u"ignoreCaseCheckbox"_s);
    const LayoutDirective problem = captures->reference(u"validationLabel"_s);
    const LayoutDirective help = captures->reference(u"helpButton"_s);
    // The legacy switch goes on a row of its own under "Ignore case": at the right end of that row it
    // was out of sight whenever the panel scrolls sideways in a narrow column.
    const LayoutDirective lastSwitch = rearranging ? captures->reference(u"useLegacyCheckbox"_s) : ignoreCase;
    // From the top: the pattern label and field with gap 6, the pattern at height 100, the second
    // field below it at texts.secondHeight, then "Ignore case" left-aligned with it. The problem
    // label sits 4 below the last switch, spans the second field's width, and pins 2 from the
    // bottom, so it ends the panel. The help button sits 8 from the top and 8 after the pattern
    // field.
    LayoutDirectiveList layout = layoutDirectives(
        labelledTextFieldAtTopRecipe(captures->reference(u"patternLabel"_s), pattern, 6), pattern.height(100),
        labelledFieldBelowRecipe(captures->reference(texts.secondLabelKey), second, pattern),
        second.height(texts.secondHeight), textFieldBelowRecipe(ignoreCase, second),
        ignoreCase.alignLeft(second), problem.below(lastSwitch, 4), problem.alignLeft(second),
        problem.alignRight(second), problem.pinBottom(-2), help.pinTop(8), help.after(pattern, 8));
    // These constraints exist only when the switch was built: 6 below "Ignore case", left-aligned
    // with the second field.
    if (rearranging)
        appendLayoutDirectives(
            layout, layoutDirectives(lastSwitch.below(ignoreCase, 6), lastSwitch.alignLeft(second)));
    // The layout is applied before finalize, and the warning label is wired only after both.
    applyLayoutDirectives(layout, panel);
    assembly.finalize();
    // The label is looked up by its capture key and wrapped at the first text field's width.
    followPatternProblems(action, qobject_cast<QLabel*>(captures->view(u"validationLabel"_s)),
                          metrics.firstTextFieldWidth);
    // The legacy switch is observed only when it exists, matching the controls that were built.
    action.observeVariables(action.paramSearchPattern, action.paramReplacementTerm, action.paramIgnoreCase);
    if (rearranging)
        action.observeVariable(rearranging->paramUseLegacyLibrary);
    return panel;
}

// Built once, on the first call, and shared by the simple and advanced pop-ups. The list order is
// the menu order.
const Items<ModernReplaceTextOccurenceModeEnum>& replaceOccurenceItems()
{
    using E = ModernReplaceTextOccurenceModeEnum;
    // Function-local static: the tr() calls run once, when this is first reached.
    static const Items<E> items{
        {QObject::tr("All occurrences"), E::allOccurences},
        {QObject::tr("Only the first occurrence"), E::first},
        {QObject::tr("Only the second occurrence"), E::second},
        {QObject::tr("Only the third occurrence"), E::third},
        {QObject::tr("Only the fourth occurrence"), E::fourth},
        {QObject::tr("Only the fifth occurrence"), E::fifth},
        {QObject::tr("Only the sixth occurrence"), E::sixth},
        {QObject::tr("Only the last occurrence"), E::last},
        {QObject::tr("Only the second to last occurrence"), E::secondToLast},
        {QObject::tr("Only the third to last occurrence"), E::thirdToLast},
        {QObject::tr("Only the fourth to last occurrence"), E::fourthToLast},
        {QObject::tr("Only the fifth to last occurrence"), E::fifthToLast},
        {QObject::tr("Only the sixth to last occurrence"), E::sixthToLast},
    };
    return items;
}

// A segmented control chooses action.mode. The fragment stack holds one fragment per mode, each
// built to be visible only when action.mode equals its value. Simple mode has two fields, an
// occurrence pop-up and a checkbox; advanced mode has an occurrence pop-up, a checkbox and the
// table of replacement rows.
QWidget* replaceTextPanel(ModernReplaceTextAction& action)
{
    const QString replaceLabel = QObject::tr("Replace:", "modern.replace.text.label");
    const QString withLabel = QObject::tr("With:", "modern.replace.text.label");
    const QString ignoreCase = QObject::tr("Ignore case", "modern.replace.text.checkbox.title");
    // Created before the build so the advanced fragment can embed it, and so it can be linked to
    // the checkbox after finalize.
    auto* rows = new ReplaceTextRows(action);
    // Captures the labels, rows and action by reference; it is only evaluated inside buildAssembly
    // below, while they are still alive.
    const auto block = [&] {
        return directives(
            segments(
                action.mode,
                Items<ModernReplaceTextMode>{{QObject::tr("Simple", "ModernReplaceTextModeConfigurator"),
                                              ModernReplaceTextMode::simple},
                                             {QObject::tr("Advanced", "ModernReplaceTextModeConfigurator"),
                                              ModernReplaceTextMode::advanced}})
                .tag(LayoutTag::segmentedControl()),
            bd::FragmentStackView([&] {
                return directives(
                    named(bd::DynamicFragmentWall<ModernReplaceTextMode>::visibleWhenEqualTo(
                              action.mode, ModernReplaceTextMode::simple,
                              [&] {
                                  return directives(
                                      bd::StaticLabel(replaceLabel).tag(LayoutTag::label1()),
                                      okField(action.paramSearchTerm).tag(LayoutTag::input1()),
                                      bd::StaticLabel(withLabel).tag(LayoutTag::label2()),
                                      okField(action.paramReplacementTerm).tag(LayoutTag::input2()),
                                      popUp(action.paramReplacementMode, replaceOccurenceItems())
                                          .tag(LayoutTag::popupButton()),
                                      inColumn(checkbox(ignoreCase, action.paramIgnoreCase))
                                          .tag(LayoutTag::checkbox()));
                              })
                              .tag(LayoutTag::a()),
                          u"simpleFragment"_s),
                    named(bd::DynamicFragmentWall<ModernReplaceTextMode>::visibleWhenEqualTo(
                              action.mode, ModernReplaceTextMode::advanced,
                              [&] {
                                  return directives(
                                      bd::StaticLabel(replaceLabel).tag(LayoutTag::label()),
                                      popUp(action.advancedParams.occurenceModeVariable(), replaceOccurenceItems())
                                          .tag(LayoutTag::popupButton()),
                                      checkbox(ignoreCase, action.advancedParams.ignoreCaseVariable())
                                          .tag(LayoutTag::checkbox()),
                                      named(bd::EmbeddedContainer(rows, {}).tag(LayoutTag::tableView()),
                                            u"pairs"_s));
                              })
                              .tag(LayoutTag::b()),
                          u"advancedFragment"_s));
            }).configure([](FragmentStackView* stack) {
                  // Stacks the two fragments top to bottom.
                  stack->setOrientation(Qt::Vertical);
              }).tag(LayoutTag::inner()));
    };
    // Set by onBuild during buildAssembly and used right after it.
    Wall* panel = nullptr;
    std::unique_ptr<Assembly> built = buildAssembly(evaluateBuilderClosure([&] {
        return directives(bd::Wall(block).tag(LayoutTag::container()).onBuild([&](Wall* w) { panel = w; }));
    }));
    // Only a minimum height is set; the width comes from the fragments' fields and table.
    panel->setMinimumHeight(30);
    Assembly& assembly = keepAssembly(panel, std::move(built));
    const Tag segmented = Tag::segmentedControl(), inner = Tag::inner();
    // The outer frame: the segmented control 8 from the top right, the stack 8 below it, filling
    // the width and ending 8 above the bottom.
    applyLayoutDirectives(layoutDirectives(segmented.pinTopRight(8), inner.below(segmented, 8),
                                           inner.fillContainer(AxisEnum::x), inner.pinBottom(-8)),
                          panel);
    // The simple fragment's column: replace label and field at the top with gap 6, the "With" pair
    // below, then the pop-up, then the checkbox as the last row.
    applyLayoutDirectives(
        layoutDirectives(labelledTextFieldAtTopRecipe(Tag::label1(), Tag::input1(), 6),
                         labelledFieldBelowRecipe(Tag::label2(), Tag::input2(), Tag::input1()),
                         textFieldBelowRecipe(Tag::popupButton(), Tag::input2()),
                         lastTextFieldBelowRecipe(Tag::checkbox(), Tag::popupButton())),
        assembly[LayoutTag::a()]);
    // Both fragments use the popupButton and checkbox tags; each set of directives is applied to
    // its own fragment container.
    const Tag table = Tag::tableView();
    // The advanced fragment puts the pop-up under the label, the checkbox under the pop-up, and
    // the table 8 below that, filling the width and pinned 8 above the bottom.
    applyLayoutDirectives(layoutDirectives(labelledTextFieldAtTopRecipe(Tag::label(), Tag::popupButton(), 6),
                                           textFieldBelowRecipe(Tag::checkbox(), Tag::popupButton()),
                                           table.below(Tag::checkbox(), 8), table.fillContainer(AxisEnum::x),
                                           table.pinBottom(-8)),
                          assembly[LayoutTag::b()]);
    // Each fragment is stretched to the stack's width, whichever one is visible.
    for (const LayoutTagPtr& fragment : {LayoutTag::a(), LayoutTag::b()})
        applyLayoutDirectives(layoutDirectives(View(assembly[fragment]).fillContainer(AxisEnum::x)),
                              assembly[LayoutTag::inner()]);
    assembly.finalize();
    // Done after finalize; the checkbox is found by tag inside the advanced fragment and given to
    // the rows through setPreviousKeyView.
    rows->setPreviousKeyView(subviewWithTag(assembly[LayoutTag::b()], LayoutTag::checkbox()));
    // Both the simple and the advanced parameters are observed, along with mode and the
    // replacement list, whichever fragment is showing.
    action.observeVariables(action.mode, action.paramSearchTerm, action.paramReplacementTerm,
                            action.paramReplacementMode, action.paramIgnoreCase, action.replaceItemList,
                            action.advancedParams.ignoreCaseVariable(),
                            action.advancedParams.occurenceModeVariable());
    return panel;
}

// A single new-name field with a small explanatory text below it.
QWidget* completelyRenamePanel(CompletelyRenameAction& action)
{
    const corvantis::LayoutHelper metrics;
    const auto captures = std::make_shared<ViewCaptures>();
    Wall* panel = nullptr;
    std::unique_ptr<Assembly> built = buildAssembly(evaluateBuilderClosure([&] {
        return directives(
            bd::Wall([&] {
                return directives(
                    captured(bd::StaticLabel(QObject::tr("New Name:")), captures, u"label"_s),
                    captured(okField(action.paramNewNameVariable()), captures, u"input"_s),
                    captured(
                        bd::MultilineText(
                            QObject::tr("This feature simply renames a file to the new name specified "
                                        "above. This is useful in combination with the droplet feature."))
                            .configure([](QLabel* label) { setControlSize(label, ControlSize::small); }),
                        captures, u"descriptionLabel"_s));
            }).onBuild([&](Wall* w) { panel = w; }));
    }));
    // The explanation is wrapped for the field's width, which the standard width leaves it.
    panel->setMinimumSize(int(metrics.standardWidth), 30);
    Assembly& assembly = keepAssembly(panel, std::move(built));
    // The explanation's horizontal edges are pinned to the panel, not to the field, so it gets the
    // field's column.
    const LayoutDirective description = captures->reference(u"descriptionLabel"_s);
    // Left = firstTextFieldHorizontalOffset and right = -(standardWidth - firstTextFieldWidth -
    // offset), so the text is exactly firstTextFieldWidth wide. With, say, width 400, field 250
    // and offset 100: the right inset is -50, and the text runs from 100 to 350.
    applyLayoutDirectives(
        layoutDirectives(labelledTextFieldAtTopRecipe(captures->reference(u"label"_s),
                                                      captures->reference(u"input"_s), 16),
                         description.below(captures->reference(u"input"_s), 6),
                         description.pinLeft(metrics.firstTextFieldHorizontalOffset),
                         description.pinRight(-(metrics.standardWidth - metrics.firstTextFieldWidth -
                                                metrics.firstTextFieldHorizontalOffset)),
                         description.pinBottom(-8)),
        panel);
    assembly.finalize();
    // Wrapped at the same width the constraints give it, after finalize.
    fitWrappedText(qobject_cast<QLabel*>(captures->view(u"descriptionLabel"_s)), metrics.firstTextFieldWidth);
    // The only parameter of this action is observed.
    action.observeVariable(action.paramNewNameVariable());
    return panel;
}

// Shows one fixed example and has no controls bound to the action.
QWidget* decodePercentPanel()
{
    auto* panel = new Wall();
    // 300 by 60 leaves room for the label, which is inset 120 from the left and 80 from the right.
    panel->setMinimumSize(300, 60);
    QLabel* example =
        panel->factory()->label(u"\"hello%20world%21\" -> \"hello world!\"."_s, [](LayoutConstraintMaker& m) {
            m.superview()
                .align(A::Left, A::Left, 120)
                .align(A::Top, A::Top, 20)
                .align(A::Right, A::Right, -80);
        });
    withMultipleLines(example);
    // Low horizontal compression resistance lets the label narrow with the panel instead of
    // forcing it wider; with multiple lines it wraps instead.
    setContentCompressionResistancePriority(example, Qt::Horizontal, LayoutPriority::defaultLow);
    return panel;
}

// Used by the three actions without parameters, all with height 20.
Wall* emptyPanel(int minimumHeight)
{
    auto* panel = new Wall();
    panel->setMinimumHeight(minimumHeight);
    // Nothing inside: the host's layout sizes it.
    setTranslatesAutoresizingMaskIntoConstraints(panel, true);
    return panel;
}

// Every control reads and writes a key of the action's dictionary through valueForKey and
// setValueForKey, not typed parameters. There are two columns of word-class pop-ups, then a "Force
// exact case" field, a help button and a "Change" pop-up.
QWidget* lexicalCasePanel(LexicalCaseConversionAction& action)
{
    auto* panel = new Wall();
    panel->setMinimumWidth(int(corvantis::LayoutHelper().standardWidth));
    BricksFactory& factory = *panel->factory();
    // Set before any brick is made, so every control below comes out small.
    factory.brickSize = BrickSize::small;
    const QList<QPair<QString, QString>> left{
        {QObject::tr("First Word:"), QStringLiteral("firstWordMode")},
        {QObject::tr("Nouns:"), QStringLiteral("nounsMode")},
        {QObject::tr("Proper Nouns:"), QStringLiteral("properNounsMode")},
        {QObject::tr("Verbs:"), QStringLiteral("verbsMode")},
        {QObject::tr("Adverbs:"), QStringLiteral("adverbsMode")},
        {QObject::tr("Adjectives:"), QStringLiteral("adjectivesMode")},
        {QObject::tr("Pronouns:"), QStringLiteral("pronounsMode")},
        {QObject::tr("Prepositions:"), QStringLiteral("prepositionsMode")},
        {QObject::tr("Other Words:"), QStringLiteral("otherWordsMode")}};
    const QList<QPair<QString, QString>> right{
        {QObject::tr("Conjunctions:"), QStringLiteral("conjunctionsMode")},
        {QObject::tr("Particles:"), QStringLiteral("particlesMode")},
        {QObject::tr("Determiners:"), QStringLiteral("determinersMode")},
        {QObject::tr("Verb Contractions:"), QStringLiteral("verbsContractionsMode")},
        {QObject::tr("Numbers:"), QStringLiteral("numbersMode")},
        {QObject::tr("Idioms:"), QStringLiteral("idiomsMode")},
        {QObject::tr("Interjections:"), QStringLiteral("interjectionsMode")},
        {QObject::tr("Classifiers:"), QStringLiteral("classifiersMode")}};
    // A pop-up stores the position in this list: 0 Capitalize, 1 Leave, 2 Uppercase, 3 Lowercase.
    const QStringList modes{QObject::tr("Capitalize"), QObject::tr("Leave"), QObject::tr("Uppercase"),
                            QObject::tr("Lowercase")};
    const auto smallLabel = [&factory](const QString& title, const LayoutCallback& layout) {
        QLabel* label = rightAligned(factory.label(title, layout));
        setControlSize(label, ControlSize::small);
        return label;
    };
    // A pop-up over an index stored under a key of the action's dictionary, 12 after its label.
    const auto keyPopUp = [&](const QString& key, const QStringList& titles, QWidget* label,
                              const LayoutCallback& more) {
        // Placed 12 right of its label and on the label's last baseline; more adds any further
        // constraints the caller needs.
        PopUpButtonBrick* brick = factory.popUpButton([label, more](LayoutConstraintMaker& m) {
            m.relation(label).align(A::Left, A::Right, 12).align(A::LastBaseline, A::LastBaseline, 0);
            if (more)
                more(m);
        });
        brick->setObjectName(key);
        // Each item's tag is its index, which selectItemWithTag uses below.
        for (int index = 0; index < titles.size(); ++index) {
            QAction* item = brick->menu()->addAction(titles[index]);
            MenuButton::setTag(item, index);
            QObject::connect(item, &QAction::triggered, brick, [&action, key, index] {
                // toInt() on an unset value gives 0. Without the isValid() test, choosing item 0
                // for an unset key would compare 0 with 0 and store nothing.
                if (action.valueForKey(key).toInt() != index || !action.valueForKey(key).isValid())
                    action.setValueForKey(key, index);
            });
        }
        // An unset key reads as 0, so the first item, "Capitalize", is shown.
        brick->selectItemWithTag(action.valueForKey(key).toInt());
        return brick;
    };
    // A column of labels 12 apart, right edges and widths shared, each with its pop-up.
    const auto column = [&](const QList<QPair<QString, QString>>& rows, double popUpRight) {
        // Remembers the first row's label and pop-up; first.second also marks that the column's
        // first pop-up has been placed.
        std::pair<QLabel*, QWidget*> first{nullptr, nullptr};
        QLabel* above = nullptr;
        for (const auto& [title, key] : rows) {
            QLabel* label = smallLabel(title, [above](LayoutConstraintMaker& m) {
                // The first row is pinned 12 from the top; each later row hangs 12 below the row
                // above and shares its right edge and width.
                if (!above) {
                    m.superview().align(A::Top, A::Top, 12);
                    return;
                }
                m.relation(above).align(A::Top, A::Bottom, 12).align(A::Right, A::Right, 0).width(1);
            });
            // Only the first pop-up of a column gets the right edge at popUpRight from the panel's
            // left; the later pop-ups are placed only from their labels.
            QWidget* popUp = keyPopUp(key, modes, label,
                                      first.second ? LayoutCallback()
                                                   : LayoutCallback([popUpRight](LayoutConstraintMaker& m) {
                                                         m.superview().align(A::Right, A::Left, popUpRight);
                                                     }));
            if (!first.first)
                first = {label, popUp};
            above = label;
        }
        // Returns the first row's pair and the last label, which the rows below the columns hang
        // from.
        return std::pair(first, above);
    };
    // Left column pop-ups end at 250 and right column ones at 530. otherWords is the left column's
    // last label, "Other Words:". The right column's return value is not used.
    const auto [leftFirst, otherWords] = column(left, 250);
    column(right, 530);
    QWidget* leftPopUps = leftFirst.second;
    // Hangs 12 below the left column's last row, right-aligned with it.
    QLabel* force = smallLabel(QObject::tr("Force exact case:"), [otherWords](LayoutConstraintMaker& m) {
        m.relation(otherWords).align(A::Top, A::Bottom, 12).align(A::Right, A::Right, 0);
    });
    // Starts with the stored forceWords text. It shares the force label's baseline, starts at the
    // left column pop-up's left edge, and ends at 530, the right column pop-ups' right edge.
    SmartTextField* forceWords = factory.textField(
        action.valueForKey(u"forceWords"_s).toString(), [force, leftPopUps](LayoutConstraintMaker& m) {
            m.relation(force).align(A::FirstBaseline, A::FirstBaseline, 0);
            m.relation(leftPopUps).align(A::Left, A::Left, 0);
            m.superview().align(A::Right, A::Left, 530);
        });
    forceWords->setObjectName(u"forceWords"_s);
    // Every edit is written back to the key at once, not only when editing ends.
    forceWords->textChangedAction = [&action](const QString& text) {
        action.setValueForKey(u"forceWords"_s, text);
    };
    performRenameOnReturn(forceWords);
    // 4 right of the field and centred on it vertically.
    factory
        .helpButton([] { showHelpAnchor(u"LexicalCaseConversionAction"_s); },
                    [forceWords](LayoutConstraintMaker& m) {
                        m.relation(forceWords).align(A::Left, A::Right, 4).align(A::CenterY, A::CenterY, 0);
                    })
        ->setObjectName(u"helpButton"_s);
    // The last row, and the only one that also aligns to the panel's bottom, through smartAlign.
    QLabel* change = smallLabel(QObject::tr("Change:"), [force](LayoutConstraintMaker& m) {
        m.relation(force).align(A::Top, A::Bottom, 12).align(A::Right, A::Right, 0);
        m.superview().smartAlign(SmartLayoutDirectionsType::bottom);
    });
    // Stores 0 to 3 under fragmentSelection, in the order of these four titles, left-aligned with
    // the left column's pop-ups.
    keyPopUp(u"fragmentSelection"_s,
             {QObject::tr("both the file name and the extension"), QObject::tr("only the file name"),
              QObject::tr("only the file extension"),
              QObject::tr("only the file extension (including separator)")},
             change,
             [leftPopUps](LayoutConstraintMaker& m) { m.relation(leftPopUps).align(A::Left, A::Left, 0); });
    return panel;
}

// T must be default-constructible: probe exists only to read actionName(). The registered builder
// returns nullptr for an action of any other type.
template <typename T, typename F> void registerPanel(F build)
{
    T probe;
    registerActionPanel(probe.actionName(), [build](Action& action) -> QWidget* {
        // dynamic_cast fails for a different type, so build only ever sees a T.
        if (auto* typed = dynamic_cast<T*>(&action))
            return build(*typed);
        return nullptr;
    });
}

} // namespace

void registerModernActionPanels()
{
    // The static flag makes every later call a no-op, so no action is registered twice.
    static bool done = false;
    if (done)
        return;
    done = true;
    // The action passes itself as rearranging, so its panel gets the legacy switch.
    registerPanel<ModernRegExAction>([](ModernRegExAction& a) {
        return regExPanel(a,
                          {QObject::tr("Substitution:", "regex.substitution.label"), u"substitutionLabel"_s,
                           u"substitutionInput"_s, u"ReArrangeUsingRegularExpressions"_s, 36},
                          &a);
    });
    // Same panel with the replacement texts and no legacy switch.
    registerPanel<ModernRegExReplacementAction>([](ModernRegExReplacementAction& a) {
        return regExPanel(a,
                          {QObject::tr("Replace with:", "regex.replacement.label"), u"replacementLabel"_s,
                           u"replacementInput"_s, u"ReplaceRegularExpressionAction"_s, 36},
                          nullptr);
    });
    registerPanel<ModernReplaceTextAction>([](ModernReplaceTextAction& a) { return replaceTextPanel(a); });
    registerPanel<CompletelyRenameAction>([](CompletelyRenameAction& a) { return completelyRenamePanel(a); });
    registerPanel<DecodePercentEncodingAction>(
        [](DecodePercentEncodingAction&) { return decodePercentPanel(); });
    // Built without emptyPanel: no minimum height, and a validator exemption instead.
    registerPanel<RemoveEmojiAction>([](RemoveEmojiAction&) {
        // Empty, and sized by the host's layout.
        auto* panel = new Wall();
        setTranslatesAutoresizingMaskIntoConstraints(panel, true);
        // Excused from the layout validator's zero-size and out-of-bounds checks, which an empty
        // panel sized from outside can trip.
        setValidationExemptions(panel,
                                {ValidationExemptions::zeroSize | ValidationExemptions::outsideBounds});
        return panel;
    });
    // These three actions take no parameters and get the same empty 20-high panel.
    registerPanel<StripLeadingSpacesAction>([](StripLeadingSpacesAction&) { return emptyPanel(20); });
    registerPanel<ModernRemoveTrailingSpacesAction>(
        [](ModernRemoveTrailingSpacesAction&) { return emptyPanel(20); });
    registerPanel<ModernRemoveVowelsAction>([](ModernRemoveVowelsAction&) { return emptyPanel(20); });
    registerPanel<LexicalCaseConversionAction>(
        [](LexicalCaseConversionAction& a) { return lexicalCasePanel(a); });
    // The range-based panels are registered by their own function, which this guard also covers.
    registerRangePanels();
}

} // namespace corvantis
