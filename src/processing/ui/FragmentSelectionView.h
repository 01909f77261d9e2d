#pragma once

#include <QWidget>

class QButtonGroup;
class QComboBox;
class QLabel;
class QRadioButton;

namespace corvantis {

// The control under a step's panel that chooses the part of each name the step works on: the whole
// name, the name before the last ".", the extension after it, or the "." and the extension (the
// values 0 to 3 of a step's fragment selection). The main window holds one of each form and the panel
// host shows the one the selected step asks for; a long panel gets a condensed form, a pop-up in
// place of the row of choices, in normal or small type.
class FragmentSelectionView : public QWidget {
    Q_OBJECT
public:
    enum class Form { Normal, Condensed, CondensedMini };

    explicit FragmentSelectionView(Form form, QWidget* parent = nullptr);

    [[nodiscard]] Form form() const { return m_form; }
    // The choice shown; -1 when the step holds a value outside the four (none is shown chosen).
    [[nodiscard]] int selection() const;
    // Shows the step's value without announcing it.
    void setSelection(int mode);

    // The choices' texts and explanations, in the order of their values.
    [[nodiscard]] static QStringList titles();
    [[nodiscard]] static QStringList explanations();

    // The form's controls: the radio buttons of the normal form, the pop-up of the condensed ones.
    [[nodiscard]] QRadioButton* button(int mode) const;
    [[nodiscard]] QComboBox* popUp() const { return m_popUp; }

Q_SIGNALS:
    // The user chose another part of the name.
    void selectionChosen(int mode);

private:
    Form m_form;
    QButtonGroup* m_group = nullptr;
    QComboBox* m_popUp = nullptr;
};

} // namespace corvantis
