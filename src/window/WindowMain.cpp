#include "actions/classic/ListFileReader.h"
#include "app/AppDelegate.h"
#include "droplets/DropletFile.h"
#include "window/HeapSettings.h"
#include "window/MainController.h"
#include "window/MainWindow.h"
#include "window/SettingsAlerts.h"
#include "commands/ProgramStart.h"
#include "app/SingleInstance.h"
#include "window/WidgetPrompter.h"
#include "core/DebugLog.h"
#include "engine/GlobalSettings.h"
#include "platform/AppInfo.h"
#include "platform/UserDefaults.h"
#include "presets/OutsideListFiles.h"
#include "toolkit/DesktopColorSchemeReader.h"
#include "toolkit/ProgramStyle.h"
#include "toolkit/SystemAppearance.h"

#include <QApplication>
#include <QFileInfo>
#include <QMenuBar>
#include <QStringList>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

int runWindow(int& argc, char** argv, const QStringList& paths, const std::optional<QVariantMap>& droplet)
{
    corvantis::applyWindowHeapSettings();
    QApplication app(argc, argv);
    QApplication::setApplicationName(corvantis::applicationName());
    QApplication::setApplicationVersion(corvantis::applicationVersion());
    corvantis::UserDefaults::standard().registerDefault(QStringLiteral("loggerIsOn"), true);
    // Another process may hold the settings lock for long (stopped in a terminal, a stalled home
    // folder): the interface never waits for it.
    corvantis::UserDefaults::standard().saveOffOwnThread();
    corvantis::DebugManager debugManager;

    // A running program takes the files; this start then ends. A droplet runs in a window of its own.
    corvantis::SingleInstance instance(corvantis::SingleInstance::defaultSocketPath());
    if (!droplet && instance.claimOrHandOver(paths) == corvantis::SingleInstance::Claim::HandedOver)
        return 0;

    QApplication::setStyle(corvantis::makeProgramStyle());
    corvantis::MacOSVersion::singleton().applyStoredAppearance();
    corvantis::DesktopColorSchemeReader::followSessionBus(&app);
    corvantis::WidgetPrompter prompter;
    if (droplet) {
        namespace droplets = corvantis::app;
        QVariantMap handOver = *droplet;
        const QString key = droplets::DropletFile::kCompositeActionKey;
        const bool renames = !handOver.value(droplets::DropletFile::kFileListKey).toStringList().isEmpty();
        const bool locked =
            corvantis::GlobalSettings(handOver.value(droplets::DropletFile::kGlobalSettingsKey).toMap())
                .shouldPreventDropletEditing();
        if (renames) {
            // The list files a droplet names are outside input: read only under the stricter rules, as
            // the command-line run reads them.
            corvantis::ListFileReader::setRules({true, {}});
        } else if (!locked) {
            // Edited, the list files it reads stay only when the user keeps them.
            handOver.insert(
                key, corvantis::OutsideListFiles::confirmed(
                         prompter, handOver.value(key).toMap(),
                         QFileInfo(handOver.value(droplets::DropletFile::kSettingsPlistPathKey).toString())
                             .fileName()));
        }
        corvantis::UserDefaults::standard().setObject(droplets::DropletFile::kHandOverDefaultsKey, handOver);
    }
    corvantis::MainController controller(
        prompter, corvantis::UserDefaults::standard(),
        {corvantis::StoreStack::defaultOptions(), corvantis::app::commandProgramPath(), {}});
    prompter.setParentWindow(&controller.window());
    // Commands and droplets save counters while the window is open: its previews number from them.
    corvantis::UserDefaults::standard().followOtherProcesses();
    // A save can fail on a full or read-only volume, or while another process keeps the settings
    // locked; the old settings file is kept, and the user hears of it (once for a run of failures).
    corvantis::tellFailedSettingsSaves(corvantis::UserDefaults::standard(), &controller, prompter);
    auto delegate = corvantis::SmartAppDelegate::create<corvantis::AppDelegate>();
    delegate->setMainMenu(controller.window().menuBar());
    delegate->attachTo(&app);
    QObject::connect(&instance, &corvantis::SingleInstance::filesReceived, &controller,
                     [&delegate, &controller](const QStringList& received) {
                         delegate->applicationOpenFiles(received);
                         controller.window().raise();
                         controller.window().activateWindow();
                     });
    // The files of the start arrive before launching finishes, so that they may open the presets pop-up.
    QTimer::singleShot(0, &controller, [&delegate, paths] {
        delegate->applicationWillFinishLaunching({QStringLiteral("applicationWillFinishLaunching")});
        if (!paths.isEmpty())
            delegate->applicationOpenFiles(paths);
        delegate->applicationDidFinishLaunching({QStringLiteral("applicationDidFinishLaunching")});
    });
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    return corvantis::app::runProgram(argc, argv, runWindow);
}
