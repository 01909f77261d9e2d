/*
 * Builds the parameter panel of the Advanced Options step and registers it as that step's panel.
 * PanelState, owned by the panel, holds one variable per parameter, each started from the step's
 * value, writing edits back through setValueForKey and taking the step's announced changes through
 * observers. It also keeps the shooting date order as a list of row items, stored whole in the
 * step whenever a row is switched or moved. createAdvancedOptionsParameterWall builds three
 * sections, each a check box whose fields show only while it is on, lays them out in a field
 * column sized to the labels, and refreshes every variable whenever the panel is shown.
 */
#include "processing/ui/AdvancedOptionsPanel.h"

#include "actions/ui/ActionPanels.h"
#include "actions/ui/ParameterPanel.h"
#include "dates/DateConfigurators.h"
#include "processing/AdvancedOptionsAction.h"
#include "shootingdate/ShootingDatePriorityDataListItem.h"
#include "shootingdate/ShootingDatePriorityManager.h"
#include "toolkit/BuildDirectives.h"
#include "toolkit/Buttons.h"
#include "toolkit/ConstraintLayout.h"
#include "toolkit/DataList.h"
#include "toolkit/Label.h"
#include "toolkit/LayoutRecipes.h"
#include "toolkit/PopUpButton.h"
#include "toolkit/TextField.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QEvent>
#include <QHeaderView>
#include <QTableView>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace corvantis {

template <> struct RawRepresentation<ConflictResolutionScheme> {
    // The pop-up lists the schemes in this array's order, one item per case, 14 in all.
    static constexpr std::array cases{
        ConflictResolutionScheme::one_bracket,
        ConflictResolutionScheme::zero_bracket,
        ConflictResolutionScheme::letter_bracket,
        ConflictResolutionScheme::two_digit_starting_with_one_in_brackets,
        ConflictResolutionScheme::two_digit_starting_with_zero_in_brackets,
        ConflictResolutionScheme::three_digit_starting_with_one_in_brackets,
        ConflictResolutionScheme::three_digit_starting_with_zero_in_brackets,
        ConflictResolutionScheme::one_two,
        ConflictResolutionScheme::zero_one,
        ConflictResolutionScheme::letter,
        ConflictResolutionScheme::two_digit_starting_with_one,
        ConflictResolutionScheme::two_digit_starting_with_zero,
        ConflictResolutionScheme::three_digit_starting_with_one,
        ConflictResolutionScheme::three_digit_starting_with_zero,
    };
};

template <> struct RawRepresentation<ConflictResolutionSortingMode> {
    // The 12 sort modes, each ascending before descending, in the pop-up's order.
    static constexpr std::array cases{
        ConflictResolutionSortingMode::byNameAsc,     ConflictResolutionSortingMode::byNameDesc,
        ConflictResolutionSortingMode::byModDateAsc,  ConflictResolutionSortingMode::byModDateDesc,
        ConflictResolutionSortingMode::byCrDateAsc,   ConflictResolutionSortingMode::byCrDateDesc,
        ConflictResolutionSortingMode::bySizeAsc,     ConflictResolutionSortingMode::bySizeDesc,
        ConflictResolutionSortingMode::byEXIFDateAsc, ConflictResolutionSortingMode::byEXIFDateDesc,
        ConflictResolutionSortingMode::bySqNumberAsc, ConflictResolutionSortingMode::bySqNumberDesc,
    };
};

namespace {

namespace bd = BuildDirectivesNamespace;
using namespace LayoutRecipeNamespace;
using A = AdvancedOptionsAction;
using OrderItem = std::shared_ptr<ShootingDatePriorityDataListItem>;

// The MIME type the order table's drags carry.
const QString kOrderDragType = u"application/x-corvantis-shooting-date-order"_s;

// Every case of the enumeration with its label, in raw-value order.
template <typename E> class LabelledConfigurator : public EnumPopupButtonConfigurator<E> {
public:
    void addItems(PopUpButtonBrickBinding<E>& binding) override
    {
        // label(value) gives each item's title, and the case itself is its value.
        for (const E value : RawRepresentation<E>::cases)
            binding.addItem(label(value), value);
    }
};

class TimeZoneConfigurator : public EnumPopupButtonConfigurator<TimezoneBehaviour> {
public:
    void addItems(PopUpButtonBrickBinding<TimezoneBehaviour>& binding) override
    {
        for (const auto& item : TimeZoneBehaviourConfigurator::items()) {
            // Entries without a value are left out of the pop-up.
            if (item.value)
                binding.addItem(item.title, *item.value);
        }
    }
};

// What the panel keeps for its lifetime: the variables its controls bind to, mirrored both ways with
// the step's parameters, the assembly's bindings and the order table's controller.
class PanelState : public QObject {
public:
    // Parented to the panel, so it is destroyed with it.
    PanelState(A& action, QObject* panel)
        : QObject(panel)
        , m_action(action)
    {
    }

