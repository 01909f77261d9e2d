// The parameter views of the older actions. Each view is built from the action's own parameters, the
// way the newer steps' panels are: a row per parameter the user sets, with the brick its kind asks for,
// made by build directives, bound to a variable that mirrors the parameter both ways (an edit writes
// through the action's key bridge; a change announced by the action reaches the brick), and placed by
// layout directives.
#include "actions/ui/ParameterPanel.h"

#include "actions/ui/ActionPanels.h"
#include "actions/ui/PanelDirectives.h"

#include "actions/classic/ActionList.h"
#include "actions/classic/BaseAction.h"
#include "actions/classic/ClassicActions.h"
#include "actions/classic/MP3Action.h"
#include "actions/classic/SortBasedAction.h"
#include "actions/RenameActionHelper.h"
#include "options/ui/AutoIncrementCounterControls.h"
#include "tags/StringToTokenArrayTransformer.h"
#include "tags/ui/QVMixedTokenField.h"
#include "toolkit/PopUpButton.h"

#include <QEvent>
#include <QFileDialog>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

namespace bd = BuildDirectivesNamespace;
using panels::captured;
using panels::checkbox;
using panels::helpButton;
using panels::keepAssembly;
using panels::named;
using panels::okField;
using panels::okIntegerField;

enum class FieldKind { text, number, flag, choice, file, status };

const QString kStartValueKey = u"startValue"_s;
const QString kUseCounterKey = u"useAutoincrementCounter"_s;
const QString kCounterNameKey = u"autoIncrementCounterName"_s;

struct FieldSpec {
    const char* key;
    const char* label;
    FieldKind kind;
    int minimum = 0;
    int maximum = 9999;
};

// The parameters the views show, in the order they appear; keys an action does not have are left out.
// Keys not listed (the step's switch, its fragment selection, stored bookkeeping) get no control.
const std::vector<FieldSpec>& fieldSpecs()
{
    static const std::vector<FieldSpec> specs{
        {"string", "Text:", FieldKind::text},
        {"newName", "New name:", FieldKind::text},
        {"text", "Text:", FieldKind::text},
        {"pattern", "Pattern:", FieldKind::text},
        {"searchTerm", "Existing text:", FieldKind::text},
        {"replace", "Replace:", FieldKind::text},
        {"with", "With:", FieldKind::text},
        {"mode", "Occurrence:", FieldKind::choice},
        {"mode2", "Occurrence:", FieldKind::choice},
        {"replacementMode", "Occurrence:", FieldKind::choice},
        {"blockMode", "Number:", FieldKind::choice},
        {"position", "Position:", FieldKind::number, -9999, 9999},
        {"numberOfCharacters", "Number of characters:", FieldKind::number, 0, 9999},
        {"levels", "Folder levels:", FieldKind::number, 0, 99},
        {"exceptionMode", "Too few folders:", FieldKind::choice},
        {"pathSeparator", "Between folders:", FieldKind::text},
        {"leadingCharacter", "Leading character:", FieldKind::text},
        {"firstDimensionChoice", "First dimension:", FieldKind::choice},
        {"separationCharacter", "Separation character:", FieldKind::text},
        {"secondDimensionChoice", "Second dimension:", FieldKind::choice},
        {"trailingCharacter", "Trailing character:", FieldKind::text},
        {"prefix", "Text before:", FieldKind::text},
        {"suffix", "Text after:", FieldKind::text},
        {"separator", "Separator:", FieldKind::text},
        {"fillerCharacter", "Filler character:", FieldKind::text},
        {"startValue", "Start at:", FieldKind::number, -999999, 999999},
        {"stepValue", "Step by:", FieldKind::number, -9999, 9999},
        {"padding", "Digits:", FieldKind::number, 0, 20},
        {"operationMode", "Operation:", FieldKind::choice},
        {"operand", "Operand:", FieldKind::number, -999999, 999999},
        {"listFilePath", "List file:", FieldKind::file},
        {"autoIncrementCounterName", "Counter name:", FieldKind::text},
        {"status", "Status:", FieldKind::status},
        {"ignoreCase", "Ignore case", FieldKind::flag},
        {"ignoreCaseOfInsertionStrategy", "Ignore case in the existing text", FieldKind::flag},
        {"leadingSpace", "Space before", FieldKind::flag},
        {"trailingSpace", "Space after", FieldKind::flag},
        {"smart", "Smart", FieldKind::flag},
        {"uppercaseAmPm", "Upper-case AM and PM", FieldKind::flag},
        {"useAutoincrementCounter", "Continue a counter", FieldKind::flag},
        {"sortingMode", "Sort by:", FieldKind::choice},
        {"sortingMode2", "Then by:", FieldKind::choice},
        {"sortEachFolderSeparately", "Sort each folder separately", FieldKind::flag},
    };
    return specs;
}

