// Shows the presets tab of the side bar and the presets pop-up with sample presets, for looking at
// them (scripts/screenshots). `--dark` uses the dark palette, `--popup` shows the pop-up instead of
// the side bar, `--screenshot FILE` writes the window and quits.
#include "platform/Prompter.h"
#include "platform/UserDefaults.h"
#include "presets/PresetsHost.h"
#include "presets/PresetsManager.h"
#include "presets/ui/PresetsPopUpMenu.h"
#include "presets/ui/PresetsSideBar.h"
#include "toolkit/ProgramStyle.h"
#include "toolkit/SystemAppearance.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QTimer>

using namespace corvantis;

namespace {

// A host with one parameter, "sample", whose other calls do nothing, so the store and its views
// can run without the program's main window; reading a droplet always fails as unsupported.
class SampleHost : public PresetsHost {
public:
    QVariantMap getFlatParameterList() const override { return {{QStringLiteral("sample"), true}}; }
    void setFlatParameterList(const QVariantMap&) override {}
    QString whyStepsCannotRun(const QVariantMap&) const override { return {}; }
    void switchToActionPanelButDontForceSidebarToOpen() override {}
    void showPresetPanel() override {}
    QList<int> presetsSelectionIndexes() const override { return {}; }
    void reloadPresetsTable() override {}
    bool writeDropletWithDictionary(const QVariantMap&, const QString&) override { return false; }
    Result<QVariantMap> readDroplet(const QString& path) const override
    {
        return fail(ErrorCode::Unsupported, QStringLiteral("No droplets here"), path);
    }
};

// Every alert answers 1 and every open panel returns no paths, so nothing the store asks ever
// waits for a person.
class CancellingPrompter : public Prompter {
public:
    int runAlert(const AlertRequest&) override { return 1; }
    std::optional<QStringList> runOpenPanel(const OpenPanelRequest&) override { return std::nullopt; }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption dark(QStringLiteral("dark"), QStringLiteral("Use the dark appearance."));
    const QCommandLineOption popup(QStringLiteral("popup"), QStringLiteral("Show the presets pop-up."));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Write the window to FILE and quit."),
                                        QStringLiteral("FILE"));
    const QCommandLineOption longList(QStringLiteral("long"),
                                      QStringLiteral("Sixty presets, more than the screen holds."));
    parser.addOptions({dark, popup, longList, screenshot});
    parser.process(app);

    // The program's own style, so that the pictures show what the program shows.
    QApplication::setStyle(makeProgramStyle());
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    if (parser.isSet(dark))
        QApplication::setPalette(darkPalette());

    // The temporary directory holds both the defaults file and the presets folder and is removed
    // when main returns, so each run starts empty and leaves nothing behind.
    QTemporaryDir scratch;
    UserDefaults::installStandard(new UserDefaults(scratch.filePath(QStringLiteral("defaults.plist"))));
    SampleHost host;
    CancellingPrompter prompter;
    PresetsManager store(host, prompter, scratch.filePath(QStringLiteral("Presets")));
    // Made before the files below are written into it.
    store.createFolderIfNeeded();
    // Five presets whose names mix punctuation; writePresetFile's result is dropped, so a failed
    // write only leaves a row out.
    for (const char* name : {"Holiday photos by date", "Invoices 2024", "Music: Artist - Title",
                             "Screenshots, numbered", "Lower-case extensions"}) {
        (void)PresetsManager::writePresetFile(store.pathForPresetNamed(QString::fromUtf8(name)),
                                              {{QStringLiteral("sample"), true}});
    }
    // The isSet check sits in the loop condition, so without --long the loop never runs; with it,
    // presets "Preset 1" to "Preset 60" are added.
    for (int i = 1; parser.isSet(longList) && i <= 60; ++i) {
        (void)PresetsManager::writePresetFile(store.pathForPresetNamed(QStringLiteral("Preset %1").arg(i)),
                                              {{QStringLiteral("sample"), true}});
    }
    // Loaded only after every file is written, so the views see the whole list.
    store.loadPresets();

    if (parser.isSet(popup)) {
        PresetsPopUpMenuController controller(store);
        // The scope the pop-up starts from is fixed here: files and subfolders on, folders off.
        controller.readScope = [] { return PresetsPopUpMenuController::Scope{true, false, true}; };
        controller.prepareDisplay();
        // Two ticks move the countdown on before the picture is taken.
        controller.countdownTick();
        controller.countdownTick();
        auto* window = controller.window();
        if (parser.isSet(screenshot)) {
            // The pop-up is grabbed without being shown; the exit status is 0 when the file was
            // written and 1 otherwise.
            return window->grab().save(parser.value(screenshot)) ? 0 : 1;
        }
        window->exec();
        return 0;
    }

    PresetsTableViewController table(store);
    PresetsSideBarViewController sideBar(table);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Presets"));
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    auto* container = new QWidget();
    // Fixed at 240 by 320, so every picture of the side bar has the same frame.
    container->setFixedSize(240, 320);
    row->addWidget(container);
    sideBar.installIn(container);
    table.installIn(container);
    table.reload();
    // Selects the second row, so the picture shows a selected row.
    table.setSelectionIndexes({1});
    if (parser.isSet(screenshot)) {
        // Laid out, shown and given one pass of events before the grab, so the side bar is sized
        // and painted.
        window.adjustSize();
        window.show();
        QApplication::processEvents();
        return window.grab().save(parser.value(screenshot)) ? 0 : 1;
    }
    window.show();
    return QApplication::exec();
}