    ~PanelState() override
    {
        // The bindings go before the variables and the step's observers.
        if (assembly)
            assembly->unbindAll();
        // Once the observers are removed, no later parameter change reaches this object's show
        // functions or loadOrder.
        for (int token : m_tokens)
            m_action.removeObserver(token);
    }

    // A variable that starts at the parameter's value: edits write the parameter, and announced
    // changes of the parameter reach the variable.
    template <typename T, typename Read, typename Write>
    std::shared_ptr<StraightReadWriteVariable<T>> mirror(const QString& key, Read read, Write write)
    {
        // The variable starts from the parameter's current value, converted by read.
        auto variable = makeVariable<T>(read(m_action.valueForKey(key)));
        // write converts each edit back into the parameter's QVariant.
        variable->addColdListener(
            [this, key, write](const T& value) { m_action.setValueForKey(key, write(value)); }, this);
        // The observer and the refresher hold the variable only weakly; m_keep is what keeps it
        // alive for the panel's lifetime.
        const std::weak_ptr<StraightReadWriteVariable<T>> weak = variable;
        const auto show = [weak, read](const QVariant& now) {
            const auto v = weak.lock();
            const T value = read(now);
            // Only a value that differs is set, so an announcement that echoes the panel's own
            // edit does not set the variable again.
            if (v && !(v->value() == value))
                v->setValue(value);
        };
        m_tokens.push_back(
            m_action.addObserver(key, [show](const QString&, const QVariant&, const QVariant& now) { show(now); }));
        // The refresher reads the parameter afresh, for refreshAll.
        m_refreshers.push_back([this, key, show] { show(m_action.valueForKey(key)); });
        m_keep.push_back(variable);
        return variable;
    }

    // Shows the step's parameters again: a load replaces them without announcing each one.
    void refreshAll()
    {
        // Each mirrored variable takes its parameter's current value; the order list is reloaded
        // only when it differs from the stored one.
        for (const auto& refresh : m_refreshers)
            refresh();
        if (orderList && !sameOrder(m_action.customShootingDateOrderList()))
            loadOrder(m_action.customShootingDateOrderList());
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only Show events of the panel itself, this object's parent, trigger a refresh; every
        // event still passes on.
        if (event->type() == QEvent::Show && watched == parent())
            refreshAll();
        return QObject::eventFilter(watched, event);
    }

    std::shared_ptr<StraightReadWriteVariable<bool>> flag(const QString& key)
    {
        return mirror<bool>(key, [](const QVariant& v) { return v.toBool(); },
                            [](bool on) { return QVariant(on); });
    }

    template <typename E> std::shared_ptr<StraightReadWriteVariable<E>> choice(const QString& key, E fallback)
    {
        // A stored value that is no case of the enumeration reads as fallback; a choice is written
        // back as its raw value.
        return mirror<E>(
            key, [fallback](const QVariant& v) { return enumFromRawValue<E>(v.toLongLong()).value_or(fallback); },
            [](E value) { return QVariant(rawValue(value)); });
    }

    std::shared_ptr<StraightReadWriteVariable<QString>> text(const QString& key)
    {
        return mirror<QString>(key, [](const QVariant& v) { return v.toString(); },
                               [](const QString& value) { return QVariant(value); });
    }