using Choices = std::vector<std::pair<QString, qint64>>;

// Items numbered from 0 in their order.
Choices numberedChoices(const QStringList& titles)
{
    Choices choices;
    for (qsizetype item = 0; item < titles.size(); ++item)
        choices.emplace_back(titles[item], item);
    return choices;
}

// The number blocks a block mode picks: the first to sixth from the left, then from the right, and
// for the removing step every digit.
Choices blockChoices(bool everyDigit)
{
    const QStringList ordinals{QWidget::tr("1st"), QWidget::tr("2nd"), QWidget::tr("3rd"),
                               QWidget::tr("4th"), QWidget::tr("5th"), QWidget::tr("6th")};
    QStringList titles;
    for (const QString& ordinal : ordinals)
        titles.append(QWidget::tr("The %1 block of numbers from the left").arg(ordinal));
    for (const QString& ordinal : ordinals)
        titles.append(QWidget::tr("The %1 block of numbers from the right").arg(ordinal));
    if (everyDigit)
        titles.append(QWidget::tr("Every digit"));
    return numberedChoices(titles);
}

// The items of a pop-up parameter and the label that goes with them. "mode" is the occurrence of the
// existing text, the direction a position counts in, or, beside "mode2", the date a date action uses.
std::pair<const char*, Choices> choicesFor(const QString& key, const QVariantMap& defaults)
{
    if (key.startsWith(u"sortingMode"_s)) {
        QStringList modes;
        for (int mode = 0; mode < SortBasedAction::kSortingModeCount; ++mode)
            modes.append(SortBasedAction::popUpTitleForSortingMode(mode));
        return {key == u"sortingMode"_s ? "Sort by:" : "Then by:", numberedChoices(modes)};
    }
    if (key == u"replacementMode"_s) {
        QStringList modes;
        for (qint64 mode = 0; mode < 13; ++mode)
            modes.append(RenameActionHelper::descriptionForOccurrenceReplacementMode(mode));
        return {"Occurrence:", numberedChoices(modes)};
    }
    if (key == u"blockMode"_s)
        return {"Number:", blockChoices(!defaults.contains(u"operand"_s))};
    if (key == u"operationMode"_s)
        return {"Operation:",
                {{QWidget::tr("Add the operand"), 0}, {QWidget::tr("Subtract the operand"), 1}}};
    if (key == u"exceptionMode"_s)
        return {"Too few folders:", {{QWidget::tr("Take all there are"), 0}, {QWidget::tr("Take none"), 1}}};
    if (key.endsWith(u"DimensionChoice"_s))
        return {key.startsWith(u"first"_s) ? "First dimension:" : "Second dimension:",
                {{QWidget::tr("Width"), 1}, {QWidget::tr("Height"), 2}, {QWidget::tr("Nothing"), 0}}};
    if (key == u"mode"_s && defaults.contains(u"mode2"_s))
        return {"Date:", numberedChoices({QWidget::tr("Creation date"), QWidget::tr("Modification date"),
                                          QWidget::tr("Shooting date")})};
    if (defaults.contains(u"position"_s) && !defaults.contains(u"searchTerm"_s))
        return {"Count from:", numberedChoices({QWidget::tr("The start"), QWidget::tr("The end")})};
    return {"Occurrence:", numberedChoices(BaseAction::occurenceMenuItems())};
}

// Parameters that are stored but set elsewhere (the step's switch, the shared fragment control) or
// not by hand.
bool isHiddenKey(const QString& key)
{
    static const QStringList hidden{
        u"active"_s,         u"fragmentSelection"_s, u"version"_s, u"usingManualSorting"_s,
        u"exclusionRange"_s, u"deletionRange"_s,     u"range"_s};
    return hidden.contains(key);
}

// "secondDimensionChoice" reads "Second dimension choice:", "pattern2" "Pattern 2:".
QString labelForKey(const QString& key)
{
    QString words;
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QChar c = key.at(i);
        const QChar before = i > 0 ? key.at(i - 1) : QChar();
        if (i > 0 && ((c.isUpper() && !before.isUpper()) || (c.isDigit() && !before.isDigit())))
            words += u' ';
        const bool inAcronym =
            c.isUpper() && ((i + 1 < key.size() && key.at(i + 1).isUpper()) || before.isUpper());
        words += i == 0 ? c.toUpper() : (inAcronym ? c : c.toLower());
    }
    return words + u':';
}

