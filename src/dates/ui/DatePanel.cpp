/*
 * Builds and registers the settings panels of the date actions. makeDatePanel declares a tree with
 * a segmented control choosing the simple, advanced or night-mode pane. Below it sits a vertical
 * fragment stack whose fragments show or hide on the pane and on derived boolean variables. It
 * then applies each fragment's layout constraints and finalizes the assembly. Next it rewires text
 * fields so typing writes through and Return presses OK, and inserts up to two extra fragments
 * built by an action subclass. A DatePanelState child of the panel owns the assemblies and keeps
 * derived variables alive; registerDatePanels maps each action type's name to its builder once per
 * process.
 */
#include "dates/ui/DatePanel.h"

#include "actions/ui/ActionPanels.h"
#include "actions/ui/PanelBuilder.h"
#include "actions/ui/PanelDirectives.h"
#include "dates/DateConfigurators.h"
#include "dates/DateFormatting.h"
#include "dates/InsertDateAtPositionAction.h"
#include "dates/InsertDateNextToExistingTextAction.h"
#include "dates/ModernAddDateToEndAction.h"
#include "dates/ModernAddDateToFrontAction.h"
#include "dates/ModernDateAction.h"
#include "toolkit/MultiLineTextField.h"
#include "toolkit/BuildDirectives.h"
#include "toolkit/Buttons.h"
#include "toolkit/CommonUIElements.h"
#include "toolkit/Label.h"
#include "toolkit/LayoutRecipes.h"
#include "toolkit/NarrowPanel.h"
#include "toolkit/PopUpButton.h"
#include "toolkit/SegmentedControl.h"
#include "toolkit/TextField.h"
#include "toolkit/commons/CombinedVariable.h"
#include "toolkit/commons/StringHelpers.h"
#include "toolkit/stylekit/CVTSVersion10StyleKit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>

#include <map>
#include <tuple>

namespace corvantis {

using namespace panels;

namespace {

namespace bd = BuildDirectivesNamespace;
using namespace LayoutRecipeNamespace;
using D = SmartLayoutDirectionsType;
using P = DatePanelMainSelectionEnum;

// The tags of the panel's own fragments, made once so that the tree searches find them.
const LayoutTagPtr& dateTag(const char* name)
{
    // Static, so each name gets one tag object for the whole process; later calls with the same
    // name return the same pointer, which the fragment lookups in makeDatePanel rely on.
    static std::map<QString, LayoutTagPtr> tags;
    LayoutTagPtr& tag = tags[QString::fromLatin1(name)];
    // A name seen for the first time gets its tag created here; the map entry starts empty.
    if (!tag)
        tag = std::make_shared<LayoutTag>(QString::fromLatin1(name));
    return tag;
}

// A pop-up's entries from a configurator, separators included.
template <typename C, typename E> class ConfiguratorItems : public EnumPopupButtonConfigurator<E> {
public:
    // Walks the configurator's entries in order, adding a translated item for an entry with a
    // value and a separator for one without.
    void addItems(PopUpButtonBrickBinding<E>& binding) override
    {
        for (const ConfiguratorItem<E>& entry : C::items()) {
            // The title's UTF-8 bytes serve as the translation key, so a title with no translation
            // shows as written.
            if (entry.value)
                binding.addItem(QObject::tr(entry.title.toUtf8().constData()), *entry.value);
            else
                binding.addSeparator();
        }
    }
};

// Binds the variable to a pop-up whose entries come from configurator C; E must match both the
// variable and C's items.
template <typename C, typename E> auto popUp(const std::shared_ptr<StraightReadWriteVariable<E>>& variable)
{
    return bd::PopupButtonWithEnum<E>(AnyReadWriteVariable<E>(variable),
                                      std::make_shared<ConfiguratorItems<C, E>>());
}

class PaneSegments : public EnumSegmentedControlConfigurator<P> {
public:
    void addSegments(SegmentedControlBrickBinding<P>& binding) override
    {
        // One segment per pane entry; entries without a value are skipped, since a segmented
        // control has nothing to show for a separator.
        for (const ConfiguratorItem<P>& entry : DatePanelOptionsConfigurator::items()) {
            if (entry.value)
                binding.addSegment(QObject::tr(entry.title.toUtf8().constData()), *entry.value);
        }
    }
};

// A pop-up's entries from a list of titles and values.
template <typename E> class ItemsPopUp : public EnumPopupButtonConfigurator<E> {
public:
    explicit ItemsPopUp(Items<E> items)
        : m_items(std::move(items))
    {
    }
    void addItems(PopUpButtonBrickBinding<E>& binding) override
    {
        // Titles are used exactly as given, with no translation here, unlike ConfiguratorItems;
        // insertionOccurenceItems translates its titles itself.
        for (const auto& [title, value] : m_items)
            binding.addItem(title, value);
    }

private:
    Items<E> m_items;
};

// A check box state over a step's state held as a whole number (1 on, 0 off, -1 mixed): a click
// writes on or off, and a change of the number shows.
std::shared_ptr<StraightReadWriteVariable<ControlStateValue>>
controlState(const std::shared_ptr<StraightReadWriteVariable<qint64>>& number)
{
    // 1 maps to on, -1 to mixed, and any other number, including 0 and 2, to off.
    const auto toState = [](qint64 value) {
        return value == 1    ? ControlStateValue::on
               : value == -1 ? ControlStateValue::mixed
                             : ControlStateValue::off;
    };
    // The check box starts from the number's current value.
    auto state = std::make_shared<StraightReadWriteVariable<ControlStateValue>>(toState(number->value()));
    const std::weak_ptr<StraightReadWriteVariable<qint64>> weakNumber = number;
    state->addColdListener([weakNumber](ControlStateValue value) {
        // A click writes only 0 or 1, so both on and mixed store 1.
        const qint64 written = value == ControlStateValue::off ? 0 : 1;
        // The number is held weakly so the check box state does not keep it alive. The equality
        // test stops the two listeners from echoing: a stored 1 shows as on, on writes 1, the
        // values match and nothing more happens.
        if (const auto n = weakNumber.lock(); n && n->value() != written)
            n->setValue(written);
    });
    // The state is held weakly as well, so whoever binds it to a check box must keep the returned
    // pointer alive.
    number->addColdListener([weak = std::weak_ptr(state), toState](qint64 value) {
        if (const auto s = weak.lock(); s && s->value() != toState(value))
            s->setValue(toState(value));
    });
    return state;
}

// What pressing Return in a panel field does: the OK button, while it is enabled. The panels' helper
// gives it to a field, so it is taken from one.
std::function<void()> renameOnReturn()
{
    // A throw-away field receives the helper's Return action; only the function survives the
    // probe.
    SmartTextField probe;
    performRenameOnReturn(&probe);
    return probe.returnKeyActionFunction;
}

// The month list: a field of two lines that wraps the list instead of hiding its end. Return presses
// OK, and a paste or a drop keeps only its first line, as in every field of the window.
class MonthListField : public MultiLineTextField {
public:
    MonthListField()
    {
        // Lets a long month list scroll instead of being cut off inside the two-line height.
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }

