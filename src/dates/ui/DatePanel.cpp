#include "dates/ui/DatePanel.h"

#include "actions/ui/ActionPanels.h"
#include "actions/ui/PanelBuilder.h"
#include "dates/DateConfigurators.h"
#include "dates/DateFormatting.h"
#include "dates/InsertDateAtPositionAction.h"
#include "dates/InsertDateNextToExistingTextAction.h"
#include "dates/ModernAddDateToEndAction.h"
#include "dates/ModernAddDateToFrontAction.h"
#include "dates/ModernDateAction.h"
#include "toolkit/stylekit/CVTSVersion10StyleKit.h"
#include "toolkit/CommonUIElements.h"
#include "toolkit/TextField.h"
#include "toolkit/commons/StringHelpers.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvantis {

using namespace panels;

namespace {

template <typename E> Items<E> itemsOf(const std::vector<ConfiguratorItem<E>>& entries)
{
    Items<E> items;
    for (const ConfiguratorItem<E>& entry : entries) {
        if (entry.value)
            items.emplace_back(QObject::tr(entry.title.toUtf8().constData()), *entry.value);
    }
    return items;
}

// A pop-up over an enumeration filled from the configurator's entries, separators included.
template <typename C, typename E> PopUpButtonBrick* popUpFrom(PanelBuilder& b, const std::shared_ptr<StraightReadWriteVariable<E>>& v)
{
    auto* brick = new PopUpButtonBrick();
    auto binding = std::make_shared<PopUpButtonBrickBinding<E>>(brick, AnyReadWriteVariable<E>(v));
    for (const ConfiguratorItem<E>& entry : C::items()) {
        if (entry.value)
            binding->addItem(QObject::tr(entry.title.toUtf8().constData()), *entry.value);
        else
            binding->addSeparator();
    }
    binding->activate();
    b.keep(binding);
    return brick;
}

QWidget* rows(const char* name, std::initializer_list<QWidget*> children, int top = 2, int bottom = 2)
{
    auto* fragment = new QWidget();
    fragment->setObjectName(QString::fromLatin1(name));
    QVBoxLayout* layout = stackLayout(fragment, top, bottom);
    for (QWidget* child : children)
        layout->addWidget(child);
    return fragment;
}

SmartTextField* separatorField(PanelBuilder& b, const std::shared_ptr<StraightReadWriteVariable<QString>>& v)
{
    SmartTextField* field = b.textField(v);
    field->setFixedWidth(28);
    field->setAlignment(Qt::AlignCenter);
    return field;
}

// Whether a month list names exactly twelve months.
bool isTwelveMonths(const QString& names)
{
    return trimmedCommaSeparatedComponents(names).size() == 12;
}

// "Month Names:" with the list, its indicator and the pull-down of ready-made lists.
QWidget* monthNamesRow(PanelBuilder& b, const char* name, const std::shared_ptr<StraightReadWriteVariable<QString>>& names)
{
    SmartTextField* field = b.textField(names);
    field->setObjectName(QStringLiteral("monthNames"));
    field->setFixedWidth(373);
    auto* indicator = new QToolButton();
    indicator->setObjectName(QStringLiteral("monthListIndicator"));
    indicator->setAutoRaise(true);
    indicator->setFocusPolicy(Qt::NoFocus);
    indicator->setIconSize(QSize(16, 16));
    QPointer<QToolButton> guarded = indicator;
    names->addHotListener(
        [guarded](const QString& text) {
            if (!guarded)
                return;
            const bool ok = isTwelveMonths(text);
            guarded->setIcon(ok ? CVTSVersion10StyleKit::imageOfFilterResultOKImage()
                                : CVTSVersion10StyleKit::imageOfFilterResultNotOKImage());
            guarded->setProperty("listIsValid", ok);
            guarded->setToolTip(ok ? QObject::tr("Twelve month names") : QObject::tr("The list needs twelve month names"));
        },
        indicator);
    auto* menuButton = new PullDownButtonBrick(QString());
    menuButton->setFixedWidth(36);
    menuButton->setObjectName(QStringLiteral("monthNamesMenu"));
    menuButton->setToolTip(QObject::tr("Ready-made month names"));
    const std::weak_ptr<StraightReadWriteVariable<QString>> weak = names;
    for (const DateFormatting::MonthNamesMenuItem& item : DateFormatting::monthNamesMenuItems()) {
        if (item.title.isEmpty()) {
            menuButton->menu()->addSeparator();
            continue;
        }
        QAction* entry = menuButton->menu()->addAction(QObject::tr(item.title.toUtf8().constData()));
        const QString list = item.names;
        QObject::connect(entry, &QAction::triggered, menuButton, [weak, list] {
            if (const auto v = weak.lock())
                v->setValue(list);
        });
    }
    auto* row = labelledRow(QObject::tr("Month Names:"), field, indicator);
    static_cast<QHBoxLayout*>(row->layout())->insertWidget(3, menuButton);
    row->setObjectName(QString::fromLatin1(name));
    return row;
}

} // namespace

