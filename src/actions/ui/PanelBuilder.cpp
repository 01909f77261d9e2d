/*
 * Builds the controls of action panels and ties each one two-way to a reactive variable. A user
 * edit is written to the variable, and the variable's hot listener pushes later values back into
 * the control. Listeners reach the control through a QPointer and connections reach the variable
 * through a weak_ptr, so neither call lands on a deleted object. Toolkit bindings are held in a
 * BindingKeeper parented to the owner widget until that owner goes. Free helpers lay out rows with
 * a right-aligned label column and a fixed field column, and colour warning labels against the
 * window's background.
 */
#include "actions/ui/PanelBuilder.h"

#include "actions/ui/ActionPanels.h"
#include "toolkit/CommonUIElements.h"
#include "toolkit/TextField.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QVBoxLayout>

namespace corvantis::panels {

namespace {
// The row's left margin of 8, plus the 8 of spacing, plus a label 104 wide, puts each control at x
// = 120.
constexpr int fieldColumn = 120;
// Matches LayoutHelper's firstTextFieldWidth, so rows built here line up with that metric.
constexpr int fieldWidth = 373;
} // namespace

// The keeper is a Qt child of owner, so deleting the owner deletes the keeper and drops its
// shared_ptrs to the bindings.
PanelBuilder::PanelBuilder(QWidget* owner) : m_keeper(new BindingKeeper(owner)) {}

void PanelBuilder::keep(std::shared_ptr<Binding> binding)
{
    m_keeper->bindings.push_back(std::move(binding));
}

SmartTextField* PanelBuilder::textField(const std::shared_ptr<StraightReadWriteVariable<QString>>& variable)
{
    auto* field = new SmartTextField();
    field->showsSpaces = true;
    QPointer<SmartTextField> guarded = field;
    const std::weak_ptr<StraightReadWriteVariable<QString>> weak = variable;
    // Every keystroke reaches the variable, so Return only has to press OK.
    field->textChangedAction = [weak](const QString& text) {
        // Comparing first skips a write of an equal value, so the listener is not stirred into
        // setting the field's own text back into it.
        if (const auto v = weak.lock(); v && v->value() != text)
            v->setValue(text);
    };
    variable->addHotListener(
        [guarded](const QString& value) {
            // The field may be gone while the variable lives on; the QPointer turns that case into
            // a no-op.
            if (guarded)
                guarded->setStringValue(value);
        },
        field);
    performRenameOnReturn(field);
    return field;
}

IntegerTextField* PanelBuilder::integerField(const std::shared_ptr<StraightReadWriteVariable<qint64>>& variable,
                                             qint64 minimum, qint64 maximum)
{
    auto* field = makeIntegerTextField(variable->value(), minimum, maximum);
    QPointer<IntegerTextField> guarded = field;
    const std::weak_ptr<StraightReadWriteVariable<qint64>> weak = variable;
    // Qt emits textEdited only for user edits, not for setIntegerValue, so a value pushed in from
    // the variable is not written straight back.
    QObject::connect(field, &QLineEdit::textEdited, field, [guarded, weak] {
        const auto v = weak.lock();
        if (!v || !guarded)
            return;
        // Text that gives no integer, such as an empty field, leaves the variable as it was; a
        // parsed value is passed through clamped before it is stored.
        if (const std::optional<qint64> value = guarded->integerValue(); value && *value != v->value())
            v->setValue(guarded->clamped(*value));
    });
    variable->addHotListener(
        [guarded](qint64 value) {
            // When the typed text already reads as the stored value, it is left alone and not
            // reformatted under the user's cursor.
            if (guarded && guarded->integerValue() != value)
                guarded->setIntegerValue(value);
        },
        field);
    configureIntegerField(field, std::pair(minimum, maximum));
    field->setFixedWidth(48);
    return field;
}

CheckBoxBrick* PanelBuilder::checkBox(const QString& title,
                                      const std::shared_ptr<StraightReadWriteVariable<bool>>& variable)
{
    auto* box = new CheckBoxBrick();
    box->setText(title);
    auto binding = std::make_shared<CheckBoxBrickBinding>(box, AnyReadWriteVariable<bool>(variable));
    binding->activate();
    keep(binding);
    return box;
}

QCheckBox* PanelBuilder::stateCheckBox(const QString& title, const std::function<int()>&,
                                       const std::function<void(int)>& write,
                                       const std::function<void(QObject*, std::function<void(int)>)>& listen)
{
    auto* box = new QCheckBox(title);
    QPointer<QCheckBox> guarded = box;
    listen(box, [guarded](int state) {
        if (!guarded)
            return;
        // Only 1 and -1 are recognised; 0 and any other number, say 2, show as unchecked.
        const Qt::CheckState shown = state == 1 ? Qt::Checked : state == -1 ? Qt::PartiallyChecked : Qt::Unchecked;
        if (guarded->checkState() != shown)
            guarded->setCheckState(shown);
    });
    // A click reports a bool, so only 1 or 0 is ever written from here, never the mixed -1.
    QObject::connect(box, &QCheckBox::clicked, box, [write](bool on) { write(on ? 1 : 0); });
    return box;
}

QLabel* fieldLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // 120 - 8 - 8 = 104, the label width that makes the label end 8 before the field column.
    label->setFixedWidth(fieldColumn - 8 - 8);
    return label;
}