// A number that only switches something on or off.
bool isFlagKey(const QString& stem, const QVariant& value)
{
    static const QStringList flagStems{u"ignoreCase"_s, u"leadingSpace"_s, u"trailingSpace"_s, u"smart"_s};
    const bool zeroOrOne =
        value.typeId() == QMetaType::Bool || value.toLongLong() == 0 || value.toLongLong() == 1;
    return zeroOrOne &&
           (flagStems.contains(stem) || stem.startsWith(u"use"_s) || stem.startsWith(u"uppercase"_s));
}

// The controls of a numbered line: texts first, in the order replace-with, then switches.
QStringList orderedLine(QStringList keys)
{
    std::stable_sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
        const auto rank = [](const QString& key) {
            if (key.startsWith(u"with"_s))
                return 1;
            if (key.startsWith(u"ignoreCase"_s))
                return 2;
            return 0;
        };
        return rank(a) < rank(b);
    });
    return keys;
}

// Writes one parameter the way the action's own key bridge does, so the change is announced.
void writeParameter(Action& action, const QString& key, const QVariant& value)
{
    if (auto* base = dynamic_cast<BaseAction*>(&action))
        base->setValueForKey(key, value);
    else
        action.setParameterList({{key, value}});
}

// The action's parameters as the toolkit's variables: each control binds to the variable of its key,
// a change of the variable is written through the action's key bridge (so it is announced and can be
// undone), and a change the action announces, or one it made silently (a load, an undo), reaches the
// variable and with it the control.
class ParameterMirror : public QObject, public QVMixedTokenFieldDelegateProtocol {
public:
    explicit ParameterMirror(Action& action)
        : m_action(action)
    {
    }

    // Lives as long as the panel from now on, and shows the action afresh whenever it is shown.
    void attach(QWidget* panel)
    {
        setParent(panel);
        m_panel = panel;
        panel->installEventFilter(this);
    }

    ~ParameterMirror() override
    {
        for (int token : m_tokens)
            m_action.removeObserver(token);
    }

    // The variable of the key; `read` turns a stored value into the variable's, `write` the
    // variable's into the stored one, given what is stored now.
    template <typename T>
    std::shared_ptr<StraightReadWriteVariable<T>>
    variable(const QString& key, std::function<T(const QVariant&)> read,
             std::function<QVariant(const T&, const QVariant&)> write)
    {
        auto variable = makeVariable<T>(read(m_action.parameterList().value(key)));
        Action* action = &m_action;
        variable->addColdListener(
            [action, key, read, write](const T& value) {
                const QVariant stored = action->parameterList().value(key);
                if (read(stored) != value)
                    writeParameter(*action, key, write(value, stored));
            },
            this);
        const std::weak_ptr<StraightReadWriteVariable<T>> weak = variable;
        m_refreshers.emplace_back(key, [weak, read](const QVariant& stored) {
            const auto v = weak.lock();
            if (v && v->value() != read(stored))
                v->setValue(read(stored));
        });
        m_variables.push_back(variable);
        m_shownKeys.append(key);
        return variable;
    }

    std::shared_ptr<StraightReadWriteVariable<QString>> text(const QString& key)
    {
        return variable<QString>(
            key, [](const QVariant& v) { return v.toString(); },
            [](const QString& value, const QVariant&) { return QVariant(value); });
    }

    std::shared_ptr<StraightReadWriteVariable<qint64>> number(const QString& key)
    {
        return variable<qint64>(
            key, [](const QVariant& v) { return v.toLongLong(); },
            [](const qint64& value, const QVariant&) { return QVariant(value); });
    }

    // A flag keeps the stored form it has: a Boolean stays Boolean, a number stays 0 or 1.
    std::shared_ptr<StraightReadWriteVariable<bool>> flag(const QString& key)
    {
        return variable<bool>(
            key, [](const QVariant& v) { return v.toLongLong() != 0 || v.toBool(); },
            [](const bool& on, const QVariant& stored) {
                return stored.typeId() == QMetaType::Bool ? QVariant(on) : QVariant(qint64(on ? 1 : 0));
            });
    }

    // The key is shown by a control that follows the action by itself (the counter strip).
    void shownElsewhere(const QString& key) { m_shownKeys.append(key); }
    [[nodiscard]] bool isShown(const QString& key) const { return m_shownKeys.contains(key); }

