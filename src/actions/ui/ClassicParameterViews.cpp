// The parameter views of the older actions. Each view is built from the action's own parameters: a
// row per parameter the user sets, with the control its kind asks for, wired both ways to the action
// (an edit writes through the action's key bridge; a change announced by the action updates the
// control).
#include "actions/ui/ParameterPanel.h"

#include "actions/ui/ActionPanels.h"

#include "actions/classic/ActionList.h"
#include "actions/classic/BaseAction.h"
#include "actions/classic/ClassicActions.h"
#include "actions/classic/MP3Action.h"
#include "actions/classic/SortBasedAction.h"
#include "options/ui/AutoIncrementCounterControls.h"
#include "tags/StringToTokenArrayTransformer.h"
#include "tags/ui/QVMixedTokenField.h"
#include "toolkit/Buttons.h"
#include "toolkit/ConstraintLayout.h"
#include "toolkit/PopUpButton.h"
#include "toolkit/TextField.h"
#include "toolkit/Walls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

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
        {"position", "Position:", FieldKind::number, -9999, 9999},
        {"numberOfCharacters", "Number of characters:", FieldKind::number, 0, 9999},
        {"levels", "Folder levels:", FieldKind::number, 0, 99},
        {"pathSeparator", "Between folders:", FieldKind::text},
        {"prefix", "Text before:", FieldKind::text},
        {"suffix", "Text after:", FieldKind::text},
        {"separator", "Separator:", FieldKind::text},
        {"fillerCharacter", "Filler character:", FieldKind::text},
        {"startValue", "Start at:", FieldKind::number, -999999, 999999},
        {"stepValue", "Step by:", FieldKind::number, -9999, 9999},
        {"padding", "Digits:", FieldKind::number, 0, 20},
        {"operand", "Operand:", FieldKind::number, -999999, 999999},
        {"listFilePath", "List file:", FieldKind::file},
        {"autoIncrementCounterName", "Counter name:", FieldKind::text},
        {"status", "Status:", FieldKind::status},
        {"ignoreCase", "Ignore case", FieldKind::flag},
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

