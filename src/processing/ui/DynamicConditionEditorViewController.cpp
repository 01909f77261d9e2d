/*
 * Builds the editor for a condition list: a header sentence with two pop-ups, and beneath it a
 * vertical stack of line views, one for each line of the model. A line view stores no index. It
 * asks the editor for its place in m_items, so m_items, the stack layout and the model's lines
 * have to stay in the same order. Pop-ups and text fields write straight into the model at that
 * place. The "+" and "-" buttons go through the editor, which changes the model, m_items and the
 * layout at one index. Choosing a type rebuilds the line's parameter area from the operators and
 * text placeholder that the model gives for the new selector.
 */
#include "processing/ui/DynamicConditionEditorViewController.h"

#include "actions/ActionStrings.h"
#include "processing/DynamicConditionEditorModel.h"
#include "toolkit/BrickType.h"
#include "toolkit/BricksFactory.h"
#include "toolkit/Buttons.h"
#include "toolkit/CommonUIElements.h"
#include "toolkit/LayoutConstraintMaker.h"
#include "toolkit/PopUpButton.h"
#include "toolkit/TextField.h"
#include "toolkit/Walls.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

using Attr = LayoutAttribute;

// The editor's controls are of the small size, its labels too.
constexpr int kLineHeight = 32;
// Horizontal gap between neighbouring items of the header sentence.
constexpr double kHeaderSpacing = 4;
// Gap between the "-" button and the line's right edge.
constexpr double kButtonInset = 4;

// Every choice calls `chosen` with the item's place, also when the item was already selected.
void fillMenu(PopUpButtonBrick* button, const QStringList& titles, const std::function<void(int)>& chosen)
{
    // Each item's tag is its index, so selectItemWithTag with a model index selects the item at
    // that same place.
    for (int i = 0; i < titles.size(); ++i) {
        auto* item = new SmartMenuItem(
            titles[i], [chosen, i] { chosen(i); }, {}, button->menu());
        MenuButton::setTag(item, i);
        button->menu()->addAction(item);
    }
}

// A wall whose factory makes small bricks.
Wall* smallWall()
{
    auto* wall = new Wall;
    wall->factory()->brickSize = BrickSize::small;
    return wall;
}

// Round buttons of one size, whatever their titles.
void fixRoundButtonSize(PushButtonBrick* button)
{
    // The side is the font height plus 10, so a font height of 14 gives a 24 by 24 button.
    const int side = button->fontMetrics().height() + 10;
    addLayoutConstraints(button, [side](LayoutConstraintMaker& m) { m.widthEqual(side).heightEqual(side); });
}

} // namespace

