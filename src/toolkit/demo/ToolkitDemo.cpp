// A sample parameter panel built with the toolkit: directives, a fragment stack whose second row
// follows a check box, and a layout recipe. `--dark` uses the dark palette, `--screenshot FILE`
// writes the window to a PNG and quits.
#include "toolkit/BuildDirectives.h"
#include "toolkit/LayoutRecipes.h"
#include "toolkit/commons/StraightVariable.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QStyleFactory>
#include <QTimer>

using namespace corvantis;
namespace bd = BuildDirectivesNamespace;
using namespace LayoutRecipeNamespace;

namespace {

template <typename V> TypedDirective<V, NullBinding> leaf(const char* name, std::function<V*()> make)
{
    return TypedDirective<V, NullBinding>(makeNode(
        name, false, [make] { return std::pair<QWidget*, std::shared_ptr<Binding>>(make(), nullptr); }, {}));
}

auto label(const QString& text, Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter)
{
    return leaf<QLabel>("Label", [text, alignment] {
        auto* l = new QLabel(text);
        l->setAlignment(alignment);
        return l;
    });
}

auto field(const QString& text, const QString& placeholder = {})
{
    return leaf<QLineEdit>("Field", [text, placeholder] {
        auto* f = new QLineEdit(text);
        f->setPlaceholderText(placeholder);
        return f;
    });
}

QPalette darkPalette()
{
    QPalette p;
    // Fields are lighter than the window, so their edges stay visible.
    const QColor window(0x2b, 0x2b, 0x2d);
    const QColor base(0x3c, 0x3c, 0x3f);
    const QColor text(0xe6, 0xe6, 0xe6);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x36));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3c));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x8e, 0x8e, 0x93));
    p.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Light, QColor(0x48, 0x48, 0x4a));
    p.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x42));
    p.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x32));
    p.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x1a));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x7a, 0x7a, 0x7e));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x7a, 0x7a, 0x7e));
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("corvantis-toolkit-demo"));
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption dark(QStringLiteral("dark"), QStringLiteral("Use the dark appearance."));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Write the window to FILE and quit."),
                                        QStringLiteral("FILE"));
    parser.addOptions({dark, screenshot});
    parser.process(app);

    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    if (parser.isSet(dark))
        QApplication::setPalette(darkPalette());

    auto limited = makeVariable(false);
    ::corvantis::Wall* panel = nullptr;
    const auto block = [&] {
        return directives(
            bd::Wall([&] {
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
                            stack->setOrientation(Qt::Vertical);
                        })
                        .tag(LayoutTag::container()));
            }).onBuild([&](::corvantis::Wall* wall) { panel = wall; }));
    };
    std::unique_ptr<Assembly> assembly = buildAssembly(evaluateBuilderClosure(block));

    applyLayoutDirectives(labelledTextFieldAtTopRecipe(Tag::label(), Tag::input(), 20), panel);
    applyLayoutDirectives(labelledFieldBelowRecipe(Tag::label1(), Tag::input1(), Tag::input()), panel);
    const Tag stack(LayoutTag::container());
    applyLayoutDirectives(
        layoutDirectives(Tag::divider().below(Tag::input1(), 16).pinLeft(20).pinRight(-20),
                         stack.below(Tag::divider(), 0).fillContainer(AxisEnum::x).pinBottom(-12),
                         Tag::label().pinLeft(20)),
        panel);
    // Rows of the stack carry their own small layouts.
    QWidget* first = (*assembly)[LayoutTag::a1()];
    applyLayoutDirectives(layoutDirectives(Tag::checkbox().pinTop(0).pinBottom(0).pinLeft(120)), first);
    QWidget* second = (*assembly)[LayoutTag::a2()];
    applyLayoutDirectives(layoutDirectives(Tag::input2().pinTop(2).pinBottom(-2).pinLeft(120),
                                           Tag::input2().width(80),
                                           Tag::label2().alignBaseline(Tag::input2()).before(Tag::input2())),
                          second);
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
        QTimer::singleShot(200, [panel, file] {
            const bool saved = panel->grab().save(file, "PNG");
            QApplication::exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}