QWidget* makeDatePanel(ModernDateAction& action, QWidget* top, QWidget* beforeLastTwo)
{
    auto* panel = new QWidget();
    panel->setMinimumHeight(30);
    PanelBuilder b(panel);
    auto* root = new QVBoxLayout(panel);
    root->setContentsMargins(0, 8, 0, 8);
    root->setSpacing(8);
    auto* paneSwitch = new QWidget();
    auto* switchLayout = new QHBoxLayout(paneSwitch);
    switchLayout->setContentsMargins(8, 0, 8, 0);
    switchLayout->addStretch(1);
    auto* panes = b.segments(action.panelOption, itemsOf(DatePanelOptionsConfigurator::items()));
    panes->setObjectName(QStringLiteral("panes"));
    switchLayout->addWidget(panes);
    root->addWidget(paneSwitch);

    DateParams::AdvancedParameters& adv = *action.advanced;
    DateParams::NightModeParameters& night = *action.nightMode;

    // 1: Simple. The check box shows between Format and Use.
    QWidget* simple = rows("a", {labelledRow(QObject::tr("Date:"), popUpFrom<DatePatternConfigurator>(b, action.datePatternIndex)),
                                 labelledRow(QObject::tr("Time:"), popUpFrom<TimePatternConfigurator>(b, action.timePatternIndex)),
                                 labelledRow(QObject::tr("Format:"), popUpFrom<DateFormatSeparatorConfigurator>(b, action.separatorMode)),
                                 labelledRow(QString(), b.checkBox(QObject::tr("AM/PM in uppercase"), action.uppercaseAmPm)),
                                 labelledRow(QObject::tr("Use:"), popUpFrom<WhichDateConfigurator>(b, action.mode))},
                          6);

    // 2 and 3: the Custom token lines, without and with the additional tokens of the 12-hour clock.
    std::vector<QWidget*> topRowControls;
    std::vector<QWidget*> secondRowControls;
    auto tokenLines = [&](const char* name, bool twelveHours) {
        auto token = [&](const std::shared_ptr<StraightReadWriteVariable<TokenOption>>& v) {
            return popUpFrom<TokenOptionsConfigurator>(b, v);
        };
        std::vector<QWidget*> one{token(adv.firstTokenMode), separatorField(b, adv.firstSeparator),
                                  token(adv.secondTokenMode), separatorField(b, adv.secondSeparator),
                                  token(adv.thirdTokenMode), separatorField(b, adv.thirdSeparator)};
        std::vector<QWidget*> two{token(adv.fourthTokenMode), separatorField(b, adv.fourthSeparator),
                                  token(adv.fifthTokenMode), separatorField(b, adv.fifthSeparator),
                                  token(adv.sixthTokenMode), separatorField(b, adv.sixthSeparator)};
        if (twelveHours) {
            one.push_back(token(adv.additionalFirstLineToken));
            one.push_back(separatorField(b, adv.additionalFirstLineSeparator));
            two.push_back(token(adv.additionalSecondLineToken));
            two.push_back(separatorField(b, adv.additionalSecondLineSeparator));
        }
        topRowControls.insert(topRowControls.end(), one.begin(), one.end());
        secondRowControls.insert(secondRowControls.end(), two.begin(), two.end());
        QCheckBox* first = b.checkBox(QString(), adv.topLine);
        first->setObjectName(QStringLiteral("topLine"));
        QCheckBox* second = b.checkBox(QString(), adv.secondLine);
        second->setObjectName(QStringLiteral("secondLine"));
        one.insert(one.begin(), first);
        two.insert(two.begin(), second);
        // The check box sits 8 before the first token, which starts in the field column (further left
        // on the longer lines of the 12-hour clock).
        const int left = (twelveHours ? 70 : 120) - 8 - first->sizeHint().width();
        for (QWidget* control : one)
            control->setProperty("tokenLine", 1);
        for (QWidget* control : two)
            control->setProperty("tokenLine", 2);
        return rows(name, {controlRow(one, std::max(left, 4)), controlRow(two, std::max(left, 4))}, 8, 4);
    };
    QWidget* custom24 = tokenLines("advanced3TokensLine", false);
    QWidget* custom12 = tokenLines("advanced4TokensLine", true);

    // 4: the Night Mode line, dates only.
    auto nightToken = [&](const std::shared_ptr<StraightReadWriteVariable<TokenOption>>& v) {
        return popUpFrom<TokenOptionsWithoutTimeConfigurator>(b, v);
    };
    QWidget* nightLine = rows("nightModeTopLine3Tokens",
                              {controlRow({nightToken(night.firstTokenMode), separatorField(b, night.firstSeparator),
                                           nightToken(night.secondTokenMode), separatorField(b, night.secondSeparator),
                                           nightToken(night.thirdTokenMode), separatorField(b, night.thirdSeparator)},
                                          120)},
                              8, 4);

    // 5 and 6: Clock or Day ends, Month as, Use.
    QWidget* customMisc = rows("advancedMiscControls",
                               {labelledRow(QObject::tr("Clock:"), popUpFrom<ClockModeConfigurator>(b, adv.clockMode)),
                                labelledRow(QObject::tr("Month as:"), popUpFrom<MonthsAsNumbersConfigurator>(b, adv.monthAsNumber)),
                                labelledRow(QObject::tr("Use:"), popUpFrom<WhichDateConfigurator>(b, adv.whichDate))});
    QWidget* nightMisc = rows("nightModeMiscControls",
                              {labelledRow(QObject::tr("Day ends:"), popUpFrom<WhenDoesDayEndConfigurator>(b, night.whenDoesDayEnd)),
                               labelledRow(QObject::tr("Month as:"), popUpFrom<MonthsAsNumbersConfigurator>(b, night.monthAsNumber)),
                               labelledRow(QObject::tr("Use:"), popUpFrom<WhichDateConfigurator>(b, night.whichDate))});

    // 7 and 8: month names.
    QWidget* customMonths = monthNamesRow(b, "advancedMonthNames", adv.monthNames);
    QWidget* nightMonths = monthNamesRow(b, "nightModeMonthNames", night.monthNames);

    // 9: the time shift, with its hours only while there is one.
    IntegerTextField* hours = b.integerField(adv.timeZoneAdjustmentNumber, 0, 23);
    hours->setObjectName(QStringLiteral("timeZoneNumberField"));
    hours->setFixedWidth(36);
    auto* hoursLabel = new QLabel(QObject::tr("hours"));
    hoursLabel->setObjectName(QStringLiteral("timeZoneNumberLabel"));
    PopUpButtonBrick* shift = popUpFrom<TimeZoneAdjustmentChoiceConfigurator>(b, adv.timeZoneAdjustmentMode);
    shift->setFixedWidth(240);
    auto* shiftControls = new QWidget();
    auto* shiftLayout = new QHBoxLayout(shiftControls);
    shiftLayout->setContentsMargins(0, 0, 0, 0);
    shiftLayout->setSpacing(6);
    shiftLayout->addWidget(shift);
    shiftLayout->addWidget(hours);
    shiftLayout->addWidget(hoursLabel);
    shiftLayout->addStretch(1);
    shiftControls->setFixedWidth(373);
    QWidget* timeZone = rows("timeZoneControl", {labelledRow(QObject::tr("Time Zone:"), shiftControls)}, 0);

    // 10: which files are shifted.
    PopUpButtonBrick* which = popUpFrom<TimeZoneAdjustmentFileExtensionModeConfigurator>(b, adv.timeZoneFileExtensionMode);
    SmartTextField* extensions = b.textField(adv.timeZoneFileExtensions);
    extensions->setObjectName(QStringLiteral("timeZoneExtensionsField"));
    extensions->setPlaceholderText(QStringLiteral(".mp4, .mov"));
    auto* extensionControls = new QWidget();
    auto* extensionLayout = new QHBoxLayout(extensionControls);
    extensionLayout->setContentsMargins(0, 0, 0, 0);
    extensionLayout->setSpacing(8);
    extensionLayout->addWidget(which);
    extensionLayout->addWidget(extensions, 1);
    extensionControls->setFixedWidth(373);
    QWidget* extensionRow = rows("timeZoneExtensions", {labelledRow(QString(), extensionControls)}, 0);

    auto* line = new QWidget();
    line->setObjectName(QStringLiteral("divider"));
    auto* lineLayout = new QHBoxLayout(line);
    lineLayout->setContentsMargins(8, 0, 8, 0);
    lineLayout->addWidget(divider());

    auto* stack = new QWidget();
    stack->setObjectName(QStringLiteral("inner"));
    QVBoxLayout* stackRows = stackLayout(stack, 0, 0);
    std::vector<QWidget*> fragments{simple,    custom24,     nightLine, customMisc, nightMisc, customMonths,
                                    nightMonths, timeZone, extensionRow, line};
    fragments.insert(fragments.begin() + 2, custom12);
    if (top)
        fragments.insert(fragments.begin(), top);
    if (beforeLastTwo)
        fragments.insert(fragments.end() - 2, beforeLastTwo);
    for (QWidget* fragment : fragments)
        stackRows->addWidget(fragment);
    root->addWidget(stack);
    root->addStretch(1);

    // Which fragments show: each follows the pane and, where it has one, its own option.
    using P = DatePanelMainSelectionEnum;
    const auto pane = action.panelOption;
    auto rule = [&](QWidget* fragment, std::function<bool()> visible, std::vector<std::function<void(std::function<void()>)>> sources) {
        QPointer<QWidget> guarded = fragment;
        auto update = [guarded, visible] {
            if (guarded)
                guarded->setVisible(visible());
        };
        for (auto& source : sources)
            source(update);
        update();
    };
    auto on = [fragment = panel](const auto& variable) {
        return [variable, fragment](std::function<void()> update) {
            variable->addColdListener([update](const auto&) { update(); }, fragment);
        };
    };
    rule(simple, [pane] { return pane->value() == P::simple; }, {on(pane)});
    rule(custom24, [pane, &adv] { return pane->value() == P::advanced && adv.clockMode->value() == ClockModeEnum::clock24h; },
         {on(pane), on(adv.clockMode)});
    rule(custom12, [pane, &adv] { return pane->value() == P::advanced && adv.clockMode->value() == ClockModeEnum::clock12h; },
         {on(pane), on(adv.clockMode)});
    rule(nightLine, [pane] { return pane->value() == P::nightMode; }, {on(pane)});
    rule(customMisc, [pane] { return pane->value() == P::advanced; }, {on(pane)});
    rule(nightMisc, [pane] { return pane->value() == P::nightMode; }, {on(pane)});
    rule(customMonths, [pane, &adv] { return pane->value() == P::advanced && adv.monthAsNumber->value() != MonthAsNumbers::numbers; },
         {on(pane), on(adv.monthAsNumber)});
    rule(nightMonths, [pane, &night] { return pane->value() == P::nightMode && night.monthAsNumber->value() != MonthAsNumbers::numbers; },
         {on(pane), on(night.monthAsNumber)});
    rule(timeZone, [pane] { return pane->value() == P::advanced; }, {on(pane)});
    auto shifting = [pane, &adv] {
        return pane->value() == P::advanced && adv.timeZoneAdjustmentMode->value() != TimeZoneAdjustmentChoiceEnum::none;
    };
    rule(extensionRow, shifting, {on(pane), on(adv.timeZoneAdjustmentMode)});
    rule(hours, shifting, {on(pane), on(adv.timeZoneAdjustmentMode)});
    rule(hoursLabel, shifting, {on(pane), on(adv.timeZoneAdjustmentMode)});
    rule(extensions,
         [shifting, &adv] {
             return shifting() &&
                    adv.timeZoneFileExtensionMode->value() == TimeZoneAdjustmentFileExtensionMode::specificFileExtensions;
         },
         {on(pane), on(adv.timeZoneAdjustmentMode), on(adv.timeZoneFileExtensionMode)});
    rule(line, [pane] { return pane->value() != P::simple; }, {on(pane)});

    // A line's check box turns its tokens and separators on and off, in both clock layouts.
    auto enableAll = [](std::vector<QPointer<QWidget>> controls) {
        return [controls](bool enabled) {
            for (const QPointer<QWidget>& control : controls) {
                if (control)
                    control->setEnabled(enabled);
            }
        };
    };
    adv.topLine->addHotListener(enableAll({topRowControls.begin(), topRowControls.end()}), panel);
    adv.secondLine->addHotListener(enableAll({secondRowControls.begin(), secondRowControls.end()}), panel);
    return panel;
}

