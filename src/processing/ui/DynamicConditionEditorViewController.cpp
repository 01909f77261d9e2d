#include "processing/ui/DynamicConditionEditorViewController.h"

#include "actions/ActionStrings.h"
#include "processing/DynamicConditionEditorModel.h"
#include "toolkit/BrickType.h"
#include "toolkit/Buttons.h"
#include "toolkit/CommonUIElements.h"
#include "toolkit/PopUpButton.h"
#include "toolkit/TextField.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// The editor's controls are of the small size, its labels too.
constexpr ControlSize kSize = ControlSize::small;
constexpr int kLineHeight = 32;
constexpr int kStandardInset = 8;
constexpr int kHeaderSpacing = 4;

// Every choice calls `chosen` with the item's place, also when the item was already selected.
PopUpButtonBrick* popUp(const QStringList& titles, const std::function<void(int)>& chosen)
{
    auto* button = new PopUpButtonBrick;
    button->small();
    for (int i = 0; i < titles.size(); ++i) {
        auto* item = new SmartMenuItem(titles[i], [chosen, i] { chosen(i); }, {}, button->menu());
        MenuButton::setTag(item, i);
        button->menu()->addAction(item);
    }
    return button;
}

QLabel* label(const char* englishText)
{
    auto* text = new QLabel(ActionStrings::localized(englishText));
    setControlSize(text, kSize);
    return text;
}

PushButtonBrick* lineButton(const QString& title, std::function<void()> press, const char* name)
{
    auto* button = new PushButtonBrick(title, std::move(press));
    button->small();
    button->setObjectName(QLatin1StringView(name));
    // Round buttons of one size, whatever their titles.
    const int side = button->fontMetrics().height() + 10;
    button->setFixedSize(side, side);
    return button;
}

} // namespace

