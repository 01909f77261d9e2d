// A sample parameter panel built with the toolkit: directives, a fragment stack whose second row
// follows a check box, and a layout recipe. `--dark` uses the dark palette, `--screenshot FILE`
// writes the window to a PNG and quits.
#include "toolkit/BricksFactory.h"
#include "toolkit/BuildDirectives.h"
#include "toolkit/Buttons.h"
#include "toolkit/CommonUIElements.h"
#include "toolkit/DataList.h"
#include "toolkit/Label.h"
#include "toolkit/PopUpButton.h"
#include "toolkit/ProgramStyle.h"
#include "toolkit/SegmentedControl.h"
#include "toolkit/SystemAppearance.h"
#include "toolkit/TextField.h"
#include "toolkit/ValueBricks.h"
#include "toolkit/LayoutRecipes.h"
#include "toolkit/commons/StraightVariable.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QTimer>

using namespace corvantis;
namespace bd = BuildDirectivesNamespace;
using namespace LayoutRecipeNamespace;

namespace {

// Wraps a widget factory in a typed directive with no binding. The node's builder calls make and
// pairs the new widget with a null binding, and the empty braces give the node no children.
// Nothing is made until the directive tree is built.
template <typename V> TypedDirective<V, NullBinding> leaf(const char* name, std::function<V*()> make)
{
    return TypedDirective<V, NullBinding>(makeNode(
        name, false, [make] { return std::pair<QWidget*, std::shared_ptr<Binding>>(make(), nullptr); }, {}));
}

// A caption leaf. Text and alignment are captured by value because the closure runs later, when
// the assembly is built. The default right, vertically centred alignment sets a caption against
// the field that follows it.
auto label(const QString& text, Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter)
{
    return leaf<QLabel>("Label", [text, alignment] {
        auto* l = new QLabel(text);
        l->setAlignment(alignment);
        return l;
    });
}

// A line-edit leaf with starting text; an empty placeholder leaves the field without hint text.
auto field(const QString& text, const QString& placeholder = {})
{
    return leaf<QLineEdit>("Field", [text, placeholder] {
        auto* f = new QLineEdit(text);
        f->setPlaceholderText(placeholder);
        return f;
    });
}

enum class Mode { simple = 0, custom = 1, night = 2 };

} // namespace

namespace corvantis {
// Lists all three Mode cases in declaration order for code that works through RawRepresentation.
template <> struct RawRepresentation<Mode> {
    static constexpr std::array cases{Mode::simple, Mode::custom, Mode::night};
};
} // namespace corvantis

namespace {

// Fills the pop-up binding: each label is paired with the mode it selects, and the separator sets
// Night apart from the first two.
class ModeItems : public EnumPopupButtonConfigurator<Mode> {
public:
    void addItems(PopUpButtonBrickBinding<Mode>& binding) override
    {
        binding.addItem(QStringLiteral("Simple"), Mode::simple);
        binding.addItem(QStringLiteral("Custom"), Mode::custom);
        binding.addSeparator();
        binding.addItem(QStringLiteral("Night"), Mode::night);
    }
};

// Every brick of the toolkit, one row each, placed by a bricks factory.
struct Gallery {
    ::corvantis::Wall* wall = new ::corvantis::Wall();
    // Owns the bindings made in build so they live as long as the gallery; build activates them
    // only after all rows exist.
    std::vector<std::shared_ptr<Binding>> bindings;
    // Holds the data list's controller; main resets it before deleting the wall that shows its
    // view.
    std::unique_ptr<GenericDataListTableViewController<QString>> list;
    // Top of the next row in pixels, starting at a 16-pixel margin. row() advances it, and main
    // sizes the window from its final value.
    double y = 16;

    // The control at the row's top, its caption right-aligned before it on its centre line.
    template <typename V> V* row(const QString& caption, V* control, double width, double height = 0)
    {
        BricksFactory& f = *wall->factory();
        // The row's top is taken before y moves. Pitch example: a control with no height and a
        // size hint of 22 advances y by max(22, 28) + 8 = 36; the data list's fixed 96 advances it
        // by 104.
        const double top = y;
        f.place(control, [&](LayoutConstraintMaker& m) {
            // Controls start 170 from the left: captions run from 16 to 16 + 146 = 162, leaving an
            // 8-pixel gap. A zero width or height leaves that size to the control.
            m.superview().align(LayoutAttribute::Left, LayoutAttribute::Left, 170);
            m.superview().align(LayoutAttribute::Top, LayoutAttribute::Top, top);
            if (width > 0)
                m.widthEqual(width);
            if (height > 0)
                m.heightEqual(height);
        });
        // An empty caption places no label, but the control still takes a full row.
        if (!caption.isEmpty()) {
            QLabel* label = rightAligned(f.label(caption, [&](LayoutConstraintMaker& m) {
                m.superview().align(LayoutAttribute::Left, LayoutAttribute::Left, 16);
                m.widthEqual(146);
                m.relation(control).align(LayoutAttribute::CenterY, LayoutAttribute::CenterY, 0);
            }));
            (void)label;
        }
        // One pitch for every row, so that rows with taller neighbours (the date picker) keep their gap.
        y += (height > 0 ? height : std::max(control->sizeHint().height(), 28)) + 8;
        return control;
    }

