#pragma once

#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace corvantis {

class DynamicConditionEditorModel;
class DynamicConditionEditorViewController;
class PopUpButtonBrick;
class PushButtonBrick;
class SmartTextField;
class Wall;

// One condition line of the editor: [type] [operator] [text] [+] [-]. The line holds no state of its
// own: it shows its entry of the editor's model and sends the user's choices there.
class DynamicConditionLineItemViewController : public QWidget {
    Q_OBJECT
public:
    explicit DynamicConditionLineItemViewController(DynamicConditionEditorViewController& editor,
                                                    QWidget* parent = nullptr);

    [[nodiscard]] PopUpButtonBrick* typeSelectionPopupMenu() const { return m_typeSelectionPopupMenu; }
    [[nodiscard]] Wall* parameterWall() const { return m_parameterWall; }
    // The operator pop-up and the text field of the parameter area; none where the type has none.
    [[nodiscard]] PopUpButtonBrick* operatorPopupMenu() const { return m_operatorPopupMenu; }
    [[nodiscard]] SmartTextField* textField() const { return m_textField; }
    [[nodiscard]] PushButtonBrick* addButton() const { return m_addButton; }
    [[nodiscard]] PushButtonBrick* removeButton() const { return m_removeButton; }

    // Selects the line's type and makes its operator pop-up and text field anew from the model.
    void showCondition();
    void rebuildParameterArea();

private:
    [[nodiscard]] int lineIndex() const;

    DynamicConditionEditorViewController& m_editor;
    PopUpButtonBrick* m_typeSelectionPopupMenu;
    Wall* m_parameterWall;
    PushButtonBrick* m_addButton;
    PushButtonBrick* m_removeButton;
    PopUpButtonBrick* m_operatorPopupMenu = nullptr;
    SmartTextField* m_textField = nullptr;
};

// The filter's condition editor: the sentence "Change [files or folders] if [any or all] conditions
// are met" and one line per condition below it. It shows a model the filter owns; every choice goes
// to the model, which reports it to the filter as an edit. Building the view reports nothing.
class DynamicConditionEditorViewController : public QWidget {
    Q_OBJECT
public:
    explicit DynamicConditionEditorViewController(DynamicConditionEditorModel& model,
                                                  QWidget* parent = nullptr);

    [[nodiscard]] DynamicConditionEditorModel& model() const { return m_model; }
    [[nodiscard]] PopUpButtonBrick* anyOrAllPopUpButton() const { return m_anyOrAllPopUpButton; }
    [[nodiscard]] PopUpButtonBrick* filesFoldersOrBothPopUpButton() const
    {
        return m_filesFoldersOrBothPopUpButton;
    }
    // The lines, in display order.
    [[nodiscard]] const QList<DynamicConditionLineItemViewController*>& items() const { return m_items; }
    // The line's place in the list, or -1 for a line that left it.
    [[nodiscard]] int indexOfLine(const DynamicConditionLineItemViewController* line) const;

    // A new line with the initial values right after `line`.
    void addLineItemAfter(DynamicConditionLineItemViewController* line);
    // Takes the line away, unless it is the last one.
    void removeLineItem(DynamicConditionLineItemViewController* line);

private:
    void selectHeaderItems();
    DynamicConditionLineItemViewController* makeLineItem();

    DynamicConditionEditorModel& m_model;
    PopUpButtonBrick* m_anyOrAllPopUpButton;
    PopUpButtonBrick* m_filesFoldersOrBothPopUpButton;
    QVBoxLayout* m_stackView;
    QList<DynamicConditionLineItemViewController*> m_items;
};

} // namespace corvantis