// The items of a pop-up parameter and the label that goes with them. "mode" is the occurrence of the
// existing text, the direction a position counts in, or, beside "mode2", the date a date action uses.
std::pair<const char*, QStringList> choicesFor(const QString& key, const QVariantMap& defaults)
{
    if (key.startsWith(u"sortingMode"_s)) {
        QStringList modes;
        for (int mode = 0; mode < SortBasedAction::kSortingModeCount; ++mode)
            modes.append(SortBasedAction::popUpTitleForSortingMode(mode));
        return {key == u"sortingMode"_s ? "Sort by:" : "Then by:", modes};
    }
    if (key == u"mode"_s && defaults.contains(u"mode2"_s))
        return {
            "Date:",
            {QWidget::tr("Creation date"), QWidget::tr("Modification date"), QWidget::tr("Shooting date")}};
    if (defaults.contains(u"searchTerm"_s))
        return {"Occurrence:", BaseAction::occurenceMenuItems()};
    if (defaults.contains(u"position"_s))
        return {"Count from:", {QWidget::tr("The start"), QWidget::tr("The end")}};
    return {"Occurrence:", BaseAction::occurenceMenuItems()};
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

// A flag keeps the stored form it has: a Boolean stays Boolean, a number stays 0 or 1.
QVariant flagValue(const QVariant& stored, bool on)
{
    if (stored.typeId() == QMetaType::Bool)
        return on;
    return qint64(on ? 1 : 0);
}

class ClassicPanelWidget : public QWidget, private QVMixedTokenFieldDelegateProtocol {
public:
    explicit ClassicPanelWidget(Action& action)
        : m_action(action)
        , m_insertsTags(action.usesTagLibrary() || action.usesMP3TagLibrary())
    {
        setObjectName(u"parameterView:"_s + action.actionName());
        auto* grid = new QGridLayout(this);
        grid->setContentsMargins(12, 10, 12, 10);
        grid->setHorizontalSpacing(8);
        grid->setVerticalSpacing(6);
        grid->setColumnStretch(1, 1);
        auto* flags = new QVBoxLayout;
        flags->setSpacing(4);

        const QVariantMap defaults = action.defaultParameters();
        // The removing variants of the replacing actions keep their replacement fixed to empty.
        if (action.actionName().startsWith(u"Remove"_s))
            m_emptyByDesign.append(u"with"_s);
        // Numbering steps show their start value in the counter strip, whose pop-over sets the mode
        // and the counter.
        const bool numbersFromCounters = defaults.contains(kUseCounterKey) &&
                                         defaults.contains(kCounterNameKey) &&
                                         defaults.value(kStartValueKey).typeId() != QMetaType::QString;
        if (numbersFromCounters) {
            m_shownKeys.append(kUseCounterKey);
            m_shownKeys.append(kCounterNameKey);
        }
        int row = 0;
        for (const FieldSpec& spec : fieldSpecs()) {
            const QString key = QString::fromLatin1(spec.key);
            if (!defaults.contains(key))
                continue;
            if (numbersFromCounters && (key == kUseCounterKey || key == kCounterNameKey))
                continue;
            if (numbersFromCounters && key == kStartValueKey) {
                addCounterRow(grid, row++, tr(spec.label));
                continue;
            }
            QString label = tr(spec.label);
            QStringList choices;
            if (spec.kind == FieldKind::choice) {
                const auto [choiceLabel, items] = choicesFor(key, defaults);
                label = tr(choiceLabel);
                choices = items;
            }
            if (m_emptyByDesign.contains(key))
                continue;
            if (spec.kind == FieldKind::flag) {
                flags->addWidget(flagBox(key, label));
                continue;
            }
            addRow(grid, row++, label, makeControl(spec, key, defaults.value(key), choices));
        }
        // Numbered parameters ("replaceCharacters0", "with0", "ignoreCase0") share one line per number.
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
        if (sharedLines) {
            for (auto line = lines.cbegin(); line != lines.cend(); ++line) {
                auto* box = new QHBoxLayout;
                box->setSpacing(6);
                for (const QString& key : orderedLine(line.value())) {
                    const QString stem = numbered.match(key).captured(1);
                    if (isFlagKey(stem, defaults.value(key))) {
                        box->addWidget(flagBox(key, labelForKey(stem).chopped(1)));
                        continue;
                    }
                    auto* title = new QLabel(
                        box->isEmpty() ? labelForKey(stem) : labelForKey(stem).chopped(1).toLower(), this);
                    QLineEdit* field = lineField(key);
                    field->setMaximumWidth(90);
                    title->setBuddy(field);
                    box->addWidget(title);
                    box->addWidget(field);
                }
                box->addStretch(1);
                grid->addLayout(box, row++, 0, 1, 2);
            }
        }

        // Parameters without an entry above still get a control of the kind their value has.
        for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
            const QString& key = it.key();
            if (isHiddenKey(key) || m_shownKeys.contains(key) || m_emptyByDesign.contains(key))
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
                flags->addWidget(flagBox(key, labelForKey(key).chopped(1)));
                continue;
            }
            addRow(grid, row++, labelForKey(key), makeControl(spec, key, it.value(), {}));
        }
        if (flags->count() > 0) {
            grid->addLayout(flags, row++, 1);
        } else {
            delete flags;
        }
        if (m_insertsTags)
            grid->addLayout(tagStepButtons(), row++, 0, 1, 2);
        if (row == 0) {
            auto* none = new QLabel(tr("This action has no settings."), this);
            none->setEnabled(false);
            grid->addWidget(none, row++, 0, 1, 2);
        }
        grid->setRowStretch(row, 1);

        for (auto it = m_refreshers.cbegin(); it != m_refreshers.cend(); ++it) {
            const QString key = it->first;
            m_tokens.push_back(action.addObserver(
                key, [this, key](const QString&, const QVariant&, const QVariant& newValue) {
                    refreshKey(key, newValue);
                }));
        }
        refresh();
    }

    ~ClassicPanelWidget() override
    {
        for (int token : m_tokens)
            m_action.removeObserver(token);
    }

    // Shows the action's current parameters (they may have been replaced without announcement, by a
    // load or an undo).
    void refresh()
    {
        const QVariantMap parameters = m_action.parameterList();
        for (const auto& [key, apply] : m_refreshers)
            apply(parameters.value(key));
        if (m_counterStrip)
            m_counterStrip->refresh();
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        refresh();
        QWidget::showEvent(event);
    }