    // A control after the previous one on the same row.
    template <typename V> V* after(V* control, QWidget* previous, double width = 0)
    {
        // Places the control 12 pixels right of previous, centred on the same line. y is left
        // alone because row() has already counted this row's pitch.
        wall->factory()->place(control, [&](LayoutConstraintMaker& m) {
            m.relation(previous).align(LayoutAttribute::Left, LayoutAttribute::Right, 12);
            m.relation(previous).align(LayoutAttribute::CenterY, LayoutAttribute::CenterY, 0);
            if (width > 0)
                m.widthEqual(width);
        });
        return control;
    }

    // Builds the rows top to bottom. The pop-up and the segmented control are both bound to the
    // one mode variable passed in.
    void build(const std::shared_ptr<StraightReadWriteVariable<Mode>>& mode)
    {
        auto* text = row(QStringLiteral("Text field:"), new SmartTextField(), 300);
        text->setText(QStringLiteral("Holiday_2024_{counter}"));
        row(QStringLiteral("Number:"), makeIntegerTextField(42, 0, 999), 80);

        auto* popUp = row(QStringLiteral("Pop-up button:"), new PopUpButtonBrick(), 160);
        // Ties the pop-up to the shared mode variable; its items come from ModeItems.
        auto popUpBinding = std::make_shared<PopUpButtonBrickBinding<Mode>>(popUp, AnyReadWriteVariable<Mode>(mode));
        ModeItems items;
        popUpBinding->configure(items);
        // Kept so the binding stays alive and is activated with the others at the end.
        bindings.push_back(popUpBinding);
        auto* pullDown = after(new PullDownButtonBrick(QStringLiteral("Month Names")), popUp, 140);
        pullDown->menu()->addAction(QStringLiteral("January"));

        auto* combo = row(QStringLiteral("Combo box:"), new ComboBoxBrick(), 160);
        combo->addItem(std::nullopt, QStringLiteral("yyyy-MM-dd"), true, false);
        combo->addItem(std::nullopt, QStringLiteral("dd.MM.yyyy"), true, true);
        combo->addSpecialItem(std::nullopt, QStringLiteral("Recent formats"));
        combo->setEditText(QStringLiteral("yyyy-MM-dd"));
        auto* fake = after(new FakeComboBoxButtonBrick(), combo, 140);
        fake->setText(QStringLiteral("Insert tag"));
        fake->addSectionHeader(QStringLiteral("Dates"));
        fake->addMenuItem(QStringLiteral("Year"));

        auto* segments = row(QStringLiteral("Segmented control:"), new SegmentedControlBrick(), 0);
        auto segmentBinding = segments->bind(AnyReadWriteVariable<Mode>(mode));
        segmentBinding->addSegment(QStringLiteral("Simple"), Mode::simple);
        segmentBinding->addSegment(QStringLiteral("Custom"), Mode::custom);
        segmentBinding->addSegment(QStringLiteral("Night"), Mode::night);
        bindings.push_back(segmentBinding);

        auto* check = row(QStringLiteral("Check boxes:"), new CheckBoxBrick(QStringLiteral("Keep extension"), {}), 0);
        check->setChecked(true);
        auto* mixed = after(new ButtonStateValueCheckBoxBrick(), check);
        mixed->setText(QStringLiteral("Mixed"));
        // Tristate lets the box hold the partial state set next and cycle through three states
        // when clicked.
        mixed->setTristate(true);
        mixed->setCheckState(Qt::PartiallyChecked);

        auto* first = row(QStringLiteral("Radio buttons:"), new RadioButtonBrick(), 0);
        first->setText(QStringLiteral("From start"));
        first->setChecked(true);
        auto* second = after(new RadioButtonBrick(), first);
        second->setText(QStringLiteral("From end"));

        auto* toggle = row(QStringLiteral("Switch and buttons:"), new SwitchBrick(), 0);
        toggle->setChecked(true);
        auto* push = after(new PushButtonBrick(QStringLiteral("Rename"), [] {}), toggle, 0);
        auto* borderless = after(new PushButtonBrick(QStringLiteral("Options"), [] {}), push, 0);
        borderless->setFlat(true);
        auto* help = after(new PushButtonBrick(std::nullopt, [] {}), borderless, 0);
        help->setBezelStyle(BezelStyle::helpButton);

        // The rounding function snaps to quarters: 0.6 gives round(2.4) / 4 = 0.5, and 0.75 stays
        // 0.75.
        auto* slider = row(QStringLiteral("Slider:"), new SliderBrick([](float v) { return std::round(v * 4) / 4; }), 160);
        slider->setFloatValue(0.75f);
        auto* date = after(new DatePickerBrick(), slider, 0);
        date->setDate(QDate(2024, 6, 21));
        auto* well = after(new ColorWellBrick(), date);
        well->setColor(QColor(0x2e, 0x8b, 0x57));

        auto* single = row(QStringLiteral("Single-line label:"),
                           new SingleLineLabel(QStringLiteral("/home/ada/Pictures/2024/Holiday by the sea/IMG_0001.jpeg")),
                           300);
        single->truncateMiddle();

        auto names = makeVariable(QList<QString>{QStringLiteral("Date taken"), QStringLiteral("File modified"),
                                                 QStringLiteral("File created"), QStringLiteral("Name")});
        auto adapter = std::make_shared<GenericListDataAdapter<QString>>(
            names, DataListDragAndDropConfig{QStringLiteral("application/x-corvantis-priority-order"), std::nullopt});
        // The cell factory captures the adapter's shared pointer, so the adapter lives as long as
        // the controller. Each row r becomes a label showing item r with small margins.
        list = std::make_unique<GenericDataListTableViewController<QString>>(adapter, [adapter](QTableView*, int r) {
            auto* cell = new QLabel(adapter->item(r));
            cell->setContentsMargins(6, 2, 6, 2);
            return cell;
        });
        // An explicit height of 96 sets this row's height in place of the view's size hint.
        row(QStringLiteral("Data list:"), list->view(), 300, 96);

        // Activation comes last, after every binding has its items or segments.
        for (const auto& binding : bindings)
            binding->activate();
    }
};

} // namespace

