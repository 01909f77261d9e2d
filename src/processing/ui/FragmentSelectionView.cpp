/*
 * Builds the control that picks which part of a name a step works on, in the form given at
 * construction. The normal form puts four radio buttons in a two-column grid under a button group.
 * The condensed forms use a combo box, the mini one in smaller type. Either way a user's choice
 * goes out as selectionChosen with the mode index, while setSelection shows a value under a signal
 * blocker. Exactly one of m_group and m_popUp is set, and selection, setSelection and button
 * branch on which.
 */
#include "processing/ui/FragmentSelectionView.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>

#include <algorithm>

namespace corvantis {

namespace {

// Both constructor loops index titles() and explanations() from 0 to kModes - 1, so each list
// needs at least this many entries.
constexpr int kModes = 4;

} // namespace

QStringList FragmentSelectionView::titles()
{
    // The position in this list is the mode value, so titles()[i] and explanations()[i] must
    // describe the same mode i.
    return {tr("Whole name"), tr("Name only"), tr("Extension only"), tr("Dot and extension")};
}

QStringList FragmentSelectionView::explanations()
{
    return {tr("The step works on the whole name, extension included."),
            tr("The step works on the name before the last \u201c.\u201d; the extension stays as it is."),
            tr("The step works on the extension after the last \u201c.\u201d; names without one stay as "
               "they are."),
            tr("The step works on the last \u201c.\u201d and the extension; names without one stay as they "
               "are.")};
}

FragmentSelectionView::FragmentSelectionView(Form form, QWidget* parent)
    : QWidget(parent)
    , m_form(form)
{
    setObjectName(form == Form::Normal      ? QStringLiteral("fragmentSelectionView")
                  : form == Form::Condensed ? QStringLiteral("condensedFragmentSelectionView")
                                            : QStringLiteral("condensedMiniFragmentSelectionView"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(6);
    auto* label = new QLabel(tr("Apply to:"));
    // In the normal form the label is top-aligned so it stays beside the first row of the two-row
    // grid.
    row->addWidget(label, 0, form == Form::Normal ? Qt::AlignTop : Qt::Alignment());
    const QStringList texts = titles();
    const QStringList tips = explanations();

    if (form == Form::Normal) {
        // Two columns: the whole name and the name, then the two forms of the extension.
        auto* grid = new QGridLayout;
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(4);
        m_group = new QButtonGroup(this);
        for (int mode = 0; mode < kModes; ++mode) {
            auto* choice = new QRadioButton(texts[mode]);
            choice->setToolTip(tips[mode]);
            m_group->addButton(choice, mode);
            // mode % 2 picks the row and mode / 2 the column, so modes 0 and 1 fill the first
            // column; mode 3 lands in row 1, column 1.
            grid->addWidget(choice, mode % 2, mode / 2);
        }
        row->addLayout(grid);
        // The label sits on the first row of choices.
        label->setMinimumHeight(m_group->button(0)->sizeHint().height());
        // The id carried by idClicked is the one given to addButton, which is the mode.
        connect(m_group, &QButtonGroup::idClicked, this, [this](int mode) { Q_EMIT selectionChosen(mode); });
    } else {
        m_popUp = new QComboBox;
        for (int mode = 0; mode < kModes; ++mode) {
            m_popUp->addItem(texts[mode]);
            m_popUp->setItemData(mode, tips[mode], Qt::ToolTipRole);
        }
        if (form == Form::CondensedMini) {
            // The type the application uses, in either unit, a size smaller.
            QFont small = font();
            // A 13-point font becomes 11.05 points. A 10-pixel font becomes max(9, 8) = 9, so
            // pixel sizes never drop below 9. With neither size positive the font stays as it is.
            if (small.pointSizeF() > 0)
                small.setPointSizeF(small.pointSizeF() * 0.85);
            else if (small.pixelSize() > 0)
                small.setPixelSize(std::max(9, small.pixelSize() * 85 / 100));
            label->setFont(small);
            m_popUp->setFont(small);
            row->setContentsMargins(6, 3, 6, 3);
        }
        row->addWidget(m_popUp);
        connect(m_popUp, &QComboBox::activated, this, [this](int mode) { Q_EMIT selectionChosen(mode); });
    }
    row->addStretch(1);
    // The mnemonic target is the pop-up in the condensed forms and the first radio button
    // otherwise.
    label->setBuddy(m_popUp ? static_cast<QWidget*>(m_popUp) : m_group->button(0));
}

QRadioButton* FragmentSelectionView::button(int mode) const
{
    return m_group ? qobject_cast<QRadioButton*>(m_group->button(mode)) : nullptr;
}

int FragmentSelectionView::selection() const
{
    if (m_popUp)
        return m_popUp->currentIndex();
    // checkedId gives -1 when no button is checked, matching the pop-up's -1 for no current item.
    return m_group->checkedId();
}

void FragmentSelectionView::setSelection(int mode)
{
    if (m_popUp) {
        const QSignalBlocker blocker(m_popUp);
        // Out-of-range modes become -1, which leaves the pop-up with no current item.
        m_popUp->setCurrentIndex(mode >= 0 && mode < kModes ? mode : -1);
        return;
    }
    const QSignalBlocker blocker(m_group);
    // A value outside the four leaves every choice clear.
    m_group->setExclusive(false);
    for (QAbstractButton* choice : m_group->buttons())
        choice->setChecked(m_group->id(choice) == mode);
    m_group->setExclusive(true);
}

} // namespace corvantis