    // The order table's rows: the step's order, or the built-in one while the step has none. Switching
    // a row or dragging one stores the whole order in the step.
    void buildOrderTable()
    {
        // The list is made empty first, so loadOrder has a variable to fill.
        orderList = makeVariable(QList<OrderItem>());
        loadOrder(m_action.customShootingDateOrderList());
        // The store listener is added after the first load, and loadOrder sets m_loading besides,
        // so loading never writes the order back.
        orderList->addColdListener([this](const QList<OrderItem>&) { storeOrder(); }, this);
        // A change of the stored order made elsewhere reloads the rows; the panel's own store sets
        // m_storing and is not reloaded.
        m_tokens.push_back(m_action.addObserver(A::kPriorityOrder, [this](const QString&, const QVariant&, const QVariant& now) {
            if (!m_storing)
                loadOrder(now.toList());
        }));
        // Rows move by dragging with kOrderDragType; the controller asks buildTableCell for each
        // row's widget.
        adapter = std::make_shared<GenericListDataAdapter<OrderItem>>(
            orderList, DataListDragAndDropConfig{kOrderDragType, std::nullopt});
        controller = std::make_unique<GenericDataListTableViewController<OrderItem>>(
            adapter, [this](QTableView*, int row) { return buildTableCell(row); });
        QTableView* table = controller->tableView();
        table->setObjectName(u"shootingDateOrderTable"_s);
        table->setShowGrid(false);
        table->setFrameShape(QFrame::Box);
    }

    std::unique_ptr<Assembly> assembly;
    std::shared_ptr<StraightReadWriteVariable<QList<OrderItem>>> orderList;
    std::shared_ptr<GenericListDataAdapter<OrderItem>> adapter;
    std::unique_ptr<GenericDataListTableViewController<OrderItem>> controller;

private:
    void loadOrder(const QVariantList& stored)
    {
        // An empty stored list shows the built-in default order; otherwise the stored dictionaries
        // are turned back into items.
        const ShootingDatePriorityOrder order = stored.isEmpty()
                                                    ? ShootingDatePriorityManager::shared().defaultPriorityOrder()
                                                    : ShootingDatePriorityManager::priorityOrderFromDictionaries(stored);
        QList<OrderItem> items;
        for (const ShootingDatePriorityItem& item : order) {
            auto row = std::make_shared<ShootingDatePriorityDataListItem>(item);
            // Each new row gets its own listener, since the rows are made anew on every load.
            row->active()->addColdListener([this](bool) { storeOrder(); }, this);
            items.append(row);
        }
        // m_loading keeps storeOrder, reached through the list's listener, from writing back the
        // order just read.
        m_loading = true;
        orderList->setValue(items);
        m_loading = false;
    }

    [[nodiscard]] bool sameOrder(const QVariantList& stored) const
    {
        // An empty stored list counts as the same, so the rows shown are kept.
        if (stored.isEmpty())
            return true;
        ShootingDatePriorityOrder shown;
        for (const OrderItem& item : orderList->value())
            shown.push_back(item->item());
        // The rows' items are compared in their order with the stored dictionaries converted back.
        return shown == ShootingDatePriorityManager::priorityOrderFromDictionaries(stored);
    }

    void storeOrder()
    {
        if (m_loading)
            return;
        // The rows' items in their shown order, converted to dictionaries for the step.
        ShootingDatePriorityOrder order;
        for (const OrderItem& item : orderList->value())
            order.push_back(item->item());
        // m_storing keeps the step's observer from reloading the rows this store came from.
        m_storing = true;
        m_action.setCustomShootingDateOrderList(ShootingDatePriorityManager::dictionariesFromPriorityOrder(order));
        m_storing = false;
    }

    QWidget* buildTableCell(int row)
    {
        const QList<OrderItem> items = orderList->value();
        // A row outside the list gets no cell.
        if (row < 0 || row >= items.size())
            return nullptr;
        return new ShootingDatePiorityTableViewCell(*items[row], row);
    }

    A& m_action;
    std::vector<int> m_tokens;
    // Keeps every mirrored variable alive, whatever its type, for as long as this state lives.
    std::vector<std::shared_ptr<void>> m_keep;
    std::vector<std::function<void()>> m_refreshers;
    bool m_loading = false;
    bool m_storing = false;
};

} // namespace