    // The token fields write their pattern into the variable of their key.
    void bindTokenField(QVMixedTokenField* field, const QString& key)
    {
        field->setTagBasedAction(this);
        const auto pattern = text(key);
        m_tokenVariables.emplace(field, pattern);
        const QPointer<QVMixedTokenField> guarded = field;
        pattern->addHotListener(
            [guarded](const QString& value) {
                if (guarded &&
                    StringToTokenArrayTransformer::reverseTransformedValue(guarded->content()) != value)
                    guarded->setContent(
                        StringToTokenArrayTransformer::transformedValue(value).value_or(QStringList()));
            },
            field);
    }

    void setCounterStrip(std::unique_ptr<AutoIncrementCounterMainUI> strip)
    {
        m_counterStrip = std::move(strip);
    }

    // Follows the action from now on.
    void observe()
    {
        QStringList keys;
        for (const auto& entry : m_refreshers)
            keys.append(entry.first);
        keys.removeDuplicates();
        for (const QString& key : std::as_const(keys)) {
            m_tokens.push_back(
                m_action.addObserver(key, [this, key](const QString&, const QVariant&,
                                                      const QVariant& value) { refreshKey(key, value); }));
        }
    }

    // Shows the action's current parameters (they may have been replaced without announcement).
    void refresh()
    {
        const QVariantMap parameters = m_action.parameterList();
        for (const auto& [key, apply] : m_refreshers)
            apply(parameters.value(key));
        if (m_counterStrip)
            m_counterStrip->refresh();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_panel && event->type() == QEvent::Show)
            refresh();
        return false;
    }

private:
    void refreshKey(const QString& key, const QVariant& value)
    {
        for (const auto& [refresherKey, apply] : m_refreshers) {
            if (refresherKey == key)
                apply(value);
        }
    }

    void tokenFieldContentWasUpdated(QVMixedTokenField& field) override
    {
        if (const auto found = m_tokenVariables.find(&field); found != m_tokenVariables.end())
            found->second->setValue(StringToTokenArrayTransformer::reverseTransformedValue(field.content()));
    }

    Action& m_action;
    QWidget* m_panel = nullptr;
    std::vector<std::pair<QString, std::function<void(const QVariant&)>>> m_refreshers;
    std::vector<std::shared_ptr<void>> m_variables;
    std::map<QVMixedTokenField*, std::shared_ptr<StraightReadWriteVariable<QString>>> m_tokenVariables;
    std::vector<int> m_tokens;
    QStringList m_shownKeys;
    std::unique_ptr<AutoIncrementCounterMainUI> m_counterStrip;
};

// Asks for a list file; the path field follows the step.
void chooseListFile(Action& action, QLineEdit* path, const QString& key)
{
    const QString chosen =
        QFileDialog::getOpenFileName(path ? path->window() : nullptr, QWidget::tr("Choose a List of Names"),
                                     path ? path->text() : QString());
    if (!chosen.isEmpty())
        writeParameter(action, key, chosen);
}

// How a row is placed: its control fills the field column, keeps a width of its own, or is one of the
// rows that lines several controls up.
enum class RowShape { wide, narrow, flag, line, file, counter, buttons, note };

struct Row {
    RowShape shape = RowShape::wide;
    // Capture keys: the label before the control (empty when none), the control, and the controls that
    // follow it on the same line.
    QString label;
    QString control;
    QStringList trailing;
    // Aligned on their centres rather than on a text baseline.
    bool centred = false;
    // The row's bricks, built in the order of the rows so that Tab walks them from the top.
    BuildDirectiveList directives = {};
};

const QString kLabelSuffix = u":label"_s;

// Builds an older step's view from the step's parameters: bricks made by directives, bound to the
// mirror's variables, laid out in rows by layout directives.
class ClassicPanelBuilder {
public:
    explicit ClassicPanelBuilder(Action& action)
        : m_action(action)
        , m_insertsTags(action.usesTagLibrary() || action.usesMP3TagLibrary())
        , m_captures(std::make_shared<ViewCaptures>())
    {
    }