DynamicConditionLineItemViewController::DynamicConditionLineItemViewController(
    DynamicConditionEditorViewController& editor, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
{
    setFixedHeight(kLineHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kStandardInset, 0, 4, 0);
    row->setSpacing(0);

    m_typeSelectionPopupMenu = popUp(DynamicConditionEditorModel::typeSelectorLabels(), [this](int item) {
        m_editor.model().chooseTypeItem(lineIndex(), item);
        rebuildParameterArea();
    });
    m_typeSelectionPopupMenu->setObjectName(u"typeSelectionPopupMenu"_s);
    row->addWidget(m_typeSelectionPopupMenu, 0, Qt::AlignVCenter);

    m_parameterWall = new QWidget;
    m_parameterWall->setObjectName(u"parameterWall"_s);
    auto* parameters = new QHBoxLayout(m_parameterWall);
    parameters->setContentsMargins(kStandardInset, 0, kStandardInset, 0);
    parameters->setSpacing(kStandardInset);
    row->addWidget(m_parameterWall, 1);

    m_addButton = lineButton(u"+"_s, [this] { m_editor.addLineItemAfter(this); }, "addButton");
    m_removeButton = lineButton(u"-"_s, [this] { m_editor.removeLineItem(this); }, "removeButton");
    row->addWidget(m_addButton, 0, Qt::AlignVCenter);
    row->addWidget(m_removeButton, 0, Qt::AlignVCenter);
}

int DynamicConditionLineItemViewController::lineIndex() const
{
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
    auto* parameters = static_cast<QHBoxLayout*>(m_parameterWall->layout());
    while (QLayoutItem* item = parameters->takeAt(0)) {
        if (QWidget* view = item->widget()) {
            view->hide();
            view->deleteLater();
        }
        delete item;
    }
    m_operatorPopupMenu = nullptr;
    m_textField = nullptr;

    const int index = lineIndex();
    if (index < 0)
        return;
    const DynamicConditionEditorModel::Line& line = m_editor.model().items()[size_t(index)];
    const QStringList operators = DynamicConditionEditorModel::operatorLabels(line.currentSelector);
    if (operators.isEmpty()) {
        parameters->addStretch(1);
        return;
    }
    m_operatorPopupMenu = popUp(operators, [this](int item) { m_editor.model().chooseOperatorItem(lineIndex(), item); });
    m_operatorPopupMenu->setObjectName(u"operatorPopupMenu"_s);
    m_operatorPopupMenu->selectItemWithTag(m_editor.model().selectedOperatorItem(index));
    parameters->addWidget(m_operatorPopupMenu, 0, Qt::AlignVCenter);

    const std::optional<QString> placeholder = DynamicConditionEditorModel::textPlaceholder(line.currentSelector);
    if (!placeholder) {
        parameters->addStretch(1);
        return;
    }
    m_textField = new SmartTextField;
    m_textField->small();
    m_textField->setObjectName(u"textField"_s);
    m_textField->setPlaceholderText(*placeholder);
    m_textField->setText(line.text);
    m_textField->textChangedAction = [this](const QString& text) { m_editor.model().setText(lineIndex(), text); };
    parameters->addWidget(m_textField, 1, Qt::AlignVCenter);
}

DynamicConditionEditorViewController::DynamicConditionEditorViewController(DynamicConditionEditorModel& model,
                                                                           QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    auto* mainWall = new QVBoxLayout(this);
    mainWall->setContentsMargins(0, 0, 0, 0);
    mainWall->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(kStandardInset, kStandardInset, kStandardInset, kStandardInset);
    header->setSpacing(kHeaderSpacing);
    m_filesFoldersOrBothPopUpButton = popUp(DynamicConditionEditorModel::filesFoldersOrBothLabels(),
                                            [this](int item) { m_model.chooseFilesFoldersOrBothItem(item); });
    m_filesFoldersOrBothPopUpButton->setObjectName(u"filesFoldersOrBothPopUpButton"_s);
    m_anyOrAllPopUpButton =
        popUp(DynamicConditionEditorModel::anyOrAllLabels(), [this](int item) { m_model.chooseAnyOrAllItem(item); });
    m_anyOrAllPopUpButton->setObjectName(u"anyOrAllPopUpButton"_s);
    header->addWidget(label("Change"));
    header->addWidget(m_filesFoldersOrBothPopUpButton);
    header->addWidget(label("if"));
    header->addWidget(m_anyOrAllPopUpButton);
    header->addWidget(label("conditions are met"));
    header->addStretch(1);
    mainWall->addLayout(header);

    m_stackView = new QVBoxLayout;
    m_stackView->setContentsMargins(0, 0, 0, 0);
    m_stackView->setSpacing(0);
    mainWall->addLayout(m_stackView);
    mainWall->addStretch(1);

    selectHeaderItems();
    for (size_t i = 0; i < m_model.items().size(); ++i) {
        DynamicConditionLineItemViewController* line = makeLineItem();
        m_items.append(line);
        m_stackView->addWidget(line);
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
    return new DynamicConditionLineItemViewController(*this);
}

int DynamicConditionEditorViewController::indexOfLine(const DynamicConditionLineItemViewController* line) const
{
    return int(m_items.indexOf(line));
}

void DynamicConditionEditorViewController::addLineItemAfter(DynamicConditionLineItemViewController* line)
{
    const int index = indexOfLine(line);
    // The model reports the edit also for a line it does not know.
    m_model.addLineItemAfter(index);
    if (index < 0)
        return;
    DynamicConditionLineItemViewController* added = makeLineItem();
    m_items.insert(index + 1, added);
    m_stackView->insertWidget(index + 1, added);
    added->showCondition();
}

void DynamicConditionEditorViewController::removeLineItem(DynamicConditionLineItemViewController* line)
{
    const int index = indexOfLine(line);
    if (index < 0 || m_items.size() < 2)
        return;
    m_model.removeLineItem(index);
    m_items.removeAt(index);
    m_stackView->removeWidget(line);
    line->hide();
    // The line's own button is still delivering the press.
    line->deleteLater();
}

} // namespace corvantis