// The row's check box is bound to the item's active flag, and its label shows the item's display
// tag.
ShootingDatePiorityTableViewCell::ShootingDatePiorityTableViewCell(ShootingDatePriorityDataListItem& item, int row,
                                                                   QWidget* parent)
    : QWidget(parent)
    , m_row(row)
{
    namespace bd = BuildDirectivesNamespace;
    using namespace LayoutRecipeNamespace;
    Wall* content = nullptr;
    m_assembly = buildAssembly(evaluateBuilderClosure([&] {
        return directives(bd::Wall([&] {
                              return directives(
                                  bd::Checkbox(QString(), AnyReadWriteVariable<bool>(item.active()))
                                      .tag(LayoutTag::checkbox())
                                      .configure([this](CheckBoxBrick* box) {
                                          box->setObjectName(u"orderActive"_s);
                                          // m_checkbox is set here, during the build, and the hide
                                          // at the end of the constructor relies on it.
                                          m_checkbox = box;
                                      }),
                                  bd::StaticLabel(item.displayTag()).tag(LayoutTag::label()));
                          }).onBuild([&](Wall* w) { content = w; }));
    }));
    const Tag box = Tag::checkbox(), label = Tag::label();
    // The box is 14 wide, pinned left and 4 in from top and bottom; the label sits 6 after it,
    // reaches 8 short of the right edge at low priority, and is centred on the box vertically.
    applyLayoutDirectives(layoutDirectives(box.width(14), pinLeftToContainer(box), box.pinTop(4),
                                           box.pinBottom(-4), label.after(box, 6).withDefaultHighPriority(),
                                           label.pinRight(-8).withDefaultLowPriority(),
                                           alignCentersY(box, layoutDirectives(label))),
                          content);
    m_assembly->finalize();
    setTranslatesAutoresizingMaskIntoConstraints(this, false);
    // Once the assembly is finalized, its content fills the cell edge to edge.
    addSubview(this, content, [](LayoutConstraintMaker& m) { m.edges(); });
    // A source that cannot be switched off keeps its place in the order and the room of its switch, so
    // the tags stay in one column.
    if (item.hidden()->value())
        m_checkbox->hide();
}

ShootingDatePiorityTableViewCell::~ShootingDatePiorityTableViewCell() = default;

namespace {

auto helpButton(const QString& anchor)
{
    // A small button that opens the help at anchor.
    return bd::PushButton().withButtonPressFunction([anchor] { showHelpAnchor(anchor); }).small();
}

// The panels' field column starts 120 in and is 373 wide; it moves right only as far as the longest
// label needs, so no label is cut at the panel's edge (larger fonts, longer translations).
struct Columns {
    double left = 120;
    double width = 373;
};

Columns columnsFor(const QStringList& labels)
{
    Columns columns;
    const QFontMetrics metrics(QApplication::font());
    for (const QString& label : labels)
        columns.left = std::max(columns.left, double(metrics.horizontalAdvance(label)) + 8 + 12);
    return columns;
}

// The row of a section's check box: at the top of the field column (the standard one by its recipe),
// its help button 12 after it.
LayoutDirectiveList checkBoxRow(const LayoutTagPtr& box, const LayoutTagPtr& help, const Columns& columns)
{
    const Tag boxTag(box);
    const Tag helpTag(help);
    // At the standard offset the box takes the recipe's placement; any other column pins it 6 from
    // the top, 2 from the bottom and at the column's left.
    LayoutDirectiveList list =
        columns.left == LayoutHelper().firstTextFieldHorizontalOffset
            ? textFieldColumnAtTopRecipe(boxTag, 6)
            : layoutDirectives(boxTag.pinTop(6), boxTag.pinBottom(-2), boxTag.pinLeft(columns.left));
    appendLayoutDirectives(list, layoutDirectives(helpTag.alignCenterY(boxTag), helpTag.after(boxTag, 12)));
    return list;
}

// A control in the field column with its label before it: at the top of its row, or below another.
LayoutDirectiveList labelledAtTop(const Tag& label, const Tag& field, double top, const Columns& columns)
{
    // The label ends 8 before the field and shares its baseline; the field is pinned top at top
    // and has the column's left and width.
    return layoutDirectives(field.pinTop(top), field.pinLeft(columns.left), field.width(columns.width),
                            label.alignBaseline(field), label.before(field, 8));
}

} // namespace