private:
    using Refresher = std::function<void(const QVariant&)>;

    void addRow(QGridLayout* grid, int row, const QString& label, QWidget* control)
    {
        auto* title = new QLabel(label, this);
        title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        title->setBuddy(control);
        grid->addWidget(title, row, 0);
        grid->addWidget(control, row, 1);
    }

    void addCounterRow(QGridLayout* grid, int row, const QString& label)
    {
        m_shownKeys.append(kStartValueKey);
        auto* title = new QLabel(label, this);
        title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(title, row, 0);
        m_counterStrip = std::make_unique<AutoIncrementCounterMainUI>();
        m_counterStrip->installNextTo(
            title, {&m_action,
                    [this](const QString& key, const QVariant& value) { writeParameter(m_action, key, value); },
                    showHelpAnchor});
        grid->addWidget(m_counterStrip->mainWall.data(), row, 1, Qt::AlignLeft | Qt::AlignVCenter);
    }

    // The help of the tag steps and, for the music steps, the ready-made pattern sets.
    QHBoxLayout* tagStepButtons()
    {
        auto* line = new QHBoxLayout;
        auto* music = dynamic_cast<MP3Action*>(&m_action);
        // The help first: the pattern sets' pop-up is as wide as its longest set.
        const QString anchor = music ? u"MusicTags"_s : u"TagBasedRenaming"_s;
        auto* help = new PushButtonBrick(std::nullopt, [anchor] { showHelpAnchor(anchor); });
        help->setParent(this);
        help->setBezelStyle(BezelStyle::helpButton);
        help->setObjectName(u"helpButton"_s);
        help->setToolTip(tr("Help"));
        // Placed by the view's Qt layout, not by constraints.
        setTranslatesAutoresizingMaskIntoConstraints(help, true);
        line->addWidget(help);
        if (music) {
            auto* sets = new PullDownButtonBrick(tr("Ready-made Patterns"), this);
            sets->setObjectName(u"selectPattern"_s);
            setTranslatesAutoresizingMaskIntoConstraints(sets, true);
            sets->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
            const QStringList titles{tr("No patterns"), u"<Artist> - <Song>"_s, u"<Artist> - <Album> - <Song>"_s,
                                     u"<Artist> - <Album> - <Song> (<TrackNum>)"_s,
                                     u"<Artist> - <Album> - <Song> (<TrackNum>/<NumTracks>)"_s};
            for (int item = 0; item < titles.size(); ++item) {
                QAction* choice = sets->menu()->addAction(titles[item]);
                // The fields follow through the announced parameter changes.
                connect(choice, &QAction::triggered, this, [music, item] { music->selectPattern(item); });
            }
            line->addWidget(sets);
        }
        line->addStretch(1);
        return line;
    }

    QCheckBox* flagBox(const QString& key, const QString& label)
    {
        auto* box = new QCheckBox(label, this);
        box->setObjectName(key);
        connect(box, &QCheckBox::toggled, this, [this, key](bool on) {
            writeParameter(m_action, key, flagValue(m_action.parameterList().value(key), on));
        });
        addRefresher(key, [box](const QVariant& value) {
            const QSignalBlocker block(box);
            box->setChecked(value.toLongLong() != 0 || value.toBool());
        });
        return box;
    }

    void addRefresher(const QString& key, Refresher refresher)
    {
        m_shownKeys.append(key);
        m_refreshers.emplace_back(key, std::move(refresher));
    }

    void refreshKey(const QString& key, const QVariant& value)
    {
        for (const auto& [refresherKey, apply] : m_refreshers) {
            if (refresherKey == key)
                apply(value);
        }
    }

    QWidget* makeControl(const FieldSpec& spec, const QString& key, const QVariant& defaultValue,
                         const QStringList& choices)
    {
        switch (spec.kind) {
        case FieldKind::text:
            return textField(key);
        case FieldKind::number:
            if (defaultValue.typeId() == QMetaType::QString)
                return textField(key);
            return numberField(key, spec.minimum, spec.maximum);
        case FieldKind::choice:
            return choiceField(key, choices);
        case FieldKind::file:
            return fileField(key);
        case FieldKind::status:
        case FieldKind::flag:
            break;
        }
        auto* status = new QLabel(this);
        status->setObjectName(key);
        // The status names the list file and its lines.
        status->setTextFormat(Qt::PlainText);
        status->setTextInteractionFlags(Qt::TextSelectableByMouse);
        addRefresher(key, [status](const QVariant& value) { status->setText(value.toString()); });
        return status;
    }

    // The patterns of the tag-inserting steps mix text with tag tokens.
    [[nodiscard]] bool isTagPattern(const QString& key) const
    {
        static const QRegularExpression patternKey(u"^pattern\\d*$"_s);
        return m_insertsTags && patternKey.match(key).hasMatch();
    }

    QVMixedTokenField* tokenField(const QString& key)
    {
        auto* field = new QVMixedTokenField(this);
        field->setObjectName(key);
        field->setTagBasedAction(this);
        addRefresher(key, [field](const QVariant& value) {
            const QString pattern = value.toString();
            if (StringToTokenArrayTransformer::reverseTransformedValue(field->content()) != pattern)
                field->setContent(StringToTokenArrayTransformer::transformedValue(pattern).value_or(QStringList()));
        });
        return field;
    }

    void tokenFieldContentWasUpdated(QVMixedTokenField& field) override
    {
        writeParameter(m_action, field.objectName(),
                       StringToTokenArrayTransformer::reverseTransformedValue(field.content()));
    }

    QWidget* textField(const QString& key)
    {
        if (isTagPattern(key))
            return tokenField(key);
        return lineField(key);
    }

    QLineEdit* lineField(const QString& key)
    {
        auto* field = new QLineEdit(this);
        field->setObjectName(key);
        field->installEventFilter(SingleLineFieldEditor::shared());
        connect(field, &QLineEdit::textEdited, this,
                [this, key](const QString& text) { writeParameter(m_action, key, text); });
        addRefresher(key, [field](const QVariant& value) {
            const QString text = value.toString();
            if (field->text() != text) {
                const QSignalBlocker block(field);
                field->setText(text);
            }
        });
        return field;
    }

    QSpinBox* numberField(const QString& key, int minimum, int maximum)
    {
        auto* field = new QSpinBox(this);
        field->setObjectName(key);
        field->setRange(minimum, maximum);
        field->setMaximumWidth(120);
        field->setKeyboardTracking(true);
        connect(field, &QSpinBox::valueChanged, this,
                [this, key](int value) { writeParameter(m_action, key, qint64(value)); });
        addRefresher(key, [field](const QVariant& value) {
            const QSignalBlocker block(field);
            field->setValue(int(value.toLongLong()));
        });
        return field;
    }

    QComboBox* choiceField(const QString& key, const QStringList& choices)
    {
        auto* field = new QComboBox(this);
        field->setObjectName(key);
        field->addItems(choices);
        // Long titles (the sort orders) must not widen the panel past the host.
        field->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        field->setMinimumContentsLength(16);
        field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(field, &QComboBox::activated, this,
                [this, key](int index) { writeParameter(m_action, key, qint64(index)); });
        addRefresher(key, [field](const QVariant& value) {
            const QSignalBlocker block(field);
            field->setCurrentIndex(int(value.toLongLong()));
        });
        return field;
    }

    QWidget* fileField(const QString& key)
    {
        auto* box = new QWidget(this);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        QLineEdit* path = lineField(key);
        path->setParent(box);
        path->setPlaceholderText(tr("No file chosen"));
        auto* browse = new QPushButton(tr("Choose…"), box);
        browse->setObjectName(key + u":browse"_s);
        row->addWidget(path, 1);
        row->addWidget(browse);
        connect(browse, &QPushButton::clicked, this, [this, key, path] {
            const QString chosen =
                QFileDialog::getOpenFileName(this, tr("Choose a List of Names"), path->text());
            if (chosen.isEmpty())
                return;
            path->setText(chosen);
            writeParameter(m_action, key, chosen);
        });
        return box;
    }

    Action& m_action;
    const bool m_insertsTags;
    std::unique_ptr<AutoIncrementCounterMainUI> m_counterStrip;
    std::vector<std::pair<QString, Refresher>> m_refreshers;
    std::vector<int> m_tokens;
    QStringList m_shownKeys;
    QStringList m_emptyByDesign;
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
        registerActionPanel(canonical, [](Action& action) -> QWidget* { return new ClassicPanelWidget(action); });
        // The older steps have their view from the moment they are made; it comes from the same registry.
        registry.registerParameterViewFactory(canonical, [](Action& action) {
            return std::unique_ptr<ActionParameterView>(std::make_unique<ParameterPanel>(makeActionPanel(action)));
        });
    }
}

} // namespace corvantis