    QWidget* build()
    {
        Wall* panel = nullptr;
        // The mirror is made first: the directives bind to its variables.
        auto mirror = std::make_unique<ParameterMirror>(m_action);
        m_mirror = mirror.get();
        collectRows();
        std::unique_ptr<Assembly> built = buildAssembly(evaluateBuilderClosure([&] {
            return directives(bd::Wall([&] {
                                  BuildDirectiveList all;
                                  for (const Row& row : m_rows)
                                      appendDirectives(all, row.directives);
                                  return all;
                              }).onBuild([&](Wall* w) { panel = w; }));
        }));
        panel->setObjectName(u"parameterView:"_s + m_action.actionName());
        panel->setMinimumHeight(30);
        mirror.release()->attach(panel);
        Assembly& assembly = keepAssembly(panel, std::move(built));
        applyLayoutDirectives(layout(), panel);
        assembly.finalize();
        if (m_counterStrip) {
            auto* label = qobject_cast<QLabel*>(m_captures->view(kStartValueKey + kLabelSuffix));
            m_counterStrip->installNextTo(label,
                                          {&m_action,
                                           [action = &m_action](const QString& key, const QVariant& value) {
                                               writeParameter(*action, key, value);
                                           },
                                           showHelpAnchor});
            m_mirror->setCounterStrip(std::move(m_counterStrip));
        }
        m_mirror->observe();
        m_mirror->refresh();
        return panel;
    }

private:
    template <typename V, typename B> void add(const TypedDirective<V, B>& directive, const QString& key)
    {
        m_pending.push_back(captured(directive, m_captures, key));
    }

    // The row with the bricks collected for it.
    Row finished(Row row)
    {
        row.directives = std::exchange(m_pending, {});
        return row;
    }

    void addLabel(const QString& key, const QString& text)
    {
        add(bd::StaticLabel(text).configure(
                [](QLabel* label) { label->setAlignment(Qt::AlignRight | Qt::AlignVCenter); }),
            key + kLabelSuffix);
    }

