// Shows the command pop-up under a search button with the results of "add" and writes a PNG of it.
// Usage: corvantis-command-popup-demo --screenshot FILE [--dark]
#include "commandwindow/CommandWindowHost.h"
#include "commandwindow/MatchingItemList.h"
#include "commandwindow/ui/CommandWindowHelper.h"
#include "commandwindow/ui/MatchingLineFragment.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>

using namespace corvantis;

namespace {

// A host that drops every chosen action, so picking a row in the demo changes nothing.
class NoHost : public CommandWindowHost {
public:
    void setCurrentAction(const QString&) override {}
};

// Replaces the main window, base, button and text roles with dark colours and gives disabled text
// a dimmed tone, so the rows' palette-based colours take their dark forms.
void useDarkPalette(QApplication& app)
{
    QPalette palette = app.palette();
    const QColor text(0xe6, 0xe6, 0xe6);
    const QColor dimmed(0x7a, 0x7a, 0x7e);
    for (auto [role, color] : {std::pair{QPalette::Window, QColor(0x2b, 0x2b, 0x2d)},
                               std::pair{QPalette::Base, QColor(0x3c, 0x3c, 0x3f)},
                               std::pair{QPalette::Button, QColor(0x3a, 0x3a, 0x3c)},
                               std::pair{QPalette::WindowText, text}, std::pair{QPalette::Text, text},
                               std::pair{QPalette::ButtonText, text}})
        palette.setColor(role, color);
    palette.setColor(QPalette::Disabled, QPalette::Text, dimmed);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, dimmed);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, dimmed);
    app.setPalette(palette);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({u"screenshot"_qs, u"Writes the pop-up to FILE and quits."_qs, u"FILE"_qs});
    parser.addOption({u"dark"_qs, u"Uses the dark palette."_qs});
    // Without --search, the pop-up is filled with the results for "add".
    parser.addOption({u"search"_qs, u"The text typed into the pop-up."_qs, u"TEXT"_qs, u"add"_qs});
    parser.process(app);
    if (parser.isSet(u"dark"_qs))
        useDarkPalette(app);

    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* search = new QToolButton;
    search->setText(u"Search"_qs);
    row->addStretch();
    row->addWidget(search);
    window.resize(640, 480);
    window.show();

    NoHost host;
    // The helper fetches its host through this closure each time it needs one.
    CVTSCommandWindowHelper helper([&host] { return &host; });
    QObject::connect(search, &QToolButton::clicked, &window, [&] { helper.show(search); });

    // The delay lets the main window be shown first; the helper opens nothing for a button outside
    // a shown window.
    QTimer::singleShot(200, &window, [&] {
        helper.show(search);
        PopUpWindowContentViewController* controller = helper.commandWindow()->popUpContentViewController();
        controller->matchingItemList->appendToSearchString(parser.value(u"search"_qs));
        // Moves the selection to the second result, so the picture shows a highlight that is not
        // on the first row.
        if (!parser.value(u"search"_qs).isEmpty())
            controller->matchingItemList->selectNext();
        // List changes redraw only after a pause, so the rows are drawn at once here.
        controller->refreshDisplay();
        if (!parser.isSet(u"screenshot"_qs))
            return;
        // Gives the pop-up time to lay out and paint before grabbing; QPixmap::save picks the
        // image format from the file suffix.
        QTimer::singleShot(300, &window, [&] {
            helper.commandWindow()->grab().save(parser.value(u"screenshot"_qs));
            QApplication::quit();
        });
    });
    return app.exec();
}