QWidget* labelledRow(const QString& label, QWidget* control, QWidget* trailing)
{
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(8);
    layout->addWidget(fieldLabel(label));
    // Only a control with no maximum width of its own and no trailing widget beside it is widened
    // to the field width; fixed-width controls keep their size.
    if (control->maximumWidth() >= QWIDGETSIZE_MAX && !trailing)
        control->setFixedWidth(fieldWidth);
    layout->addWidget(control);
    if (trailing)
        layout->addWidget(trailing);
    layout->addStretch(1);
    return row;
}

QWidget* controlRow(std::vector<QWidget*> controls, int left, bool centred)
{
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    // A centred row ignores `left`; the stretches on both sides centre the controls.
    layout->setContentsMargins(centred ? 8 : left, 0, 8, 0);
    layout->setSpacing(8);
    if (centred)
        layout->addStretch(1);
    for (QWidget* control : controls)
        layout->addWidget(control, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}

QLabel* warningLabel()
{
    auto* label = new QLabel();
    configureWarningLabel(label);
    // Ignoring the horizontal size hint lets long text wrap inside the row instead of widening the
    // panel.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

namespace {

// Keeps a warning's red readable on the window's ground: a deep red on a light window, a light one on a
// dark window, chosen again whenever the appearance changes.
class WarningColour : public QObject {
public:
    // Not a child of the label: the label's other helpers look for their own among its children.
    explicit WarningColour(QLabel* label)
        : m_label(label)
    {
        label->installEventFilter(this);
        // The filter has no parent, so it deletes itself when the label is destroyed.
        QObject::connect(label, &QObject::destroyed, this, [this] { delete this; });
        apply();
    }

    [[nodiscard]] static QColor colourOn(const QColor& ground)
    {
        // Lightness under 128 counts as a dark window: a ground of lightness 40 gets the light
        // red, one of 240 the deep red.
        return ground.lightness() < 128 ? QColor(0xff, 0x8a, 0x80) : QColor(0xb3, 0x26, 0x1e);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // apply's own setPalette also raises PaletteChange; the equality check at its start ends
        // that round without another change.
        if (watched == m_label && event->type() == QEvent::PaletteChange)
            apply();
        return QObject::eventFilter(watched, event);
    }

private:
    void apply()
    {
        const QColor wanted = colourOn(m_label->palette().color(QPalette::Window));
        if (m_label->palette().color(QPalette::WindowText) == wanted)
            return;
        // Only this role is the label's own; the others follow the window's.
        QPalette palette;
        palette.setColor(QPalette::WindowText, wanted);
        m_label->setPalette(palette);
    }

    QLabel* m_label;
};

} // namespace

void configureWarningLabel(QLabel* label)
{
    label->setWordWrap(true);
    new WarningColour(label);
    QFont font = label->font();
    // For example, a 13 pt font becomes 11.05 pt.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
}

QWidget* divider()
{
    auto* line = new QFrame();
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QVBoxLayout* stackLayout(QWidget* on, int top, int bottom)
{
    auto* layout = new QVBoxLayout(on);
    layout->setContentsMargins(0, top, 0, bottom);
    layout->setSpacing(8);
    return layout;
}

const Items<WhichEndEnum>& whichEndItems()
{
    // Built once on the first call, so the strings are translated at that moment only.
    static const Items<WhichEndEnum> items{{QObject::tr("from start"), WhichEndEnum::fromStart},
                                           {QObject::tr("from end"), WhichEndEnum::fromEnd}};
    return items;
}

const Items<OccurenceEnum>& occurenceItems()
{
    using E = OccurenceEnum;
    // The order here is the order of the pop-up's menu.
    static const Items<E> items{
        {QObject::tr("first occurrence of"), E::firstOccurence},
        {QObject::tr("second occurrence of"), E::secondOccurence},
        {QObject::tr("third occurrence of"), E::thirdOccurence},
        {QObject::tr("fourth occurrence of"), E::fourthOccurence},
        {QObject::tr("fifth occurrence of"), E::fifthOccurence},
        {QObject::tr("sixth occurrence of"), E::sixthOccurence},
        {QObject::tr("last occurrence of"), E::lastOccurence},
        {QObject::tr("second to last occurrence of"), E::secondToLastOccurence},
        {QObject::tr("third to last occurrence of"), E::thirdToLastOccurence},
        {QObject::tr("fourth to last occurrence of"), E::fourthToLastOccurence},
        {QObject::tr("fifth to last occurrence of"), E::fifthToLastOccurence},
        {QObject::tr("sixth to last occurrence of"), E::sixthToLastOccurence},
    };
    return items;
}

} // namespace corvantis::panels