    // The parameters in the order of the table above, then the numbered lines, then the rest.
    void collectRows()
    {
        const QVariantMap defaults = m_action.defaultParameters();
        // The removing variants of the replacing actions keep their replacement fixed to empty.
        if (m_action.actionName().startsWith(u"Remove"_s)) {
            m_emptyByDesign.append(u"with"_s);
            m_emptyByDesign.append(u"replacementTerm"_s);
        }
        // Numbering steps show their start value in the counter strip, whose pop-over sets the mode
        // and the counter.
        const bool numbersFromCounters = defaults.contains(kUseCounterKey) &&
                                         defaults.contains(kCounterNameKey) &&
                                         defaults.value(kStartValueKey).typeId() != QMetaType::QString;
        if (numbersFromCounters) {
            m_mirror->shownElsewhere(kUseCounterKey);
            m_mirror->shownElsewhere(kCounterNameKey);
        }
        std::vector<Row> flags;
        for (const FieldSpec& spec : fieldSpecs()) {
            const QString key = QString::fromLatin1(spec.key);
            if (!defaults.contains(key) || m_emptyByDesign.contains(key) || m_mirror->isShown(key))
                continue;
            if (numbersFromCounters && key == kStartValueKey) {
                addCounterRow(QWidget::tr(spec.label));
                continue;
            }
            QString label = QWidget::tr(spec.label);
            Choices choices;
            if (spec.kind == FieldKind::choice) {
                const auto [choiceLabel, items] = choicesFor(key, defaults);
                label = QWidget::tr(choiceLabel);
                choices = items;
            }
            if (spec.kind == FieldKind::flag) {
                flags.push_back(flagRow(key, label));
                continue;
            }
            addControlRow(spec, key, label, defaults.value(key), choices);
        }
        addNumberedLines(defaults);

        // Parameters without an entry above still get a control of the kind their value has.
        for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
            const QString& key = it.key();
            if (isHiddenKey(key) || m_mirror->isShown(key) || m_emptyByDesign.contains(key))
                continue;
            const int type = it.value().typeId();
            FieldSpec spec{nullptr, nullptr, FieldKind::text, -999999, 999999};
            if (type == QMetaType::Bool || isFlagKey(key, it.value()))
                spec.kind = FieldKind::flag;
            else if (type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::Double)
                spec.kind = FieldKind::number;
            else if (type != QMetaType::QString)
                continue;
            if (spec.kind == FieldKind::flag) {
                flags.push_back(flagRow(key, labelForKey(key).chopped(1)));
                continue;
            }
            addControlRow(spec, key, labelForKey(key), it.value(), {});
        }
        // The switches come last, in the field column.
        m_rows.insert(m_rows.end(), flags.begin(), flags.end());
        if (m_insertsTags)
            addTagStepButtons();
        if (m_rows.empty()) {
            add(bd::StaticLabel(QWidget::tr("This action has no settings."))
                    .tag(LayoutTag::label())
                    .configure([](QLabel* note) { note->setEnabled(false); }),
                u"noSettings"_s);
            m_rows.push_back(finished({RowShape::note, {}, u"noSettings"_s, {}, false}));
        }
    }

    void addControlRow(const FieldSpec& spec, const QString& key, const QString& label,
                       const QVariant& defaultValue, const Choices& choices)
    {
        addLabel(key, label);
        Row row{RowShape::wide, key + kLabelSuffix, key, {}, false};
        switch (spec.kind) {
        case FieldKind::text:
            row.centred = addTextField(key);
            break;
        case FieldKind::number:
            if (defaultValue.typeId() == QMetaType::QString) {
                row.centred = addTextField(key);
                break;
            }
            add(okIntegerField(m_mirror->number(key), spec.minimum, spec.maximum), key);
            row.shape = RowShape::narrow;
            break;
        case FieldKind::choice: {
            add(bd::PopupButton(AnyReadWriteVariable<qint64>(m_mirror->number(key)))
                    .codeBlock([choices](PopUpButtonBrick* popUp, PopUpButtonBrickSimpleIntBinding* binding,
                                         Assembly*) {
                        for (const auto& [title, value] : choices)
                            binding->addItem(title, value);
                        // Long titles (the sort orders) give way before the panel grows past the host.
                        setContentCompressionResistancePriority(popUp, Qt::Horizontal,
                                                                LayoutPriority::defaultLow);
                    }),
                key);
            break;
        }
        case FieldKind::file: {
            add(okField(m_mirror->text(key)).configure([](SmartTextField* path) {
                path->setPlaceholderText(QWidget::tr("No file chosen"));
            }),
                key);
            const QString browse = key + u":browse"_s;
            // The builder is gone by the time the button is pressed.
            add(bd::PushButton(QWidget::tr("Choose…"))
                    .withButtonPressFunction([action = &m_action, captures = m_captures, key] {
                        chooseListFile(*action, qobject_cast<QLineEdit*>(captures->view(key)), key);
                    }),
                browse);
            row.shape = RowShape::file;
            row.trailing = {browse};
            break;
        }
        case FieldKind::status: {
            const auto status = m_mirror->text(key);
            // The status names the list file and its lines.
            add(bd::DynamicLabel(AnyReadOnlyVariable<QString>(status)).configure([](QLabel* line) {
                line->setTextFormat(Qt::PlainText);
                line->setTextInteractionFlags(Qt::TextSelectableByMouse);
            }),
                key);
            break;
        }
        case FieldKind::flag:
            break;
        }
        m_rows.push_back(finished(row));
    }

    // A text field, or a token field for the patterns of the tag steps; answers whether the field is
    // aligned on its centre.
    bool addTextField(const QString& key)
    {
        if (isTagPattern(key)) {
            auto* field = new QVMixedTokenField();
            m_mirror->bindTokenField(field, key);
            QObject::connect(field, &QVMixedTokenField::returnPressed, field, pressOkWhileEnabled);
            // As tall as a line edit.
            m_sizes.insert(key, QSize(0, field->sizeHint().height()));
            add(bd::EmbeddedControl(field).configure([](QWidget* tokens) {
                // A long pattern scrolls in the field rather than widening the panel.
                setContentCompressionResistancePriority(tokens, Qt::Horizontal, LayoutPriority::defaultLow);
            }),
                key);
            return true;
        }
        add(okField(m_mirror->text(key)), key);
        return false;
    }

    Row flagRow(const QString& key, const QString& title)
    {
        add(checkbox(title, m_mirror->flag(key)), key);
        return finished({RowShape::flag, {}, key, {}, false});
    }

    void addCounterRow(const QString& label)
    {
        m_mirror->shownElsewhere(kStartValueKey);
        addLabel(kStartValueKey, label);
        m_counterStrip = std::make_unique<AutoIncrementCounterMainUI>();
        m_sizes.insert(m_counterStrip->mainWall->objectName(), m_counterStrip->mainWall->size());
        // Captured under the strip's own name, which the strip keeps.
        add(bd::EmbeddedControl(m_counterStrip->mainWall.data()), m_counterStrip->mainWall->objectName());
        m_rows.push_back(finished({RowShape::counter,
                                   kStartValueKey + kLabelSuffix,
                                   m_counterStrip->mainWall->objectName(),
                                   {},
                                   true}));
    }

    // Numbered parameters ("replaceCharacters0", "with0", "ignoreCase0") share one line per number.
    void addNumberedLines(const QVariantMap& defaults)
    {
        static const QRegularExpression numbered(u"^([A-Za-z]+?)(\\d+)$"_s);
        QMap<int, QStringList> lines;
        for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
            const QRegularExpressionMatch match = numbered.match(it.key());
            if (match.hasMatch() && !isHiddenKey(it.key()))
                lines[match.captured(2).toInt()].append(it.key());
        }
        // Lines of a single parameter ("pattern1", "pattern2") are ordinary rows.
        const bool sharedLines =
            lines.size() > 1 && std::any_of(lines.cbegin(), lines.cend(),
                                            [](const QStringList& keys) { return keys.size() > 1; });
        if (!sharedLines)
            return;
        for (auto line = lines.cbegin(); line != lines.cend(); ++line) {
            Row row{RowShape::line, {}, {}, {}, false};
            for (const QString& key : orderedLine(line.value())) {
                const QString stem = numbered.match(key).captured(1);
                if (isFlagKey(stem, defaults.value(key))) {
                    add(checkbox(labelForKey(stem).chopped(1), m_mirror->flag(key)), key);
                    row.trailing.append(key);
                    continue;
                }
                const bool first = row.control.isEmpty();
                addLabel(key, first ? labelForKey(stem) : labelForKey(stem).chopped(1).toLower());
                add(okField(m_mirror->text(key)), key);
                if (first) {
                    row.label = key + kLabelSuffix;
                    row.control = key;
                } else {
                    row.trailing.append(key + kLabelSuffix);
                    row.trailing.append(key);
                }
            }
            m_rows.push_back(finished(row));
        }
    }

    // The help of the tag steps and, for the music steps, the ready-made pattern sets.
    void addTagStepButtons()
    {
        auto* music = dynamic_cast<MP3Action*>(&m_action);
        const QString anchor = music ? u"MusicTags"_s : u"TagBasedRenaming"_s;
        add(named(helpButton(anchor)
                      .configure([](PushButtonBrick* help) { help->setToolTip(QWidget::tr("Help")); })
                      .tag(LayoutTag::button1()),
                  u"helpButton"_s),
            u"helpButton"_s);
        Row row{RowShape::buttons, {}, u"helpButton"_s, {}, true};
        if (music) {
            add(bd::PullDownButton()
                    .tag(LayoutTag::pullDownButton())
                    .configure([this, music](PullDownButtonBrick* sets) {
                        // A pull-down's first item is its face.
                        sets->menu()->actions().constFirst()->setText(QWidget::tr("Ready-made Patterns"));
                        // As wide as its face, not as its longest set.
                        m_sizes.insert(u"selectPattern"_s, QSize(sets->sizeHint().width(), 0));
                        setContentCompressionResistancePriority(sets, Qt::Horizontal,
                                                                LayoutPriority::defaultLow);
                        const QStringList titles{QWidget::tr("No patterns"), u"<Artist> - <Song>"_s,
                                                 u"<Artist> - <Album> - <Song>"_s,
                                                 u"<Artist> - <Album> - <Song> (<TrackNum>)"_s,
                                                 u"<Artist> - <Album> - <Song> (<TrackNum>/<NumTracks>)"_s};
                        for (int item = 0; item < titles.size(); ++item) {
                            // The fields follow through the announced parameter changes.
                            QObject::connect(sets->menu()->addAction(titles[item]), &QAction::triggered, sets,
                                             [music, item] { music->selectPattern(item); });
                        }
                    }),
                u"selectPattern"_s);
            row.trailing.append(u"selectPattern"_s);
        }
        m_rows.push_back(finished(row));
    }

    // The patterns of the tag-inserting steps mix text with tag tokens.
    [[nodiscard]] bool isTagPattern(const QString& key) const
    {
        static const QRegularExpression patternKey(u"^pattern\\d*$"_s);
        return m_insertsTags && patternKey.match(key).hasMatch();
    }

    // The field column starts just after the widest label: in the narrow panel host the fields keep
    // all the room the labels leave.
    [[nodiscard]] double fieldColumn() const
    {
        double widest = 0;
        for (const Row& row : m_rows) {
            if (!row.label.isEmpty())
                widest = std::max(widest, double(m_captures->view(row.label)->sizeHint().width()));
        }
        return kLeftMargin + widest + kLabelGap;
    }

    [[nodiscard]] LayoutDirectiveList layout() const
    {
        const double column = fieldColumn();
        LayoutDirectiveList list;
        std::optional<LayoutDirective> previous;
        RowShape previousShape = RowShape::wide;
        for (const Row& row : m_rows) {
            const LayoutDirective control = m_captures->reference(row.control);
            // Switches under switches sit closer than rows of fields.
            const double spacing = row.shape == RowShape::flag && previousShape == RowShape::flag ? 6 : 8;
            appendLayoutDirectives(list, previous ? control.below(*previous, spacing) : control.pinTop(10));
            switch (row.shape) {
            case RowShape::wide:
                appendLayoutDirectives(
                    list, layoutDirectives(control.pinLeft(column), control.pinRight(-kRightMargin)));
                break;
            case RowShape::narrow:
                appendLayoutDirectives(
                    list, layoutDirectives(control.pinLeft(column), control.width(kNumberWidth)));
                break;
            case RowShape::flag:
            case RowShape::counter:
                appendLayoutDirectives(list, control.pinLeft(column));
                break;
            case RowShape::note:
            case RowShape::buttons:
                appendLayoutDirectives(list, control.pinLeft(kLeftMargin));
                break;
            case RowShape::file:
                appendLayoutDirectives(list, control.pinLeft(column));
                break;
            case RowShape::line:
                appendLayoutDirectives(
                    list, layoutDirectives(control.pinLeft(column), control.width(kLineFieldWidth)));
                break;
            }
            if (!row.label.isEmpty()) {
                const LayoutDirective label = m_captures->reference(row.label);
                appendLayoutDirectives(list, layoutDirectives(label.before(control, kLabelGap),
                                                              row.centred ? label.alignCenterY(control)
                                                                          : label.alignBaseline(control)));
            }
            // The controls that follow on the line, each after the one before it: a numbered line's
            // words sit close to their fields, its switch further off.
            LayoutDirective before = control;
            for (const QString& key : row.trailing) {
                const LayoutDirective next = m_captures->reference(key);
                const bool isLineField =
                    row.shape == RowShape::line && qobject_cast<QLineEdit*>(m_captures->view(key)) != nullptr;
                const bool isLineWord = row.shape == RowShape::line && key.endsWith(kLabelSuffix);
                const double gap = row.shape != RowShape::line ? 8 : (isLineField || isLineWord ? 6 : 12);
                appendLayoutDirectives(list, layoutDirectives(next.after(before, gap),
                                                              row.centred ? next.alignCenterY(control)
                                                                          : next.alignBaseline(control)));
                if (isLineField)
                    appendLayoutDirectives(list, next.width(kLineFieldWidth));
                before = next;
            }
            if (row.shape == RowShape::file)
                appendLayoutDirectives(list, before.pinRight(-kRightMargin));
            QStringList keys = row.trailing;
            keys.prepend(row.control);
            for (const QString& key : std::as_const(keys)) {
                // In a host shorter than the rows the bottom edge gives way, never a control's height.
                setContentCompressionResistancePriority(m_captures->view(key), Qt::Vertical,
                                                        LayoutPriority::defaultHigh + 1);
                const QSize size = m_sizes.value(key);
                if (size.width() > 0)
                    appendLayoutDirectives(list, m_captures->reference(key).width(size.width()));
                if (size.height() > 0)
                    appendLayoutDirectives(list, m_captures->reference(key).height(size.height()));
            }
            previous = control;
            previousShape = row.shape;
        }
        if (previous)
            appendLayoutDirectives(list, previous->pinBottom(-10));
        return list;
    }

    static constexpr double kLeftMargin = 12;
    static constexpr double kRightMargin = 12;
    static constexpr double kLabelGap = 8;
    static constexpr double kNumberWidth = 90;
    static constexpr double kLineFieldWidth = 64;

    Action& m_action;
    const bool m_insertsTags;
    std::shared_ptr<ViewCaptures> m_captures;
    ParameterMirror* m_mirror = nullptr;
    // The bricks of the row being collected.
    BuildDirectiveList m_pending;
    std::vector<Row> m_rows;
    QStringList m_emptyByDesign;
    std::unique_ptr<AutoIncrementCounterMainUI> m_counterStrip;
    // Sizes the layout gives views whose own size hint says otherwise (a zero stays free).
    QHash<QString, QSize> m_sizes;
};

} // namespace

void registerClassicParameterViews(ActionList& registry)
{
    // The names the older family registers, read from a registry of its own so that other families'
    // names get no view of this kind.
    ActionList classic;
    registerClassicActions(classic);
    for (const QString& name : classic.knownActionNames()) {
        if (!classic.canCreateActionForName(name))
            continue;
        const QString canonical = ActionList::canonicalActionName(name);
        registerActionPanel(canonical, [](Action& action) { return ClassicPanelBuilder(action).build(); });
        // The older steps have their view from the moment they are made; it comes from the same registry.
        registry.registerParameterViewFactory(canonical, [](Action& action) {
            return std::unique_ptr<ActionParameterView>(
                std::make_unique<ParameterPanel>(makeActionPanel(action)));
        });
    }
}

} // namespace corvantis