int main(int argc, char** argv)
{
    // QApplication must exist before the parser processes arguments and before any widget is made.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("corvantis-toolkit-demo"));
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption dark(QStringLiteral("dark"), QStringLiteral("Use the dark appearance."));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Write the window to FILE and quit."),
                                        QStringLiteral("FILE"));
    const QCommandLineOption bricks(QStringLiteral("bricks"), QStringLiteral("Show every brick instead of the sample panel."));
    parser.addOptions({dark, screenshot, bricks});
    // process handles --help itself and exits, and stops with an error message on unknown options.
    parser.process(app);

    // The program's own style, so that the bricks look here as they do in the window.
    QApplication::setStyle(makeProgramStyle());
    // A fixed family and pixel size keep text metrics the same from machine to machine, and with
    // them the row pitch that depends on size hints.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    // Light or dark is chosen from --dark before any brick is built.
    MacOSVersion::singleton().setAppearanceSetting(parser.isSet(dark) ? AppearanceSetting::dark
                                                                      : AppearanceSetting::light);

    if (parser.isSet(bricks)) {
        auto mode = makeVariable(Mode::custom);
        Gallery gallery;
        gallery.build(mode);
        // The wall is the top-level window; it was never given a parent, so main deletes it.
        QWidget* window = gallery.wall;
        window->setWindowTitle(QStringLiteral("Bricks"));
        window->setAutoFillBackground(true);
        // The height follows gallery.y, the bottom of the last row plus its gap, with 6 more
        // pixels.
        window->resize(560, static_cast<int>(gallery.y) + 6);
        window->show();
        if (parser.isSet(screenshot)) {
            const QString file = parser.value(screenshot);
            // The 300 ms delay lets the window show and lay out before it is grabbed. The exit
            // code is 0 when the PNG is saved and 1 when saving fails.
            QTimer::singleShot(300, [window, file] { QApplication::exit(window->grab().save(file, "PNG") ? 0 : 1); });
        }
        const int result = app.exec();
        // The controller goes first, while the view it was given still exists; deleting the window
        // destroys that view.
        gallery.list.reset();
        delete window;
        return result;
    }

    // Drives the stack's second row: that row shows only while this is true, and the check box
    // writes it.
    auto limited = makeVariable(false);
    ::corvantis::Wall* panel = nullptr;
    // Captures by reference so onBuild can store the built wall in panel.
    const auto block = [&] {
        return directives(
            bd::Wall([&] {
                // Each tag names its widget for the layout recipes below and for lookups through
                // the assembly.
                return directives(
                    label(QStringLiteral("Find:")).tag(LayoutTag::label()),
                    field(QStringLiteral("IMG_"), QStringLiteral("Text to find")).tag(LayoutTag::input()),
                    label(QStringLiteral("Replace with:")).tag(LayoutTag::label1()),
                    field(QStringLiteral("Holiday "), QStringLiteral("Replacement")).tag(LayoutTag::input1()),
                    bd::HorizontalDivider().tag(LayoutTag::divider()),
                    bd::FragmentStackView([&] {
                        return directives(
                            bd::FragmentWall([&] {
                                return directives(
                                    leaf<QCheckBox>("Checkbox",
                                                    [] {
                                                        return new QCheckBox(
                                                            QStringLiteral("Replace only some occurrences"));
                                                    })
                                        .tag(LayoutTag::checkbox())
                                        .configure([limited](QCheckBox* box) {
                                            // Every toggle writes the box's state into limited,
                                            // which the dynamic row watches.
                                            QObject::connect(box, &QCheckBox::toggled,
                                                             [limited](bool on) { limited->setValue(on); });
                                        }));
                            }).tag(LayoutTag::a1()),
                            bd::DynamicFragmentWall<bool>::visibleWhenEqualTo(limited, true, [] {
                                return directives(
                                    label(QStringLiteral("Occurrences:")).tag(LayoutTag::label2()),
                                    field(QStringLiteral("1"), QStringLiteral("Count"))
                                        .tag(LayoutTag::input2()));
                            }).tag(LayoutTag::a2()));
                    })
                        .edgeInsets(8, 0)
                        .configure([](::corvantis::FragmentStackView* stack) {
                            // Vertical, so the check box row sits above the row it reveals.
                            stack->setOrientation(Qt::Vertical);
                        })
                        .tag(LayoutTag::container()));
            }).onBuild([&](::corvantis::Wall* wall) { panel = wall; }));
    };
    // Evaluating the closure and building the assembly runs onBuild. panel is therefore set only
    // after this line, and every layout call below needs it.
    std::unique_ptr<Assembly> assembly = buildAssembly(evaluateBuilderClosure(block));

    applyLayoutDirectives(labelledTextFieldAtTopRecipe(Tag::label(), Tag::input(), 20), panel);
    // The Replace pair goes below the Find field.
    applyLayoutDirectives(labelledFieldBelowRecipe(Tag::label1(), Tag::input1(), Tag::input()), panel);
    const Tag stack(LayoutTag::container());
    // The divider sits 16 below the Replace field, inset 20 on each side. The stack follows
    // directly beneath it, spans the width and ends 12 above the bottom.
    applyLayoutDirectives(
        layoutDirectives(Tag::divider().below(Tag::input1(), 16).pinLeft(20).pinRight(-20),
                         stack.below(Tag::divider(), 0).fillContainer(AxisEnum::x).pinBottom(-12),
                         Tag::label().pinLeft(20)),
        panel);
    // Rows of the stack carry their own small layouts.
    QWidget* first = (*assembly)[LayoutTag::a1()];
    // Each stack row's layout is applied to that row's own widget, found by its tag. The check box
    // fills the row's height and starts 120 from the left.
    applyLayoutDirectives(layoutDirectives(Tag::checkbox().pinTop(0).pinBottom(0).pinLeft(120)), first);
    QWidget* second = (*assembly)[LayoutTag::a2()];
    // The count field is 80 wide with a 2-pixel margin above and below, aligned with the check box
    // at 120. Its label sits before it on the same baseline.
    applyLayoutDirectives(layoutDirectives(Tag::input2().pinTop(2).pinBottom(-2).pinLeft(120),
                                           Tag::input2().width(80),
                                           Tag::label2().alignBaseline(Tag::input2()).before(Tag::input2())),
                          second);
    // Called once, after every layout directive has been applied.
    assembly->finalize();

    panel->setMinimumWidth(560);
    panel->setWindowTitle(QStringLiteral("Replace"));
    panel->setAutoFillBackground(true);
    // The picture shows the row that the check box reveals.
    if (parser.isSet(screenshot))
        qobject_cast<QCheckBox*>((*assembly)[LayoutTag::checkbox()])->setChecked(true);
    panel->show();
    if (parser.isSet(screenshot)) {
        const QString file = parser.value(screenshot);
        // The 200 ms delay gives the revealed row time to show before the grab. The exit code is 0
        // when the PNG is saved and 1 otherwise.
        QTimer::singleShot(200, [panel, file] {
            const bool saved = panel->grab().save(file, "PNG");
            QApplication::exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}
