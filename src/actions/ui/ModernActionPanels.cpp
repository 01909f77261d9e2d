// The parameter panels of the newer actions.
#include "actions/ui/ActionPanels.h"
#include "actions/ui/ModernActionPanels.h"
#include "actions/ui/PanelBuilder.h"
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
#include "toolkit/CommonUIElements.h"
#include "toolkit/TextField.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace corvantis {

using namespace panels;

namespace {

QWidget* newPanel(int minimumHeight = 30)
{
    auto* panel = new QWidget();
    panel->setMinimumHeight(minimumHeight);
    return panel;
}

QLabel* smallNote(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    return label;
}

// The pattern's problem, shown as soon as the panel exists and after every change, whether the
// pattern was typed or loaded from a preset or an undo step.
QLabel* validationLine(ModernRegExBaseAction& action, QWidget* panel)
{
    QLabel* label = warningLabel();
    const std::weak_ptr<StraightVariable<QString>> message = action.patternValidationMessage;
    action.paramSearchPattern->addHotListener(
        [message](const QString& pattern) {
            if (const auto m = message.lock())
                m->setValue(RegExSubstitution::validationMessage(pattern));
        },
        panel);
    QPointer<QLabel> guarded = label;
    action.patternValidationMessage->addHotListener(
        [guarded](const QString& text) {
            if (guarded) {
                guarded->setText(text);
                guarded->setVisible(!text.isEmpty());
            }
        },
        label);
    return label;
}

QWidget* regExPanel(ModernRegExBaseAction& action, const QString& secondLabel, ModernRegExAction* rearranging)
{
    QWidget* panel = newPanel();
    PanelBuilder b(panel);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(8, 6, 8, 2);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    SmartTextField* pattern = b.textField(action.paramSearchPattern);
    pattern->setObjectName(QStringLiteral("patternInput"));
    SmartTextField* substitution = b.textField(action.paramReplacementTerm);
    substitution->setObjectName(QStringLiteral("substitutionInput"));
    pattern->setFixedWidth(373);
    substitution->setFixedWidth(373);
    grid->addWidget(fieldLabel(QObject::tr("Pattern:")), 0, 0);
    grid->addWidget(pattern, 0, 1);
    grid->addWidget(fieldLabel(secondLabel), 1, 0);
    grid->addWidget(substitution, 1, 1);
    auto* boxes = new QHBoxLayout();
    boxes->addWidget(b.checkBox(QObject::tr("Ignore case"), action.paramIgnoreCase));
    boxes->addStretch(1);
    if (rearranging)
        boxes->addWidget(b.checkBox(QObject::tr("Use legacy library"), rearranging->paramUseLegacyLibrary));
    grid->addLayout(boxes, 2, 1);
    QLabel* problem = validationLine(action, panel);
    problem->setObjectName(QStringLiteral("validationLabel"));
    grid->addWidget(problem, 3, 1);
    grid->setColumnStretch(2, 1);
    action.observeVariables(action.paramSearchPattern, action.paramReplacementTerm, action.paramIgnoreCase);
    if (rearranging)
        action.observeVariable(rearranging->paramUseLegacyLibrary);
    return panel;
}

const Items<ModernReplaceTextOccurenceModeEnum>& occurenceItems()
{
    using E = ModernReplaceTextOccurenceModeEnum;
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

QWidget* replaceTextPanel(ModernReplaceTextAction& action)
{
    QWidget* panel = newPanel();
    PanelBuilder b(panel);
    auto* root = new QVBoxLayout(panel);
    root->setContentsMargins(0, 8, 0, 8);
    root->setSpacing(8);
    auto* modeSwitch = b.segments(action.mode, Items<ModernReplaceTextMode>{
                                                   {QObject::tr("Simple"), ModernReplaceTextMode::simple},
                                                   {QObject::tr("Advanced"), ModernReplaceTextMode::advanced}});
    auto* top = new QHBoxLayout();
    top->setContentsMargins(8, 0, 8, 0);
    top->addStretch(1);
    top->addWidget(modeSwitch);
    root->addLayout(top);

    auto* simple = new QWidget();
    simple->setObjectName(QStringLiteral("simpleFragment"));
    auto* simpleRows = stackLayout(simple);
    simpleRows->addWidget(labelledRow(QObject::tr("Replace:"), b.textField(action.paramSearchTerm)));
    simpleRows->addWidget(labelledRow(QObject::tr("With:"), b.textField(action.paramReplacementTerm)));
    simpleRows->addWidget(labelledRow(QString(), b.popUp(action.paramReplacementMode, occurenceItems())));
    simpleRows->addWidget(labelledRow(QString(), b.checkBox(QObject::tr("Ignore case"), action.paramIgnoreCase)));

    auto* advanced = new QWidget();
    advanced->setObjectName(QStringLiteral("advancedFragment"));
    auto* advancedRows = stackLayout(advanced);
    advancedRows->addWidget(labelledRow(QObject::tr("Replace:"),
                                        b.popUp(action.advancedParams.occurenceModeVariable(), occurenceItems())));
    advancedRows->addWidget(
        labelledRow(QString(), b.checkBox(QObject::tr("Ignore case"), action.advancedParams.ignoreCaseVariable())));
    auto* rows = new ReplaceTextRows(action);
    rows->setObjectName(QStringLiteral("pairs"));
    advancedRows->addWidget(rows);
    root->addWidget(simple);
    root->addWidget(advanced);
    root->addStretch(1);
    showWhile(simple, action.mode, [](ModernReplaceTextMode m) { return m == ModernReplaceTextMode::simple; });
    showWhile(advanced, action.mode, [](ModernReplaceTextMode m) { return m == ModernReplaceTextMode::advanced; });
    action.observeVariables(action.mode, action.paramSearchTerm, action.paramReplacementTerm,
                            action.paramReplacementMode, action.paramIgnoreCase, action.replaceItemList,
                            action.advancedParams.ignoreCaseVariable(), action.advancedParams.occurenceModeVariable());
    return panel;
}

QWidget* completelyRenamePanel(CompletelyRenameAction& action)
{
    QWidget* panel = newPanel();
    PanelBuilder b(panel);
    auto* rows = stackLayout(panel, 16, 8);
    SmartTextField* name = b.textField(action.paramNewNameVariable());
    name->setObjectName(QStringLiteral("input"));
    rows->addWidget(labelledRow(QObject::tr("New Name:"), name));
    QLabel* note = smallNote(QObject::tr("This feature simply renames a file to the new name specified above. "
                                         "This is useful in combination with the droplet feature."));
    note->setFixedWidth(373);
    rows->addWidget(labelledRow(QString(), note));
    action.observeVariable(action.paramNewNameVariable());
    return panel;
}

QWidget* decodePercentPanel()
{
    QWidget* panel = newPanel(60);
    panel->setMinimumWidth(300);
    auto* rows = stackLayout(panel, 20, 8);
    QLabel* example = smallNote(QStringLiteral("\"hello%20world%21\" -> \"hello world!\"."));
    rows->addWidget(labelledRow(QString(), example));
    return panel;
}

QWidget* emptyPanel(int minimumHeight)
{
    auto* panel = new QWidget();
    panel->setMinimumHeight(minimumHeight);
    return panel;
}

QWidget* lexicalCasePanel(LexicalCaseConversionAction& action)
{
    QWidget* panel = newPanel();
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(8, 12, 8, 8);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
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
    const QStringList modes{QObject::tr("Capitalize"), QObject::tr("Leave"), QObject::tr("Uppercase"),
                            QObject::tr("Lowercase")};
    // A pop-up over an index stored under a key of the action's dictionary.
    auto keyPopUp = [&](const QString& key, const QStringList& titles) {
        auto* brick = new PopUpButtonBrick();
        brick->setObjectName(key);
        for (int index = 0; index < titles.size(); ++index) {
            QAction* item = brick->menu()->addAction(titles[index]);
            MenuButton::setTag(item, index);
            QObject::connect(item, &QAction::triggered, brick, [&action, key, index] {
                if (action.valueForKey(key).toInt() != index || !action.valueForKey(key).isValid())
                    action.setValueForKey(key, index);
            });
        }
        brick->selectItemWithTag(action.valueForKey(key).toInt());
        static_cast<BrickType*>(brick)->small();
        return brick;
    };
    auto addColumn = [&](const QList<QPair<QString, QString>>& rows, int column) {
        for (int row = 0; row < rows.size(); ++row) {
            QLabel* label = new QLabel(rows[row].first);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(label, row, column);
            grid->addWidget(keyPopUp(rows[row].second, modes), row, column + 1, Qt::AlignLeft);
        }
    };
    addColumn(left, 0);
    addColumn(right, 2);
    auto* forceWords = new SmartTextField();
    forceWords->setObjectName(QStringLiteral("forceWords"));
    forceWords->setText(action.valueForKey(QStringLiteral("forceWords")).toString());
    forceWords->textChangedAction = [&action](const QString& text) {
        action.setValueForKey(QStringLiteral("forceWords"), text);
    };
    performRenameOnReturn(forceWords);
    auto* forceLabel = new QLabel(QObject::tr("Force exact case:"));
    forceLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(forceLabel, 9, 0);
    grid->addWidget(forceWords, 9, 1, 1, 3);
    auto* changeLabel = new QLabel(QObject::tr("Change:"));
    changeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(changeLabel, 10, 0);
    grid->addWidget(keyPopUp(QStringLiteral("fragmentSelection"),
                             {QObject::tr("both the file name and the extension"), QObject::tr("only the file name"),
                              QObject::tr("only the file extension"),
                              QObject::tr("only the file extension (including separator)")}),
                    10, 1, 1, 3, Qt::AlignLeft);
    grid->setColumnStretch(4, 1);
    return panel;
}

template <typename T, typename F> void registerPanel(F build)
{
    T probe;
    registerActionPanel(probe.actionName(), [build](Action& action) -> QWidget* {
        if (auto* typed = dynamic_cast<T*>(&action))
            return build(*typed);
        return nullptr;
    });
}

} // namespace

void registerModernActionPanels()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerPanel<ModernRegExAction>([](ModernRegExAction& a) { return regExPanel(a, QObject::tr("Substitution:"), &a); });
    registerPanel<ModernRegExReplacementAction>(
        [](ModernRegExReplacementAction& a) { return regExPanel(a, QObject::tr("Replace with:"), nullptr); });
    registerPanel<ModernReplaceTextAction>([](ModernReplaceTextAction& a) { return replaceTextPanel(a); });
    registerPanel<CompletelyRenameAction>([](CompletelyRenameAction& a) { return completelyRenamePanel(a); });
    registerPanel<DecodePercentEncodingAction>([](DecodePercentEncodingAction&) { return decodePercentPanel(); });
    registerPanel<RemoveEmojiAction>([](RemoveEmojiAction&) { return new QWidget(); });
    registerPanel<StripLeadingSpacesAction>([](StripLeadingSpacesAction&) { return emptyPanel(20); });
    registerPanel<ModernRemoveTrailingSpacesAction>([](ModernRemoveTrailingSpacesAction&) { return emptyPanel(20); });
    registerPanel<ModernRemoveVowelsAction>([](ModernRemoveVowelsAction&) { return emptyPanel(20); });
    registerPanel<LexicalCaseConversionAction>([](LexicalCaseConversionAction& a) { return lexicalCasePanel(a); });
    registerRangePanels();
}

} // namespace corvantis