DynamicConditionLineItemViewController::DynamicConditionLineItemViewController(
    DynamicConditionEditorViewController& editor, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
{
    setFixedHeight(kLineHeight);
    auto* host = new QVBoxLayout(this);
    host->setContentsMargins(0, 0, 0, 0);
    Wall* mainWall = smallWall();
    mainWall->setObjectName(u"lineWall"_s);
    host->addWidget(mainWall);
    BricksFactory& bricks = *mainWall->factory();

    // Left to right: type, parameters, "+" and "-"; the two buttons keep to the right edge and the
    // parameters take the room between them and the type.
    m_removeButton = bricks.pushButton(
        u"-"_s, [this] { m_editor.removeLineItem(this); },
        [](LayoutConstraintMaker& m) {
            m.superview().align(Attr::Right, Attr::Right, -kButtonInset).align(Attr::CenterY, Attr::CenterY, 0);
        });
    m_removeButton->setObjectName(u"removeButton"_s);
    fixRoundButtonSize(m_removeButton);

    m_addButton = bricks.pushButton(
        u"+"_s, [this] { m_editor.addLineItemAfter(this); },
        [remove = m_removeButton](LayoutConstraintMaker& m) {
            // "+" sits directly left of "-", with their tops aligned.
            m.relation(remove).align(Attr::Right, Attr::Left, 0).align(Attr::Top, Attr::Top, 0);
        });
    m_addButton->setObjectName(u"addButton"_s);
    fixRoundButtonSize(m_addButton);

    m_typeSelectionPopupMenu = bricks.popUpButton([](LayoutConstraintMaker& m) {
        m.superview().smartAlign(SmartLayoutDirectionsType::left).align(Attr::CenterY, Attr::CenterY, 0);
    });
    m_typeSelectionPopupMenu->setObjectName(u"typeSelectionPopupMenu"_s);
    // The model takes the new type first, so that the rebuild reads the new selector's operators
    // and placeholder.
    fillMenu(m_typeSelectionPopupMenu, DynamicConditionEditorModel::typeSelectorLabels(), [this](int item) {
        m_editor.model().chooseTypeItem(lineIndex(), item);
        rebuildParameterArea();
    });

    m_parameterWall = bricks.subWall(
        std::nullopt, [type = m_typeSelectionPopupMenu, add = m_addButton](LayoutConstraintMaker& m) {
            // The parameter wall fills the space from the right of the type pop-up to the left of
            // "+", over the full height.
            m.relation(type).align(Attr::Left, Attr::Right, 0);
            m.relation(add).align(Attr::Right, Attr::Left, 0);
            m.superview().align(Attr::Top, Attr::Top, 0).align(Attr::Bottom, Attr::Bottom, 0);
        });
    m_parameterWall->setObjectName(u"parameterWall"_s);
}

int DynamicConditionLineItemViewController::lineIndex() const
{
    // The place is looked up on every call, so it stays correct after lines above are added or
    // removed. It is -1 for a line the editor no longer lists.
    return m_editor.indexOfLine(this);
}

void DynamicConditionLineItemViewController::showCondition()
{
    // A type the menu lacks leaves the pop-up on its first item.
    const std::optional<int> type = m_editor.model().selectedTypeItem(lineIndex());
    m_typeSelectionPopupMenu->selectItemWithTag(type.value_or(0));
    rebuildParameterArea();
}

void DynamicConditionLineItemViewController::rebuildParameterArea()
{
    // The wall holds only the constraints of its own controls.
    removeConstraints(m_parameterWall, constraintsHeldBy(m_parameterWall));
    for (QWidget* view : m_parameterWall->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Out of the wall and its constraints now; deleted later, as its menu may still be delivering.
        view->hide();
        view->setParent(nullptr);
        view->deleteLater();
    }
    // The old controls are waiting to be deleted, so the pointers to them are cleared.
    m_operatorPopupMenu = nullptr;
    m_textField = nullptr;

    const int index = lineIndex();
    // A line the editor does not list has no model line to show, so the area stays empty.
    if (index < 0)
        return;
    const DynamicConditionEditorModel::Line& line = m_editor.model().items()[size_t(index)];
    const QStringList operators = DynamicConditionEditorModel::operatorLabels(line.currentSelector);
    // A selector without operators leaves the area empty: no pop-up and no text field.
    if (operators.isEmpty())
        return;
    BricksFactory& bricks = *m_parameterWall->factory();
    m_operatorPopupMenu = bricks.popUpButton([](LayoutConstraintMaker& m) {
        m.superview().smartAlign(SmartLayoutDirectionsType::left).align(Attr::CenterY, Attr::CenterY, 0);
    });
    m_operatorPopupMenu->setObjectName(u"operatorPopupMenu"_s);
    fillMenu(m_operatorPopupMenu, operators,
             [this](int item) { m_editor.model().chooseOperatorItem(lineIndex(), item); });
    m_operatorPopupMenu->selectItemWithTag(m_editor.model().selectedOperatorItem(index));

    const std::optional<QString> placeholder =
        DynamicConditionEditorModel::textPlaceholder(line.currentSelector);
    // Without a placeholder the line gets only the operator pop-up.
    if (!placeholder)
        return;
    // The field starts with the line's stored text, sits after the operator pop-up and runs to the
    // wall's right side.
    m_textField = bricks.textField(line.text, [operators = m_operatorPopupMenu](LayoutConstraintMaker& m) {
        m.relation(operators).smartAlign(SmartLayoutDirectionsType::after).align(Attr::CenterY, Attr::CenterY, 0);
        m.superview().smartAlign(SmartLayoutDirectionsType::right);
    });
    m_textField->setObjectName(u"textField"_s);
    m_textField->setPlaceholderText(*placeholder);
    m_textField->textChangedAction = [this](const QString& text) {
        // Every edit is written at the line's current place, found again on each keystroke.
        m_editor.model().setText(lineIndex(), text);
    };
}

DynamicConditionEditorViewController::DynamicConditionEditorViewController(DynamicConditionEditorModel& model,
                                                                           QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    auto* mainWall = new QVBoxLayout(this);
    mainWall->setContentsMargins(0, 0, 0, 0);
    mainWall->setSpacing(0);

    // "Change [files or folders] if [any or all] conditions are met", each 4 right of the one before.
    Wall* header = smallWall();
    header->setObjectName(u"header"_s);
    // The header keeps its height; any extra vertical room goes to the stretch below the lines.
    header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    BricksFactory& bricks = *header->factory();
    // Each header item is placed kHeaderSpacing to the right of the one before it and centred on
    // it vertically.
    const auto besidePrevious = [](QWidget* previous) {
        return [previous](LayoutConstraintMaker& m) {
            m.relation(previous).align(Attr::Left, Attr::Right, kHeaderSpacing).align(Attr::CenterY, Attr::CenterY, 0);
        };
    };
    // The factory sizes bricks only; the labels take the small size themselves.
    const auto smallLabel = [](QLabel* label) {
        setControlSize(label, ControlSize::small);
        return label;
    };
    QLabel* change =
        smallLabel(bricks.label(ActionStrings::localized("Change"), [](LayoutConstraintMaker& m) {
            m.superview()
                .smartAlign(SmartLayoutDirectionsType::left)
                .smartAlign(SmartLayoutDirectionsType::top);
        }));
    m_filesFoldersOrBothPopUpButton = bricks.popUpButton(besidePrevious(change));
    m_filesFoldersOrBothPopUpButton->setObjectName(u"filesFoldersOrBothPopUpButton"_s);
    fillMenu(m_filesFoldersOrBothPopUpButton, DynamicConditionEditorModel::filesFoldersOrBothLabels(),
             [this](int item) { m_model.chooseFilesFoldersOrBothItem(item); });
    QLabel* ifLabel = smallLabel(
        bricks.label(ActionStrings::localized("if"), besidePrevious(m_filesFoldersOrBothPopUpButton)));
    m_anyOrAllPopUpButton = bricks.popUpButton(besidePrevious(ifLabel));
    m_anyOrAllPopUpButton->setObjectName(u"anyOrAllPopUpButton"_s);
    fillMenu(m_anyOrAllPopUpButton, DynamicConditionEditorModel::anyOrAllLabels(),
             [this](int item) { m_model.chooseAnyOrAllItem(item); });
    smallLabel(
        bricks.label(ActionStrings::localized("conditions are met"), besidePrevious(m_anyOrAllPopUpButton)));
    // The pop-ups are the tallest; the header ends one inset below them.
    addLayoutConstraints(m_anyOrAllPopUpButton, [](LayoutConstraintMaker& m) {
        m.superview().smartAlign(SmartLayoutDirectionsType::bottom);
    });
    mainWall->addWidget(header);

    // The line views stack here with no gaps between them, and the stretch that follows keeps them
    // at the top.
    m_stackView = new QVBoxLayout;
    m_stackView->setContentsMargins(0, 0, 0, 0);
    m_stackView->setSpacing(0);
    mainWall->addLayout(m_stackView);
    mainWall->addStretch(1);

    // The header shows the model's choices before any line is built.
    selectHeaderItems();
    for (size_t i = 0; i < m_model.items().size(); ++i) {
        // Lines are appended in model order, so a line's place in m_items matches its model index.
        DynamicConditionLineItemViewController* line = makeLineItem();
        m_items.append(line);
        m_stackView->addWidget(line);
        // Called after the append, because showCondition finds its model line through lineIndex.
        line->showCondition();
    }
}

void DynamicConditionEditorViewController::selectHeaderItems()
{
    m_anyOrAllPopUpButton->selectItemWithTag(m_model.selectedAnyOrAllItem());
    m_filesFoldersOrBothPopUpButton->selectItemWithTag(m_model.selectedFilesFoldersOrBothItem());
}

DynamicConditionLineItemViewController* DynamicConditionEditorViewController::makeLineItem()
{
    // The line is created without a parent; the stack layout gives it one when it is added.
    return new DynamicConditionLineItemViewController(*this);
}

int DynamicConditionEditorViewController::indexOfLine(
    const DynamicConditionLineItemViewController* line) const
{
    // QList::indexOf gives -1 for a line that is not listed.
    return int(m_items.indexOf(line));
}

void DynamicConditionEditorViewController::addLineItemAfter(DynamicConditionLineItemViewController* line)
{
    const int index = indexOfLine(line);
    // The model reports the edit also for a line it does not know.
    m_model.addLineItemAfter(index);
    // Only a line the editor knows gets a view; the new one goes in at index + 1 in both m_items
    // and the layout, matching the model's insert.
    if (index < 0)
        return;
    DynamicConditionLineItemViewController* added = makeLineItem();
    m_items.insert(index + 1, added);
    m_stackView->insertWidget(index + 1, added);
    // Shown after insertion, because it reads its model line by its place.
    added->showCondition();
}

void DynamicConditionEditorViewController::removeLineItem(DynamicConditionLineItemViewController* line)
{
    const int index = indexOfLine(line);
    // Nothing is removed for an unknown line or while only one line remains, so the button never
    // removes the last line.
    if (index < 0 || m_items.size() < 2)
        return;
    // The model, the list and the layout all drop the same index, in that order.
    m_model.removeLineItem(index);
    m_items.removeAt(index);
    m_stackView->removeWidget(line);
    // Hidden now so it leaves the screen at once, before the deferred delete.
    line->hide();
    // The line's own button is still delivering the press.
    line->deleteLater();
}

} // namespace corvantis