    // Re-declared so the size calls return the derived type and chained calls keep it.
    MonthListField& small() override
    {
        MultiLineTextField::small();
        return *this;
    }
    MonthListField& mini() override
    {
        MultiLineTextField::mini();
        return *this;
    }
    // Two lines tall by its constraints, not one.
    [[nodiscard]] QSizeF intrinsicContentSize() const override { return {noIntrinsicMetric, noIntrinsicMetric}; }
};

// Links a MonthListField with a string variable in both directions; unbind drops both ends.
class MonthListFieldBinding : public Binding, public Unbindable {
public:
    MonthListFieldBinding(MonthListField* field, std::shared_ptr<StraightReadWriteVariable<QString>> names)
        : brick(field)
        , variable(std::move(names))
    {
    }
    QPointer<MonthListField> brick;
    std::shared_ptr<StraightReadWriteVariable<QString>> variable;

    // Does nothing once the field has been destroyed or the variable released by unbind.
    MonthListFieldBinding& activate() override
    {
        if (!brick || !variable)
            return *this;
        const std::weak_ptr<StraightReadWriteVariable<QString>> weak = variable;
        // Typing writes to the variable only when the text differs, which keeps the variable's
        // listener from writing it straight back. The variable is held weakly so the field does
        // not keep it alive.
        brick->textChangedAction = [weak](const QString& text) {
            if (const auto v = weak.lock(); v && v->value() != text)
                v->setValue(text);
        };
        QPointer<MonthListField> field = brick;
        // The field is guarded by a QPointer, so a change arriving after the field is gone is
        // dropped.
        variable->addHotListener(
            [field](const QString& text) {
                if (field)
                    field->setStringValue(text);
            },
            brick);
        return *this;
    }
    void unbind() override
    {
        brick = nullptr;
        variable.reset();
    }
};

class MonthListInput : public TypedDirective<MonthListField, MonthListFieldBinding> {
public:
    explicit MonthListInput(const std::shared_ptr<StraightReadWriteVariable<QString>>& names)
        : TypedDirective(makeNode("MonthListInput", false,
                                  [names] {
                                      // Each build makes a new field and a binding that holds the
                                      // same names variable.
                                      auto* field = new MonthListField();
                                      return std::pair<QWidget*, std::shared_ptr<Binding>>(
                                          field, std::make_shared<MonthListFieldBinding>(field, names));
                                  },
                                  {}))
    {
    }
};

// Whether a month list names exactly twelve months.
bool isTwelveMonths(const QString& names)
{
    // True only when the list splits into exactly twelve components; the indicator in
    // monthNamesRow uses this.
    return trimmedCommaSeparatedComponents(names).size() == 12;
}

// What the panel keeps while it lives: its assemblies, whose bindings go before the variables.
class DatePanelState : public QObject {
public:
    using QObject::QObject;
    // As a child of the panel the state dies with it, and its bindings are unbound first so they
    // no longer reach the variables.
    ~DatePanelState() override
    {
        for (const auto& assembly : assemblies)
            assembly->unbindAll();
    }
    std::vector<std::unique_ptr<Assembly>> assemblies;
    // Derived values that only listeners refer to; they live as long as the panel.
    std::vector<std::shared_ptr<void>> keep;
};

// Separator fields are narrow and centred; their text reaches the step as typed and Return presses OK.
auto separatorField(const std::shared_ptr<StraightReadWriteVariable<QString>>& variable)
{
    // Only the alignment is set here; how typing and Return behave is changed afterwards by
    // typedFieldsPressOk.
    return bd::StringInputField(variable).configure(
        [](SmartTextField* field) { field->setAlignment(Qt::AlignCenter); });
}

// The fields of a built panel: every keystroke reaches the variable, Return presses OK (the binding's
// own Return writes the text, which has been written already).
void typedFieldsPressOk(QWidget* root)
{
    // The OK action is fetched once and shared by every field.
    const std::function<void()> pressOk = renameOnReturn();
    for (auto* field : root->findChildren<SmartTextField*>()) {
        // A field with no Return action has no binding writing through it and is left as it is.
        std::function<void()> write = field->returnKeyActionFunction;
        if (!write)
            continue;
        // Every keystroke runs the binding's own write, so the variable follows the typing rather
        // than waiting for Return or loss of focus.
        field->textChangedAction = [write](const QString&) { write(); };
        // The text is already written per keystroke, so the writes on text change and on losing
        // focus are switched off.
        field->callsReturnKeyFunctionOnTextHasChanged = false;
        field->callsReturnKeyFunctionOnResigningFirstResponder = false;
        // Return is then left with one job: pressing OK.
        field->returnKeyActionFunction = pressOk;
    }
    // Month list fields write through their own binding on every change, so only Return is
    // rerouted.
    for (auto* field : root->findChildren<MonthListField*>())
        field->returnKeyActionFunction = pressOk;
}

// "Month Names:" with the list, its indicator and the pull-down of ready-made lists.
BuildDirectiveList monthNamesRow(const std::shared_ptr<StraightReadWriteVariable<QString>>& names)
{
    // Held weakly so the menu entries do not keep the variable alive.
    const std::weak_ptr<StraightReadWriteVariable<QString>> weak = names;
    return directives(
        bd::StaticLabel(QObject::tr("Month Names:")).tag(LayoutTag::label()),
        MonthListInput(names).small().tag(LayoutTag::input()).configure([](MonthListField* field) {
            field->setObjectName(QStringLiteral("monthNames"));
        }),
        bd::PushButton(QIcon()).tag(LayoutTag::label2()).configure([names](PushButtonBrick* indicator) {
            indicator->setObjectName(QStringLiteral("monthListIndicator"));
            indicator->setFlat(true);
            indicator->setFocusPolicy(Qt::NoFocus);
            indicator->setIconSize(QSize(16, 16));
            // Low compression resistance lets the indicator give way first when the row is short
            // of room.
            setContentCompressionResistancePriority(indicator, Qt::Horizontal, LayoutPriority::defaultLow);
            QPointer<PushButtonBrick> guarded = indicator;
            // Runs on each change of the list, setting the icon, property and tooltip; "Jan, Feb"
            // gives the not-OK icon.
            names->addHotListener(
                [guarded](const QString& text) {
                    if (!guarded)
                        return;
                    const bool ok = isTwelveMonths(text);
                    guarded->setIcon(ok ? CVTSVersion10StyleKit::imageOfFilterResultOKImage()
                                        : CVTSVersion10StyleKit::imageOfFilterResultNotOKImage());
                    // The validity is also kept as a dynamic property on the button.
                    guarded->setProperty("listIsValid", ok);
                    guarded->setToolTip(ok ? QObject::tr("Twelve month names")
                                           : QObject::tr("The list needs twelve month names"));
                },
                indicator);
        }),
        bd::PullDownButton()
            .tag(LayoutTag::pullDownButton())
            .configure([weak](PullDownButtonBrick* menuButton) {
                menuButton->setObjectName(QStringLiteral("monthNamesMenu"));
                // A face without a border: the menu's arrow beside the field.
                menuButton->setBordered(false);
                menuButton->setToolTip(QObject::tr("Ready-made month names"));
                // Narrower than its widest entry: the menu itself shows the entries.
                setContentCompressionResistancePriority(menuButton, Qt::Horizontal,
                                                        LayoutPriority::defaultLow);
                // An entry with an empty title becomes a separator; any other entry sets the
                // variable to its list when chosen.
                for (const DateFormatting::MonthNamesMenuItem& item : DateFormatting::monthNamesMenuItems()) {
                    if (item.title.isEmpty()) {
                        menuButton->menu()->addSeparator();
                        continue;
                    }
                    QAction* entry =
                        menuButton->menu()->addAction(QObject::tr(item.title.toUtf8().constData()));
                    // The list is copied into the handler so it outlives the menu items.
                    const QString list = item.names;
                    // The button is the connection's context, so the connection ends with the
                    // button.
                    QObject::connect(entry, &QAction::triggered, menuButton, [weak, list] {
                        if (const auto v = weak.lock())
                            v->setValue(list);
                    });
                }
            }));
}

// The field column of the panels: 120 in, 373 wide.
constexpr double kColumn = 120;
// The field column's width; monthNamesLayout and the extensions row both end their field at 120
// plus 373, which is 493.
constexpr double kColumnWidth = 373;
// Passed to setNarrowestPanelWidth at the end of makeDatePanel.
constexpr int kNarrowestWidth = 360;

// The field starts at 120 and is 373 wide and 36 tall for two lines, with the label 8 before it
// and 3 below its top. The indicator sits 4 after the field and is 16 wide, and the menu 2 after
// that and 34 wide. That makes 120 + 373 + 4 + 16 + 2 + 34 = 549, inside the 560-point minimum
// width.
LayoutDirectiveList monthNamesLayout()
{
    // The indicator and the pull-down end inside the panel's 560 points, right of the field.
    const Tag input = Tag::input();
    // There is no ready-made label2 tag value, so the layout tag is wrapped.
    const Tag indicator(LayoutTag::label2());
    const Tag menu = Tag::pullDownButton();
    return layoutDirectives(
        input.pinTop(2), input.pinLeft(kColumn), input.width(kColumnWidth), input.height(36),
        input.pinBottom(-4).withDefaultLowPriority(), Tag::label().relationship(input, D::top, D::top, 3),
        Tag::label().before(input, 8), indicator.after(input, 4), indicator.alignCenterY(input),
        indicator.width(16), menu.after(indicator, 2), menu.alignCenterY(indicator), menu.width(34));
}

// A token line: each control 8 after the one before, centred on the line's first token.
LayoutDirectiveList tokenLineLayout(const std::vector<LayoutTagPtr>& controls, const Tag& first)
{
    // Starts at index 1 and places each control beside the one before it, collecting them for
    // centring on first. For {two, three, four} this gives three beside two, four beside three,
    // and both centred on two.
    LayoutDirectiveList list;
    LayoutDirectiveList centred;
    for (std::size_t i = 1; i < controls.size(); ++i) {
        const Tag control(controls[i]);
        // The first control is not centred on itself, wherever it appears in the list.
        if (control.tag() == first.tag())
            continue;
        appendLayoutDirectives(list, placeSideBySide(Tag(controls[i - 1]), control));
        appendLayoutDirectives(centred, control);
    }
    // A one-control line gets no centring directive.
    if (!centred.empty())
        appendLayoutDirectives(list, alignCentersY(first, centred));
    return list;
}

// The rows of Clock (or Day ends), Month as and Use, each pop-up after its label.
template <typename First, typename Second, typename Third>
BuildDirectiveList labelledPopUps(const QString& firstTitle, const First& first, const Second& monthAs,
                                  const Third& use)
{
    // The tags match those threeLabelledRows lays out, so any three pop-ups built here can share
    // that layout.
    return directives(bd::RightAlignedStaticLabel(firstTitle).tag(LayoutTag::label1()),
                      first.tag(LayoutTag::popupButton1()),
                      bd::RightAlignedStaticLabel(QObject::tr("Month as:")).tag(LayoutTag::label2()),
                      monthAs.tag(LayoutTag::popupButton2()),
                      bd::RightAlignedStaticLabel(QObject::tr("Use:")).tag(LayoutTag::label3()),
                      use.tag(LayoutTag::popupButton3()));
}

// Three labelled pop-ups under each other in the field column.
LayoutDirectiveList threeLabelledRows(double top)
{
    // top is the first row's distance from the fragment's top; each further row goes below the one
    // before.
    return layoutDirectives(
        labelledTextFieldAtTopRecipe(Tag::label1(), Tag::popupButton1(), top),
        labelledFieldBelowRecipe(Tag::label2(), Tag::popupButton2(), Tag::popupButton1()),
        lastLabelledFieldBelowRecipe(Tag::label3(), Tag::popupButton3(), Tag::popupButton2()));
}

} // namespace

QWidget* makeDatePanel(ModernDateAction& action, std::unique_ptr<Assembly> top,
                       std::unique_ptr<Assembly> beforeLastTwo)
{
    // References into the action, which must outlive the panel's bindings.
    DateParams::AdvancedParameters& adv = *action.advanced;
    DateParams::NightModeParameters& night = *action.nightMode;
    // A copy of the pane's shared pointer, captured by the derived variables below.
    const auto pane = action.panelOption;

    // What shows which fragment.
    const auto paneAnd = [&pane](auto variable, auto test) {
        using V = typename decltype(variable)::element_type;
        // Makes a bool that is recomputed from the pane and one more variable; test receives the
        // two current values.
        return CombinedVariable<bool, StraightReadWriteVariable<P>, V>::create(
            pane, variable,
            [test](const StraightReadWriteVariable<P>& p, const V& v) { return test(p.value(), v.value()); });
    };
    // Only one of the two Custom token layouts is shown at a time: the 24-hour one or, for the
    // 12-hour clock, the one with the additional tokens.
    auto custom24 = paneAnd(
        adv.clockMode, [](P p, ClockModeEnum c) { return p == P::advanced && c == ClockModeEnum::clock24h; });
    auto custom12 = paneAnd(
        adv.clockMode, [](P p, ClockModeEnum c) { return p == P::advanced && c == ClockModeEnum::clock12h; });
    // The month names row shows only on its own pane and only when months are not shown as
    // numbers.
    auto customMonths = paneAnd(adv.monthAsNumber, [](P p, MonthAsNumbers m) {
        return p == P::advanced && m != MonthAsNumbers::numbers;
    });
    auto nightMonths = paneAnd(night.monthAsNumber, [](P p, MonthAsNumbers m) {
        return p == P::nightMode && m != MonthAsNumbers::numbers;
    });
    // True on the advanced pane with any time-zone adjustment other than none.
    auto customShift = paneAnd(adv.timeZoneAdjustmentMode, [](P p, TimeZoneAdjustmentChoiceEnum m) {
        return p == P::advanced && m != TimeZoneAdjustmentChoiceEnum::none;
    });
    using Shift = std::remove_reference_t<decltype(*customShift)>;
    // Built on customShift rather than on the pane, so it is false whenever customShift is false.
    auto customExtensions =
        CombinedVariable<bool, Shift, StraightReadWriteVariable<TimeZoneAdjustmentFileExtensionMode>>::create(
            customShift, adv.timeZoneFileExtensionMode, [](const Shift& shift, const auto& mode) {
                return shift.value() &&
                       mode.value() == TimeZoneAdjustmentFileExtensionMode::specificFileExtensions;
            });

    // The token lines of the Custom pane, without and with the additional tokens of the 12-hour clock.
    std::vector<QPointer<QWidget>> topRowControls;
    // Both clock layouts add to the same two lists, so a line's check box enables or disables its
    // controls in either layout.
    std::vector<QPointer<QWidget>> secondRowControls;
    // Builds one Custom token fragment. With twelveHours set it adds the additional token and
    // separator (c1 to c4) to each line, and the fragment shows while shown is true.
    const auto tokenLines = [&](const char* name, bool twelveHours, const auto& shown) {
        const auto onLine = [&](int line) {
            // Marks each control with its line in the tokenLine property and records it in that
            // line's list.
            return [&topRowControls, &secondRowControls, line](QWidget* control) {
                control->setProperty("tokenLine", line);
                (line == 1 ? topRowControls : secondRowControls).emplace_back(control);
            };
        };
        const auto token = [&](const std::shared_ptr<StraightReadWriteVariable<TokenOption>>& v,
                               const LayoutTagPtr& tag, int line) {
            return popUp<TokenOptionsConfigurator>(v).tag(tag).configure(onLine(line));
        };
        const auto separator = [&](const std::shared_ptr<StraightReadWriteVariable<QString>>& v,
                                   const LayoutTagPtr& tag,
                                   int line) { return separatorField(v).tag(tag).configure(onLine(line)); };
        // The line check boxes are left out of the lists, so they stay enabled when their line is
        // switched off.
        const auto lineBox = [&](const std::shared_ptr<StraightReadWriteVariable<bool>>& v,
                                 const LayoutTagPtr& tag, const char* boxName, int line) {
            return bd::Checkbox(QString(), AnyReadWriteVariable<bool>(v))
                .tag(tag)
                .configure([boxName, line](CheckBoxBrick* box) {
                    box->setObjectName(QString::fromLatin1(boxName));
                    box->setProperty("tokenLine", line);
                });
        };
        // Tags one to seven make up the first line and eight to fourteen the second, the order the
        // layout loop further down expects.
        BuildDirectiveList controls = directives(lineBox(adv.topLine, LayoutTag::one(), "topLine", 1),
                                                 token(adv.firstTokenMode, LayoutTag::two(), 1),
                                                 separator(adv.firstSeparator, LayoutTag::three(), 1),
                                                 token(adv.secondTokenMode, LayoutTag::four(), 1),
                                                 separator(adv.secondSeparator, LayoutTag::five(), 1),
                                                 token(adv.thirdTokenMode, LayoutTag::six(), 1),
                                                 separator(adv.thirdSeparator, LayoutTag::seven(), 1));
        if (twelveHours)
            appendDirectives(controls,
                             directives(token(adv.additionalFirstLineToken, LayoutTag::c1(), 1),
                                        separator(adv.additionalFirstLineSeparator, LayoutTag::c2(), 1)));
        appendDirectives(controls, directives(lineBox(adv.secondLine, LayoutTag::eight(), "secondLine", 2),
                                              token(adv.fourthTokenMode, LayoutTag::nine(), 2),
                                              separator(adv.fourthSeparator, LayoutTag::ten(), 2),
                                              token(adv.fifthTokenMode, LayoutTag::eleven(), 2),
                                              separator(adv.fifthSeparator, LayoutTag::twelve(), 2),
                                              token(adv.sixthTokenMode, LayoutTag::thirteen(), 2),
                                              separator(adv.sixthSeparator, LayoutTag::fourteen(), 2)));
        if (twelveHours)
            appendDirectives(controls,
                             directives(token(adv.additionalSecondLineToken, LayoutTag::c3(), 2),
                                        separator(adv.additionalSecondLineSeparator, LayoutTag::c4(), 2)));
        // The directives are copied into the closure, which the fragment wall calls to build its
        // content.
        return bd::DynamicFragmentWall<bool>::visibleWhenEqualTo(shown, true, [controls] { return controls; })
            .tag(dateTag(name));
    };

    // The night pane's tokens come from the configurator without time tokens.
    const auto nightToken = [](const std::shared_ptr<StraightReadWriteVariable<TokenOption>>& v,
                               const LayoutTagPtr& tag) {
        return popUp<TokenOptionsWithoutTimeConfigurator>(v).tag(tag);
    };
    const auto labelled = [](const QString& title, const LayoutTagPtr& tag) {
        return bd::RightAlignedStaticLabel(title).tag(tag);
    };

    // The whole tree: a container wall holding the pane selector and, below it, the vertical
    // fragment stack tagged inner.
    const auto block = [&] {
        return directives(
            bd::Wall([&] {
                return directives(
                    bd::SegmentedControlWithEnum<P>(AnyReadWriteVariable<P>(pane),
                                                    std::make_shared<PaneSegments>())
                        .tag(LayoutTag::segmentedControl())
                        .configure([](SegmentedControlBrick* panes) {
                            panes->setObjectName(QStringLiteral("panes"));
                        }),
                    bd::FragmentStackView([&] {
                        return directives(
                            bd::DynamicFragmentWall<P>::visibleWhenEqualTo(
                                pane, P::simple,
                                [&] {
                                    // The simple pane's fragment: date, time, the uppercase check
                                    // box, format and which date.
                                    return directives(
                                        labelled(QObject::tr("Date:"), LayoutTag::label1()),
                                        popUp<DatePatternConfigurator>(action.datePatternIndex)
                                            .tag(LayoutTag::input1()),
                                        labelled(QObject::tr("Time:"), LayoutTag::label2()),
                                        popUp<TimePatternConfigurator>(action.timePatternIndex)
                                            .tag(LayoutTag::input2()),
                                        bd::Checkbox(QObject::tr("AM/PM in uppercase"),
                                                     AnyReadWriteVariable<bool>(action.uppercaseAmPm))
                                            .tag(LayoutTag::checkbox()),
                                        labelled(QObject::tr("Format:"), LayoutTag::label3()),
                                        popUp<DateFormatSeparatorConfigurator>(action.separatorMode)
                                            .tag(LayoutTag::input3()),
                                        labelled(QObject::tr("Use:"), LayoutTag::label4()),
                                        popUp<WhichDateConfigurator>(action.mode).tag(LayoutTag::input4()));
                                })
                                .tag(LayoutTag::a()),
                            tokenLines("advanced3TokensLine", false, custom24),
                            tokenLines("advanced4TokensLine", true, custom12),
                            bd::DynamicFragmentWall<P>::visibleWhenEqualTo(
                                pane, P::nightMode,
                                [&] {
                                    return directives(
                                        nightToken(night.firstTokenMode, LayoutTag::popupButton1()),
                                        separatorField(night.firstSeparator).tag(LayoutTag::input1()),
                                        nightToken(night.secondTokenMode, LayoutTag::popupButton2()),
                                        separatorField(night.secondSeparator).tag(LayoutTag::input2()),
                                        nightToken(night.thirdTokenMode, LayoutTag::popupButton3()),
                                        separatorField(night.thirdSeparator).tag(LayoutTag::input3()));
                                })
                                .tag(dateTag("nightModeTopLine3Tokens")),
                            bd::DynamicFragmentWall<P>::visibleWhenEqualTo(
                                pane, P::advanced,
                                [&] {
                                    // The advanced pane's Clock, Month as and Use rows.
                                    return labelledPopUps(
                                        QObject::tr("Clock:"), popUp<ClockModeConfigurator>(adv.clockMode),
                                        popUp<MonthsAsNumbersConfigurator>(adv.monthAsNumber),
                                        popUp<WhichDateConfigurator>(adv.whichDate));
                                })
                                .tag(dateTag("advancedMiscControls")),
                            bd::DynamicFragmentWall<P>::visibleWhenEqualTo(
                                pane, P::nightMode,
                                [&] {
                                    // The night pane has Day ends in the place of Clock, and keeps
                                    // the same three-row layout.
                                    return labelledPopUps(
                                        QObject::tr("Day ends:"),
                                        popUp<WhenDoesDayEndConfigurator>(night.whenDoesDayEnd),
                                        popUp<MonthsAsNumbersConfigurator>(night.monthAsNumber),
                                        popUp<WhichDateConfigurator>(night.whichDate));
                                })
                                .tag(dateTag("nightModeMiscControls")),
                            bd::DynamicFragmentWall<bool>::visibleWhenEqualTo(
                                customMonths, true, [&] { return monthNamesRow(adv.monthNames); })
                                .tag(dateTag("advancedMonthNames")),
                            bd::DynamicFragmentWall<bool>::visibleWhenEqualTo(
                                nightMonths, true, [&] { return monthNamesRow(night.monthNames); })
                                .tag(dateTag("nightModeMonthNames")),
                            bd::DynamicFragmentWall<P>::visibleWhenEqualTo(
                                pane, P::advanced,
                                [&] {
                                    // The time-zone row shows on the advanced pane, and its hour
                                    // field and "hours" label hide while the adjustment is none.
                                    return directives(
                                        labelled(QObject::tr("Time Zone:"), LayoutTag::label1()),
                                        popUp<TimeZoneAdjustmentChoiceConfigurator>(
                                            adv.timeZoneAdjustmentMode)
                                            .tag(LayoutTag::popupButton()),
                                        panels::okIntegerField(adv.timeZoneAdjustmentNumber, 0, 23)
                                            .tag(LayoutTag::input())
                                            .configure([customShift](IntegerTextField* hours) {
                                                // The fragment shows for the whole advanced pane, so
                                                // this listener hides the field itself whenever
                                                // customShift is false.
                                                hours->setObjectName(QStringLiteral("timeZoneNumberField"));
                                                QPointer<IntegerTextField> guarded = hours;
                                                customShift->addHotListener(
                                                    [guarded](bool shown) {
                                                        if (guarded)
                                                            guarded->setVisible(shown);
                                                    },
                                                    hours);
                                            }),
                                        bd::StaticLabel(QObject::tr("hours"))
                                            .tag(LayoutTag::label2())
                                            .configure([customShift](QLabel* label) {
                                                label->setObjectName(QStringLiteral("timeZoneNumberLabel"));
                                                QPointer<QLabel> guarded = label;
                                                customShift->addHotListener(
                                                    [guarded](bool shown) {
                                                        if (guarded)
                                                            guarded->setVisible(shown);
                                                    },
                                                    label);
                                            }));
                                })
                                .tag(dateTag("timeZoneControl")),
                            bd::DynamicFragmentWall<bool>::visibleWhenEqualTo(
                                customShift, true,
                                [&] {
                                    // The extensions fragment shows with customShift, and within
                                    // it the text field shows only when specific file extensions
                                    // are chosen.
                                    return directives(
                                        popUp<TimeZoneAdjustmentFileExtensionModeConfigurator>(
                                            adv.timeZoneFileExtensionMode)
                                            .tag(LayoutTag::popupButton()),
                                        bd::StringInputField(adv.timeZoneFileExtensions)
                                            .tag(LayoutTag::input())
                                            .configure([customExtensions](SmartTextField* extensions) {
                                                extensions->setObjectName(
                                                    QStringLiteral("timeZoneExtensionsField"));
                                                // The hint shows the dots, which are stripped from
                                                // the stored value.
                                                extensions->setPlaceholderText(QStringLiteral(".mp4, .mov"));
                                                QPointer<SmartTextField> guarded = extensions;
                                                customExtensions->addHotListener(
                                                    [guarded](bool shown) {
                                                        if (guarded)
                                                            guarded->setVisible(shown);
                                                    },
                                                    extensions);
                                            }));
                                })
                                .tag(dateTag("timeZoneExtensions")),
                            bd::DynamicFragmentWall<P>::hiddenWhenEqualTo(pane, P::simple, [] {
                                // The divider shows on every pane but simple.
                                return directives(bd::HorizontalDivider().tag(LayoutTag::h1()));
                            }).tag(LayoutTag::divider()));
                    }).configure([](FragmentStackView* stack) {
                          stack->setOrientation(Qt::Vertical);
                      }).tag(LayoutTag::inner()));
            }).tag(LayoutTag::container()));
    };

    // Builds the widgets from the tree; views and fragments are then looked up by tag in the
    // assembly.
    auto assembly = buildAssembly(evaluateBuilderClosure(block));
    Assembly& built = *assembly;
    auto* panel = built.view<Wall>(LayoutTag::container());
    // The panel's minimum height is set to 30 here.
    panel->setMinimumHeight(30);
    // A child of the panel, deleted with it.
    auto* state = new DatePanelState(panel);
    // Kept so that install can add the subclass's fragments to the stack.
    auto* stack = built.view<FragmentStackView>(LayoutTag::inner());

    // Applies a list of constraints inside the fragment carrying the given tag.
    const auto in = [&built](const LayoutTagPtr& fragment, const LayoutDirectiveList& list) {
        applyLayoutDirectives(list, built[fragment]);
    };
    // The Simple rows: the check box shows between Format and Use.
    in(LayoutTag::a(),
       layoutDirectives(labelledTextFieldAtTopRecipe(Tag::label1(), Tag::input1(), 6),
                        labelledFieldBelowRecipe(Tag::label2(), Tag::input2(), Tag::input1()),
                        labelledFieldBelowRecipe(Tag::label3(), Tag::input3(), Tag::input2()),
                        Tag::checkbox().below(Tag::input3(), 8), Tag::checkbox().alignLeft(Tag::input3()),
                        Tag::checkbox().sameWidth(Tag::input3()),
                        lastLabelledFieldBelowRecipe(Tag::label4(), Tag::input4(), Tag::checkbox())));
    // The token lines start in the field column, further left on the longer lines of the 12-hour clock.
    for (const auto& [name, left, extra] :
         {std::tuple{"advanced3TokensLine", kColumn, false}, std::tuple{"advanced4TokensLine", 70.0, true}}) {
        // Both token lists leave out the check boxes one and eight, which the list below places
        // before two and nine.
        std::vector<LayoutTagPtr> one{LayoutTag::two(),  LayoutTag::three(), LayoutTag::four(),
                                      LayoutTag::five(), LayoutTag::six(),   LayoutTag::seven()};
        std::vector<LayoutTagPtr> two{LayoutTag::nine(),   LayoutTag::ten(),      LayoutTag::eleven(),
                                      LayoutTag::twelve(), LayoutTag::thirteen(), LayoutTag::fourteen()};
        // The 12-hour layout appends the additional token and separator to each line.
        if (extra) {
            one.insert(one.end(), {LayoutTag::c1(), LayoutTag::c2()});
            two.insert(two.end(), {LayoutTag::c3(), LayoutTag::c4()});
        }
        // The first token is 8 from the top at left. The check box sits 8 before it, and the
        // second line's first token 8 below it, left-aligned. With left at 70 instead of 120, the
        // longer 12-hour lines start further left.
        LayoutDirectiveList list =
            layoutDirectives(Tag::two().pinTop(8), Tag::two().pinLeft(left), Tag::one().before(Tag::two(), 8),
                             Tag::one().alignCenterY(Tag::two()), Tag::nine().below(Tag::two(), 8),
                             Tag::nine().alignLeft(Tag::two()), Tag::nine().pinBottom(-4),
                             Tag::eight().before(Tag::nine(), 8), Tag::eight().alignCenterY(Tag::nine()),
                             tokenLineLayout(one, Tag::two()), tokenLineLayout(two, Tag::nine()));
        // Every separator field is 28 wide, including c2 and c4 in the 12-hour layout.
        for (const LayoutTagPtr& separator : {LayoutTag::three(), LayoutTag::five(), LayoutTag::seven(),
                                              LayoutTag::ten(), LayoutTag::twelve(), LayoutTag::fourteen()})
            appendLayoutDirectives(list, Tag(separator).width(28));
        if (extra)
            appendLayoutDirectives(list, layoutDirectives(Tag::c2().width(28), Tag::c4().width(28)));
        in(dateTag(name), list);
    }
    // A single night-mode line in the field column, with 28-wide separator fields.
    in(dateTag("nightModeTopLine3Tokens"),
       layoutDirectives(
           Tag::popupButton1().pinTop(8), Tag::popupButton1().pinLeft(kColumn),
           Tag::popupButton1().pinBottom(-4),
           tokenLineLayout({LayoutTag::popupButton1(), LayoutTag::input1(), LayoutTag::popupButton2(),
                            LayoutTag::input2(), LayoutTag::popupButton3(), LayoutTag::input3()},
                           Tag::popupButton1()),
           widthForAll({Tag::input1(), Tag::input2(), Tag::input3()}, 28)));
    // Both three-row blocks start 2 from their fragment's top.
    in(dateTag("advancedMiscControls"), threeLabelledRows(2));
    in(dateTag("nightModeMiscControls"), threeLabelledRows(2));
    in(dateTag("advancedMonthNames"), monthNamesLayout());
    in(dateTag("nightModeMonthNames"), monthNamesLayout());
    // The pop-up is 240 wide from 120, with the 36-wide hour field 6 after it and "hours" 4 after
    // that; the field ends at 402.
    in(dateTag("timeZoneControl"),
       layoutDirectives(Tag::popupButton().pinTop(0), Tag::popupButton().pinLeft(kColumn),
                        Tag::popupButton().pinBottom(-2), Tag::popupButton().width(240),
                        Tag::label1().before(Tag::popupButton(), 8),
                        Tag::label1().alignCenterY(Tag::popupButton()),
                        Tag::input().after(Tag::popupButton(), 6),
                        Tag::input().alignBaseline(Tag::popupButton()), Tag::input().width(36),
                        Tag::label2().after(Tag::input(), 4), Tag::label2().alignBaseline(Tag::input())));
    // The field's right edge lies 373 past the pop-up's left edge, at 493, in line with the month
    // list's right edge.
    in(dateTag("timeZoneExtensions"),
       layoutDirectives(Tag::popupButton().pinTop(0), Tag::popupButton().pinLeft(kColumn),
                        Tag::popupButton().pinBottom(-2), Tag::input().after(Tag::popupButton(), 8),
                        Tag::input().alignBaseline(Tag::popupButton()),
                        Tag::input().relationship(Tag::popupButton(), D::right, D::left, kColumnWidth)));
    // The divider spans the stack with 8 on each side.
    const Tag line(LayoutTag::h1());
    in(LayoutTag::divider(),
       layoutDirectives(line.pinLeft(8), line.pinRight(-8), line.pinTop(0), line.pinBottom(0)));
    const Tag panes = Tag::segmentedControl();
    const Tag inner = Tag::inner();
    // The pane selector sits 8 from the top and right, and the stack 8 below it across the full
    // width.
    applyLayoutDirectives(layoutDirectives(panes.pinTop(8), panes.pinRight(-8), inner.below(panes, 8),
                                           inner.fillContainer(AxisEnum::x),
                                           inner.pinBottom(-8).withDefaultLowPriority()),
                          panel);
    built.finalize();
    // Rewires the main assembly's fields; fragments added by install are rewired one by one as
    // they go in.
    typedFieldsPressOk(panel);
    // A subclass's fragments: one at the top of the stack, one before its last two.
    state->assemblies.push_back(std::move(assembly));
    // customExtensions is referred to only by the extensions field's listener, so the state keeps
    // it alive.
    state->keep.push_back(customExtensions);
    const auto install = [&](std::unique_ptr<Assembly> extra, bool atTop) {
        // A null assembly means the action adds no fragment in that place.
        if (!extra)
            return;
        // The extra assembly's root is expected to be a FragmentWall.
        auto* fragment = qobject_cast<FragmentWall*>(extra->rootView());
        // Prepared on its own, which installs its inner rows, and bound once in the stack: a fragment
        // shown on one pane only is hidden by its stack, which must be there when the pane is first read.
        extra->prepare();
        // At the top, or above the stack's last two fragments.
        if (atTop)
            stack->insertFragmentAtTop(fragment);
        else
            stack->insertFragmentAboveLastTwo(fragment);
        extra->finalize();
        // The fragment is made as wide as the stack, like the stack's own fragments.
        applyLayoutDirectives(layoutDirectives(View(fragment).sameWidth(View(stack))), stack);
        typedFieldsPressOk(fragment);
        // The state owns it from here, so it is unbound with the main assembly.
        state->assemblies.push_back(std::move(extra));
    };
    // The top fragment goes in first, then the one above the last two.
    install(std::move(top), true);
    install(std::move(beforeLastTwo), false);

    // A line's check box turns its tokens and separators on and off, in both clock layouts.
    auto enableAll = [](std::vector<QPointer<QWidget>> controls) {
        return [controls](bool enabled) {
            for (const QPointer<QWidget>& control : controls) {
                if (control)
                    control->setEnabled(enabled);
            }
        };
    };
    // The panel is the listeners' context; the line's controls follow its check box in both clock
    // layouts.
    adv.topLine->addHotListener(enableAll(topRowControls), panel);
    adv.secondLine->addHotListener(enableAll(secondRowControls), panel);
    // 560 is the width the month names row is laid out to fit.
    panel->setMinimumWidth(560);
    // Beside an open side bar the panel scrolls sideways rather than squeezing the preview.
    setNarrowestPanelWidth(panel, kNarrowestWidth);
    return panel;
}

namespace {

// A fragment of a subclass's panel, built on its own; the panel keeps its assembly.
using DateFragment = std::unique_ptr<Assembly>;

// A check box on the simple pane only, showing a whole-number step value through controlState, so
// 1 shows on and -1 mixed.
DateFragment spaceFragment(ModernDateAction& action, const QString& title,
                           const std::shared_ptr<StraightReadWriteVariable<qint64>>& variable)
{
    const auto state = controlState(variable);
    auto assembly = buildAssembly(evaluateBuilderClosure([&] {
        return directives(bd::DynamicFragmentWall<P>::visibleWhenEqualTo(action.panelOption, P::simple, [&] {
                              return directives(bd::ButtonStateValueCheckbox(
                                                    title, AnyReadWriteVariable<ControlStateValue>(state))
                                                    .tag(LayoutTag::checkbox()));
                          }).tag(dateTag("spaceOption")));
    }));
    // Pinned in the field column of the fragment's root.
    applyLayoutDirectives(layoutDirectives(Tag::checkbox().pinTop(0), Tag::checkbox().pinBottom(-2),
                                           Tag::checkbox().pinLeft(kColumn)),
                          assembly->rootView());
    assembly->rootView()->setObjectName(QStringLiteral("spaceOption"));
    return assembly;
}

// The position field takes 0 to 256 and is 48 wide, with the which-end pop-up 8 after it.
DateFragment positionFragment(InsertDateAtPositionAction& action)
{
    auto assembly = buildAssembly(evaluateBuilderClosure([&] {
        return directives(
            bd::FragmentWall([&] {
                return directives(
                    bd::RightAlignedStaticLabel(QObject::tr("At Position:")).tag(LayoutTag::label()),
                    panels::okIntegerField(action.position, 0, 256).tag(LayoutTag::input()),
                    bd::PopupButtonWithEnum<WhichEndEnum>(
                        AnyReadWriteVariable<WhichEndEnum>(action.whichEnd),
                        std::make_shared<ItemsPopUp<WhichEndEnum>>(whichEndItems()))
                        .tag(LayoutTag::popupButton()));
            }).tag(dateTag("position")));
    }));
    applyLayoutDirectives(
        layoutDirectives(Tag::input().pinTop(0), Tag::input().pinLeft(kColumn), Tag::input().pinBottom(-2),
                         Tag::input().width(48), Tag::label().before(Tag::input(), 8),
                         Tag::label().alignBaseline(Tag::input()), Tag::popupButton().after(Tag::input(), 8),
                         Tag::popupButton().alignBaseline(Tag::input())),
        assembly->rootView());
    return assembly;
}

// The row reads "After the: second / Occurence of: text", so the entries name only the occurrence.
const Items<OccurenceEnum>& insertionOccurenceItems()
{
    using E = OccurenceEnum;
    // Built once, so the titles are translated on the first call only.
    static const Items<E> items{
        {QObject::tr("first"), E::firstOccurence},
        {QObject::tr("second"), E::secondOccurence},
        {QObject::tr("third"), E::thirdOccurence},
        {QObject::tr("fourth"), E::fourthOccurence},
        {QObject::tr("fifth"), E::fifthOccurence},
        {QObject::tr("sixth"), E::sixthOccurence},
        {QObject::tr("last"), E::lastOccurence},
        {QObject::tr("second to last"), E::secondToLastOccurence},
        {QObject::tr("third to last"), E::thirdToLastOccurence},
        {QObject::tr("fourth to last"), E::fourthToLastOccurence},
        {QObject::tr("fifth to last"), E::fifthToLastOccurence},
        {QObject::tr("sixth to last"), E::sixthToLastOccurence},
    };
    return items;
}

// The title names the relation, "After the:" or "In front of the:", and the pop-up lists only the
// occurrence.
DateFragment occurrenceFragment(InsertDateNextToExistingTextAction& action, const QString& title)
{
    auto assembly = buildAssembly(evaluateBuilderClosure([&] {
        return directives(
            bd::FragmentWall([&] {
                return directives(
                    bd::RightAlignedStaticLabel(title).tag(LayoutTag::label1()),
                    bd::PopupButtonWithEnum<OccurenceEnum>(
                        AnyReadWriteVariable<OccurenceEnum>(action.whichOccurence),
                        std::make_shared<ItemsPopUp<OccurenceEnum>>(insertionOccurenceItems()))
                        .tag(LayoutTag::input1()),
                    bd::RightAlignedStaticLabel(QObject::tr("Occurence of:")).tag(LayoutTag::label2()),
                    bd::StringInputField(action.searchString).tag(LayoutTag::input2()),
                    bd::ButtonStateValueCheckbox(
                        QObject::tr("Ignore case"),
                        AnyReadWriteVariable<ControlStateValue>(controlState(action.ignoreCase)))
                        .tag(LayoutTag::checkbox()));
            }).tag(dateTag("occurrence")));
    }));
    // Two labelled rows from the top, then the check box 8 below the text field, closing the
    // fragment.
    applyLayoutDirectives(
        layoutDirectives(labelledTextFieldAtTopRecipe(Tag::label1(), Tag::input1(), 0),
                         labelledFieldBelowRecipe(Tag::label2(), Tag::input2(), Tag::input1()),
                         Tag::checkbox().below(Tag::input2(), 8), Tag::checkbox().alignLeft(Tag::input2()),
                         Tag::checkbox().pinBottom(0)),
        assembly->rootView());
    return assembly;
}

// A default-constructed T supplies the action name to register under. The builder returns null for
// an action that is not a T.
template <typename T, typename F> void registerDate(F build)
{
    T probe;
    registerActionPanel(probe.actionName(), [build](Action& action) -> QWidget* {
        // The panel is built only for an action of exactly type T or a type derived from it.
        if (auto* typed = dynamic_cast<T*>(&action))
            return build(*typed);
        return nullptr;
    });
}

} // namespace

void registerDatePanels()
{
    // A second call returns at once, so each action name is registered only once.
    static bool done = false;
    if (done)
        return;
    done = true;
    // The plain date action gets the panel with no extra fragments.
    registerDate<ModernDateAction>([](ModernDateAction& a) { return makeDatePanel(a); });
    registerDate<ModernAddDateToFrontAction>([](ModernAddDateToFrontAction& a) {
        // The space check box goes above the stack's last two fragments.
        return makeDatePanel(
            a, nullptr, spaceFragment(a, QObject::tr("Add trailing space after the date"), a.trailingSpace));
    });
    registerDate<ModernAddDateToEndAction>([](ModernAddDateToEndAction& a) {
        return makeDatePanel(
            a, nullptr,
            spaceFragment(a, QObject::tr("Add a leading space in front of the date"), a.addLeadingSpace));
    });
    // The position row goes at the top of the stack.
    registerDate<InsertDateAtPositionAction>(
        [](InsertDateAtPositionAction& a) { return makeDatePanel(a, positionFragment(a)); });
    registerDate<InsertDateAfterExistingTextAction>([](InsertDateAfterExistingTextAction& a) {
        // The occurrence rows also go at the top; only the title differs from the in-front-of
        // variant below.
        return makeDatePanel(a, occurrenceFragment(a, QObject::tr("After the:")));
    });
    registerDate<InsertDateInFrontOfExistingTextAction>([](InsertDateInFrontOfExistingTextAction& a) {
        return makeDatePanel(a, occurrenceFragment(a, QObject::tr("In front of the:")));
    });
}

} // namespace corvantis