QWidget* createAdvancedOptionsParameterWall(A& action)
{
    // The panel owns the state as its child, and the state watches the panel's events, so every
    // showing refreshes the controls from the step.
    auto* panel = new Wall();
    panel->setObjectName(u"parameterView:"_s + A::kActionName);
    panel->setProperty(kFocusesNoFieldProperty, true);
    auto* state = new PanelState(action, panel);
    panel->installEventFilter(state);
    auto conflictActive = state->flag(A::kCustomConflictResolutionActive);
    // Each choice names the case shown when the stored value is no case of its enumeration.
    auto scheme = state->choice(A::kCustomConflictResolutionScheme, ConflictResolutionScheme::letter);
    // A stored 0 means off and any other number on; writing back gives 0 or 1.
    auto firstUnchanged = state->mirror<ControlStateValue>(
        A::kCustomConflictResolutionFirstNameUnchanged,
        [](const QVariant& v) { return v.toLongLong() == 0 ? ControlStateValue::off : ControlStateValue::on; },
        [](ControlStateValue value) { return QVariant(qint64(value == ControlStateValue::off ? 0 : 1)); });
    using M = ConflictResolutionSortingMode;
    auto firstOrder = state->choice(A::kCustomConflictResolutionFirstSortOrder, M::byEXIFDateAsc);
    auto secondOrder = state->choice(A::kCustomConflictResolutionSecondSortOrder, M::byModDateAsc);
    auto thirdOrder = state->choice(A::kCustomConflictResolutionThirdSortOrder, M::bySqNumberAsc);
    auto pairingActive = state->flag(A::kPairingActive);
    auto incoming = state->text(A::kPairingIncomingPairs);
    auto outgoing = state->text(A::kPairingOutgoingPairs);
    auto dateOrderActive = state->flag(A::kCustomShootingDateOrderActive);
    auto timezone = state->choice(A::kTimezoneBehaviour, TimezoneBehaviour::cameraTime);
    // The order table must exist before the block below embeds it in its section.
    state->buildOrderTable();
    // The controller's view, not the bare table, goes into section f; the Tab order below uses the
    // table itself.
    QWidget* table = state->controller->view();

    const QString schemeLabel = QObject::tr("Scheme:", "advanced.options.popupbutton.title");
    const QString firstLabel = QObject::tr("Sort first:", "advanced.options.label");
    const QString thenLabel = QObject::tr("Then:", "advanced.options.label");
    const QString finallyLabel = QObject::tr("Finally:", "advanced.options.label");
    const QString takeLabel = QObject::tr("Take names from:", "advanced.options.label");
    const QString applyLabel = QObject::tr("Apply to:", "advanced.options.label");
    // These labels size the field column; the check box titles are not among them.
    const QStringList labels{schemeLabel, firstLabel, thenLabel, finallyLabel, takeLabel, applyLabel};
    const auto schemes = std::make_shared<LabelledConfigurator<ConflictResolutionScheme>>();
    const auto modes = std::make_shared<LabelledConfigurator<M>>();
    // All three sort pop-ups share one configurator.
    const auto sortPopUp = [&modes](const std::shared_ptr<StraightReadWriteVariable<M>>& variable) {
        return bd::PopupButtonWithEnum<M>(AnyReadWriteVariable<M>(variable), modes);
    };
    // Return in a list field presses the window's rename button. Activating the binding gives the field
    // its write-back as its Return function, so the rename function goes in after it, and the write-back
    // moves to the text changes: typing still reaches the step.
    const auto listField = [](const std::shared_ptr<StraightReadWriteVariable<QString>>& variable,
                              const QString& placeholder) {
        return bd::StringInputField(variable)
            .configure([placeholder](SmartTextField* field) { field->setPlaceholderText(placeholder); })
            .codeBlock(CodeExecutionPhase::finalize, [](SmartTextField* field, TextFieldBinding*, Assembly*) {
                std::function<void()> writeBack = std::move(field->returnKeyActionFunction);
                performRenameOnReturn(field);
                // writeBack may be empty, and each text change then does nothing.
                field->textChangedAction = [writeBack](const QString&) {
                    if (writeBack)
                        writeBack();
                };
            });
    };
    // Six fragments stacked vertically, tagged a to f: each check box row (a, c, e) is followed by
    // the fields it governs (b, d, f), shown only while its variable is true.
    const auto block = [&] {
        return directives(
            bd::FragmentStackView([&] {
                return directives(
                    bd::FragmentWall([&] {
                        return directives(
                            bd::Checkbox(QObject::tr("Use Custom Conflict Resolution", "advanced.options.checkbox.title"),
                                         AnyReadWriteVariable<bool>(conflictActive))
                                .tag(LayoutTag::a1()),
                            helpButton(u"AutomaticFileNameResolution"_s).tag(LayoutTag::a2()));
                    }).tag(LayoutTag::a()),
                    bd::DynamicFragmentWall<bool>::visibleWhenEqualTo(conflictActive, true, [&] {
                        return directives(
                            bd::RightAlignedStaticLabel(schemeLabel)
                                .tag(LayoutTag::label()),
                            bd::PopupButtonWithEnum<ConflictResolutionScheme>(
                                AnyReadWriteVariable<ConflictResolutionScheme>(scheme), schemes)
                                .tag(LayoutTag::popupButton()),
                            bd::ButtonStateValueCheckbox(
                                QObject::tr("Use unchanged original name for first item", "advanced.options.checkbox.title"),
                                AnyReadWriteVariable<ControlStateValue>(firstUnchanged))
                                .tag(LayoutTag::checkbox()),
                            bd::RightAlignedStaticLabel(firstLabel)
                                .tag(LayoutTag::b1()),
                            sortPopUp(firstOrder).tag(LayoutTag::b2()),
                            bd::RightAlignedStaticLabel(thenLabel).tag(LayoutTag::b3()),
                            sortPopUp(secondOrder).tag(LayoutTag::b4()),
                            bd::RightAlignedStaticLabel(finallyLabel)
                                .tag(LayoutTag::b5()),
                            sortPopUp(thirdOrder).tag(LayoutTag::b6()));
                    }).tag(LayoutTag::b()),
                    bd::FragmentWall([&] {
                        return directives(
                            bd::Checkbox(QObject::tr("Use File Extension Pairings", "advanced.options.checkbox.title"),
                                         AnyReadWriteVariable<bool>(pairingActive))
                                .tag(LayoutTag::c1()),
                            helpButton(u"FilePairing"_s).tag(LayoutTag::c2()));
                    }).tag(LayoutTag::c()),
                    bd::DynamicFragmentWall<bool>::visibleWhenEqualTo(pairingActive, true, [&] {
                        return directives(
                            bd::StaticLabel(takeLabel).tag(LayoutTag::d1()),
                            listField(incoming, u"jpg, jpeg"_s).tag(LayoutTag::d2()),
                            bd::StaticLabel(applyLabel).tag(LayoutTag::d3()),
                            listField(outgoing, u"cr2, cr3, nef"_s).tag(LayoutTag::d4()));
                    }).tag(LayoutTag::d()),
                    bd::FragmentWall([&] {
                        return directives(
                            bd::Checkbox(QObject::tr("Use Custom Shooting Date Order Resolution", "advanced.options.checkbox"),
                                         AnyReadWriteVariable<bool>(dateOrderActive))
                                .tag(LayoutTag::e1()),
                            helpButton(u"CustomShootingDatePriorityOrder"_s).tag(LayoutTag::e2()));
                    }).tag(LayoutTag::e()),
                    bd::DynamicFragmentWall<bool>::visibleWhenEqualTo(dateOrderActive, true, [&] {
                        return directives(
                            bd::EmbeddedContainer(table, {}).tag(LayoutTag::f1()),
                            bd::PopupButtonWithEnum<TimezoneBehaviour>(AnyReadWriteVariable<TimezoneBehaviour>(timezone),
                                                                       std::make_shared<TimeZoneConfigurator>())
                                .small()
                                .tag(LayoutTag::f2()));
                    }).tag(LayoutTag::f()));
            })
                .edgeInsets(8, 8)
                .configure([](FragmentStackView* stack) { stack->setOrientation(Qt::Vertical); })
                .tag(LayoutTag::container()));
    };
    // The assembly lives in the state, whose destructor unbinds it before the variables it binds
    // go.
    state->assembly = buildAssembly(evaluateBuilderClosure(block));
    Assembly& assembly = *state->assembly;
    // assembly[tag] finds the widget built for that tag.
    QWidget* stack = assembly[LayoutTag::container()];
    // The stack goes into the panel, which the container layout below fills.
    stack->setParent(panel);

    // Each section's layout is a block resolved inside its fragment.
    const auto in = [](const LayoutTagPtr& fragment, LayoutDirectiveList list) {
        // The lambda returns a copy of the list each time it is called.
        return Block(fragment, [list] { return list; });
    };
    const Columns columns = columnsFor(labels);
    const Tag b2(LayoutTag::b2()), b4(LayoutTag::b4()), b6(LayoutTag::b6());
    const Tag checkbox = Tag::checkbox();
    const Tag f1(LayoutTag::f1()), f2(LayoutTag::f2());
    // Section b: the scheme pop-up 4 from the top with its label, the check box 8 below it in the
    // field column, then the three sort rows, each below the one before. Section d: the incoming
    // field at the top and the outgoing one below it. Section f: the table 8 from the top and 160
    // high, with the time zone pop-up 8 below it, left-aligned and 2 from the bottom.
    applyLayoutDirectives(
        layoutDirectives(
            in(LayoutTag::a(), checkBoxRow(LayoutTag::a1(), LayoutTag::a2(), columns)),
            in(LayoutTag::b(), layoutDirectives(labelledAtTop(Tag::label(), Tag::popupButton(), 4, columns),
                                                checkbox.below(Tag::popupButton(), 8),
                                                checkbox.pinLeft(columns.left), checkbox.width(columns.width),
                                                labelledFieldBelowRecipe(Tag::b1(), b2, checkbox),
                                                labelledFieldBelowRecipe(Tag::b3(), b4, b2),
                                                lastLabelledFieldBelowRecipe(Tag::b5(), b6, b4))),
            in(LayoutTag::c(), checkBoxRow(LayoutTag::c1(), LayoutTag::c2(), columns)),
            in(LayoutTag::d(),
               layoutDirectives(labelledAtTop(Tag::d1(), Tag::d2(), 4, columns),
                                lastLabelledFieldBelowRecipe(Tag::d3(), Tag::d4(), Tag::d2()))),
            in(LayoutTag::e(), checkBoxRow(LayoutTag::e1(), LayoutTag::e2(), columns)),
            in(LayoutTag::f(),
               layoutDirectives(f1.pinTop(8), f1.pinLeft(columns.left), f1.width(columns.width),
                                f1.height(160), f2.below(f1, 8), f2.alignLeft(f1), f2.pinBottom(-2)))),
        stack);
    const Tag container(LayoutTag::container());
    // The stack spans the panel's width, starts 8 below its top and ends at its bottom.
    applyLayoutDirectives(layoutDirectives(container.fillContainer(AxisEnum::x), container.pinTop(8),
                                           container.pinBottomFlush()),
                          panel);
    // Finalized only after all layout directives are applied.
    assembly.finalize();
    // The table was made before the rest; Tab reaches it after its section's check box.
    QWidget::setTabOrder(assembly[LayoutTag::e2()], state->controller->tableView());
    QWidget::setTabOrder(state->controller->tableView(), assembly[LayoutTag::f2()]);
    // Only the width: the height follows the sections shown, so the host scrolls what does not fit.
    panel->setMinimumWidth(560);
    return panel;
}

void registerAdvancedOptionsPanel()
{
    // Only the first call registers; later calls return at once.
    static bool done = false;
    if (done)
        return;
    done = true;
    // The factory builds a fresh panel each time it is called for an action.
    registerActionPanel(A::kActionName, [](Action& action) -> QWidget* {
        // Any other kind of action gets no panel.
        if (auto* options = dynamic_cast<A*>(&action))
            return createAdvancedOptionsParameterWall(*options);
        return nullptr;
    });
}

} // namespace corvantis