namespace {

QWidget* spaceFragment(ModernDateAction& action, const QString& title,
                       const std::shared_ptr<StraightReadWriteVariable<qint64>>& variable)
{
    auto* fragment = new QWidget();
    fragment->setObjectName(QStringLiteral("spaceOption"));
    PanelBuilder b(fragment);
    QVBoxLayout* layout = stackLayout(fragment, 0, 2);
    layout->addWidget(labelledRow(QString(), b.stateCheckBox(title, variable)));
    const QPointer<QWidget> guarded = fragment;
    action.panelOption->addHotListener(
        [guarded](DatePanelMainSelectionEnum pane) {
            if (guarded)
                guarded->setVisible(pane == DatePanelMainSelectionEnum::simple);
        },
        fragment);
    return fragment;
}

QWidget* positionFragment(InsertDateAtPositionAction& action)
{
    auto* fragment = new QWidget();
    fragment->setObjectName(QStringLiteral("position"));
    PanelBuilder b(fragment);
    QVBoxLayout* layout = stackLayout(fragment, 0, 2);
    IntegerTextField* field = b.integerField(action.position, 0, 256);
    auto* controls = new QWidget();
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(field);
    row->addWidget(b.popUp(action.whichEnd, whichEndItems()));
    row->addStretch(1);
    controls->setFixedWidth(373);
    layout->addWidget(labelledRow(QObject::tr("At Position:"), controls));
    return fragment;
}

// The row reads "After the: second / Occurence of: text", so the entries name only the occurrence.
const Items<OccurenceEnum>& insertionOccurenceItems()
{
    using E = OccurenceEnum;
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

QWidget* occurrenceFragment(InsertDateNextToExistingTextAction& action, const QString& title)
{
    auto* fragment = new QWidget();
    fragment->setObjectName(QStringLiteral("occurrence"));
    PanelBuilder b(fragment);
    QVBoxLayout* layout = stackLayout(fragment, 0, 0);
    layout->addWidget(labelledRow(title, b.popUp(action.whichOccurence, insertionOccurenceItems())));
    layout->addWidget(labelledRow(QObject::tr("Occurence of:"), b.textField(action.searchString)));
    layout->addWidget(labelledRow(QString(), b.stateCheckBox(QObject::tr("Ignore case"), action.ignoreCase)));
    return fragment;
}

template <typename T, typename F> void registerDate(F build)
{
    T probe;
    registerActionPanel(probe.actionName(), [build](Action& action) -> QWidget* {
        if (auto* typed = dynamic_cast<T*>(&action))
            return build(*typed);
        return nullptr;
    });
}

} // namespace

void registerDatePanels()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerDate<ModernDateAction>([](ModernDateAction& a) { return makeDatePanel(a); });
    registerDate<ModernAddDateToFrontAction>([](ModernAddDateToFrontAction& a) {
        return makeDatePanel(a, nullptr, spaceFragment(a, QObject::tr("Add trailing space after the date"), a.trailingSpace));
    });
    registerDate<ModernAddDateToEndAction>([](ModernAddDateToEndAction& a) {
        return makeDatePanel(a, nullptr,
                             spaceFragment(a, QObject::tr("Add a leading space in front of the date"), a.addLeadingSpace));
    });
    registerDate<InsertDateAtPositionAction>(
        [](InsertDateAtPositionAction& a) { return makeDatePanel(a, positionFragment(a)); });
    registerDate<InsertDateAfterExistingTextAction>([](InsertDateAfterExistingTextAction& a) {
        return makeDatePanel(a, occurrenceFragment(a, QObject::tr("After the:")));
    });
    registerDate<InsertDateInFrontOfExistingTextAction>([](InsertDateInFrontOfExistingTextAction& a) {
        return makeDatePanel(a, occurrenceFragment(a, QObject::tr("In front of the:")));
    });
}

} // namespace corvantis
