// Writes pictures of the main window and its dialogs, so that a person can look at them: the window
// empty, with 20 files, with several steps, with a wide step panel, at 1,280 x 720 with its side bar
// (date, Replace text and regular-expression steps), with the presets of its side bar and
// with the command window open, its category pop-up, the details pane's path pop-up, the Edit and Help
// menus, help without a browser, the error report being written, after a rename with problems, with a
// name the rename will refuse (also at 1,280 x 720) and a question of a run, and the
// preferences, problem and save-list windows, the notice after saving a simple file list, the alerts of
// refused migrations, and the window editing a droplet. Usage: corvantis_screenshots OUTPUT_FOLDER
// (CORVANTIS_APPEARANCE=dark for the dark palette).
#include "droplets/DropletFile.h"
#include "app/DropletManager.h"
#include "window/MainController.h"
#include "window/MainWindow.h"
#include "window/PreferencesController.h"
#include "window/ProcessingErrorDialog.h"
#include "window/SaveListWindowController.h"
#include "window/SettingsAlerts.h"
#include "window/WidgetPrompter.h"
#include "app/HelpManager.h"
#include "platform/ui/DesktopWorkspace.h"
#include "window/ui/InfoPane.h"
#include "window/ui/PathPopUpButton.h"
#include "window/ui/PreviewTableView.h"
#include "commandwindow/ui/CommandWindowHelper.h"
#include "core/SandboxHelper.h"
#include "engine/CVTSGlobalPreferencesPseudoAction.h"
#include "engine/RenameEngine.h"
#include "platform/Prompter.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "presets/PresetsManager.h"
#include "toolkit/ProgramStyle.h"
#include "toolkit/SystemAppearance.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QTest>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <string_view>

using namespace Qt::StringLiterals;

namespace {

void serve(int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool save(QWidget& widget, const QString& folder, const QString& name, bool settled = true);

// Answers every alert with its first button, except that problems are collected for the list at the
// end; answers panels from its list, and cancels them when it is empty. An alert given a picture name
// is shown as the window shows it, pictured, and answered with its first button.
class FirstButtonPrompter : public corvantis::Prompter {
public:
    // Shows the alert itself when set, for a picture of it.
    std::function<int(const corvantis::AlertRequest&)> show;

    int runAlert(const corvantis::AlertRequest& request) override
    {
        if (show)
            return show(request);
        if (!pictureName.isEmpty()) {
            const QString name = std::exchange(pictureName, QString());
            QTimer::singleShot(0, [this, name] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box) {
                    pictured = false;
                    return;
                }
                pictured = save(*box, folder, name) && pictured;
                box->defaultButton()->click();
            });
            corvantis::WidgetPrompter widgets;
            widgets.setParentWindow(parent);
            return widgets.runAlert(request);
        }
        return request.buttons.contains(u"Continue Without Asking"_s) ? 1 : 0;
    }
    std::optional<QStringList> runOpenPanel(const corvantis::OpenPanelRequest&) override
    {
        if (panelAnswers.isEmpty())
            return std::nullopt;
        return panelAnswers.takeFirst();
    }

    QString pictureName;
    QString folder;
    QWidget* parent = nullptr;
    bool pictured = true;
    QList<QStringList> panelAnswers;
};

void settle(corvantis::MainController& controller)
{
    const QDeadlineTimer deadline(10000);
    while ((controller.isPreviewPending() || controller.isAddingFiles()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    controller.engine().waitUntilIdle();
    serve(150);
}

// `settled` serves the event loop first; a picture taken in the middle of a command must not.
bool save(QWidget& widget, const QString& folder, const QString& name, bool settled)
{
    if (settled)
        serve(100);
    const QString path = folder + u'/' + name + u'-' +
                         (corvantis::MacOSVersion::singleton().isInDarkMode() ? u"dark"_s : u"light"_s) + u".png"_s;
    if (!widget.grab().save(path)) {
        std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

bool saveScreenArea(const QRect& area, const QString& folder, const QString& name)
{
    serve(100);
    const QString path = folder + u'/' + name + u'-' +
                         (corvantis::MacOSVersion::singleton().isInDarkMode() ? u"dark"_s : u"light"_s) + u".png"_s;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || !screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(path)) {
        std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: corvantis_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QString output = QFile::decodeName(argv[1]);
    QDir().mkpath(output);
    QApplication::setStyle(corvantis::makeProgramStyle());
    corvantis::MacOSVersion::singleton().setAppearanceSetting(
        qgetenv("CORVANTIS_APPEARANCE") == "dark" ? corvantis::AppearanceSetting::dark
                                                  : corvantis::AppearanceSetting::light);
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(13);
    QApplication::setFont(font);

    QTemporaryDir files;
    FirstButtonPrompter prompter;
    const QVariantMap steps{
        {u"currentActionIndex"_s, qint64(0)},
        {u"composite actions array"_s,
         QVariantList{QVariantMap{{u"action name"_s, u"Add to front"_s},
                                  {u"action parameter list"_s, QVariantMap{{u"string"_s, u"Holiday "_s}}}}}}};
    bool ok = true;
    {
        // A droplet opened without files: the window edits it.
        const QString droplet = files.filePath(u"Holiday Photos.desktop"_s);
        const QString host = QCoreApplication::applicationFilePath();
        namespace app = corvantis::app;
        corvantis::UserDefaults& defaults = corvantis::UserDefaults::standard();
        auto written = app::DropletFile::writeDroplet(app::DropletFile::createDropletPropertyList(steps, {}, host),
                                                      droplet, host);
        auto handOver = written ? app::DropletFile::handOver(droplet, {}) : written.error();
        ok = handOver.ok();
        if (ok) {
            defaults.setObject(app::DropletFile::kHandOverDefaultsKey, handOver.value());
            defaults.setObject(app::DropletManager::kDropletEditInformationShownKey, true);
            corvantis::MainController editor(prompter, defaults, {corvantis::StoreStack::defaultOptions(), {}, {}});
            editor.setTerminateHandler([] {});
            editor.applicationDidFinishLaunching({u"applicationDidFinishLaunching"_s});
            editor.window().show();
            settle(editor);
            ok = save(editor.window(), output, u"main-droplet-edit"_s);
            defaults.removeObject(app::DropletManager::kDropletEditInformationShownKey);
        }
    }
    corvantis::MainController controller(prompter, corvantis::UserDefaults::standard(),
                                         {corvantis::StoreStack::defaultOptions(), {}, {}});
    controller.applicationDidFinishLaunching({u"applicationDidFinishLaunching"_s});
    controller.compositeAction().setFlatParameterList(steps);
    corvantis::MainWindow& window = controller.window();
    window.show();
    settle(controller);
    ok = save(window, output, u"main-empty"_s) && ok;

    QStringList paths;
    for (int i = 1; i <= 20; ++i) {
        const QString path = files.filePath(u"IMG_%1.jpg"_s.arg(i, 4, 10, QChar(u'0')));
        // Photographs of a sunset in twenty colours, for the details pane's picture.
        QImage photo(800, 560, QImage::Format_RGB32);
        QPainter painter(&photo);
        QLinearGradient sky(0, 0, 0, photo.height());
        sky.setColorAt(0, QColor::fromHsv((i * 17) % 360, 120, 250));
        sky.setColorAt(1, QColor(50, 40, 100));
        painter.fillRect(photo.rect(), sky);
        painter.setBrush(QColor(255, 230, 120));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(400, 390), 90, 90);
        painter.end();
        ok = photo.save(path, "JPG") && ok;
        paths.append(path);
    }
    controller.applicationOpenFiles(paths);
    settle(controller);
    // One row selected: the details pane shows that file, and a click on its picture the larger one.
    window.previewTableView->selectRow(2);
    corvantis::FilePreviewView& picture = window.previewPaneView->picture();
    const QDeadlineTimer thumbnail(5000);
    while (!picture.hasThumbnail() && !thumbnail.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ok = save(window, output, u"main-20-files"_s) && ok;
    // The details pane's path pop-up, open: the file and every folder above it.
    corvantis::PathPopUpButton& pathPopUp = window.previewPaneView->pathPopUp();
    pathPopUp.menu()->popup(pathPopUp.mapToGlobal(QPoint(0, 0)));
    serve(300);
    ok = saveScreenArea(window.frameGeometry().united(pathPopUp.menu()->frameGeometry()), output,
                        u"main-path-pop-up"_s) &&
         ok;
    pathPopUp.menu()->hide();
    controller.showPreviewPopOver(&picture);
    if (QWidget* popOver = controller.previewPopOver()) {
        auto* large = popOver->findChild<corvantis::FilePreviewView*>();
        const QDeadlineTimer arrival(5000);
        while (large && !large->hasThumbnail() && !arrival.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ok = save(*popOver, output, u"preview-popover"_s) && ok;
    } else {
        ok = false;
    }
    controller.dismissPreviewPopOver();
    window.previewTableView->clearSelection();

    // Several steps, with a filter starting a group and a newer action's panel shown.
    const auto step = [](const QString& name, const QVariantMap& parameters) {
        return QVariantMap{{u"action name"_s, name}, {u"action parameter list"_s, parameters}};
    };
    const QVariantMap severalSteps{
        {u"currentActionIndex"_s, qint64(2)},
        {u"composite actions array"_s,
         QVariantList{step(u"Add to front"_s, {{u"string"_s, u"Holiday "_s}}), step(u"Filter"_s, {}),
                      step(u"Make uppercase"_s, {})}}};
    controller.compositeAction().setFlatParameterList(severalSteps);
    settle(controller);
    ok = save(window, output, u"main-steps"_s) && ok;
    // A panel wider than its column beside the side bar: it scrolls sideways.
    controller.compositeAction().setFlatParameterList(QVariantMap{
        {u"currentActionIndex"_s, qint64(1)},
        {u"composite actions array"_s, QVariantList{step(u"Add to front"_s, {{u"string"_s, u"Holiday "_s}}),
                                                    step(u"Reg Ex Substitution"_s, {})}}});
    settle(controller);
    ok = save(window, output, u"main-wide-step"_s) && ok;
    controller.compositeAction().setFlatParameterList(severalSteps);
    settle(controller);

    // On a small screen: the window at 1,280 x 720 with its side bar open, showing the panels with a
    // mode switch and a regular expression with two capture columns.
    {
        const QSize firstStart = window.size();
        const bool sideBarShown = controller.isSidebarShown();
        window.resize(1280, 720);
        if (!sideBarShown)
            window.showSidebarAction->trigger();
        const auto smallPicture = [&](const QVariantMap& selected, const QString& name) {
            controller.compositeAction().setFlatParameterList(QVariantMap{
                {u"currentActionIndex"_s, qint64(1)},
                {u"composite actions array"_s,
                 QVariantList{step(u"Add to front"_s, {{u"string"_s, u"Holiday "_s}}), selected}}});
            settle(controller);
            ok = save(window, output, name) && ok;
        };
        smallPicture(step(u"Rename to date"_s, {}), u"main-1280-date"_s);
        smallPicture(step(u"Replace text"_s, {}), u"main-1280-replace-text"_s);
        smallPicture(step(u"Reg Ex Substitution"_s, {{u"searchPattern"_s, uR"((.*)_(\d+)\.jpg)"_s},
                                                     {u"replacementTerm"_s, u"$2 $1.jpg"_s}}),
                     u"main-1280-regex"_s);
        if (!sideBarShown)
            window.showSidebarAction->trigger();
        window.resize(firstStart);
        controller.compositeAction().setFlatParameterList(severalSteps);
        settle(controller);
    }

    // A menu of the menu bar, open under its title as a click on the title opens it.
    const auto saveMenuBarMenu = [&](QAction* item, const QString& name) {
        auto* menu = qobject_cast<QMenu*>(item->parent());
        if (!menu) {
            ok = false;
            return;
        }
        const QRect title = window.menuBar()->actionGeometry(menu->menuAction());
        menu->popup(window.menuBar()->mapToGlobal(title.bottomLeft()));
        serve(300);
        ok = saveScreenArea(window.frameGeometry().united(menu->frameGeometry()), output, name) && ok;
        menu->hide();
    };
    // The Edit menu with its step commands and their keys; the Help menu with its topics, the maker's
    // pages and the error report.
    saveMenuBarMenu(window.clearStepsAction, u"main-edit-menu"_s);
    saveMenuBarMenu(window.createProfileAction, u"main-help-menu"_s);
    // Help without a browser: the alert that names the page.
    corvantis::HelpManager::setUrlOpener([](const QUrl&) { return false; });
    prompter.show = [&](const corvantis::AlertRequest& request) {
        corvantis::WidgetPrompter real;
        real.setParentWindow(&window);
        QTimer::singleShot(300, &window, [&] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                ok = save(*box, output, u"help-no-browser-alert"_s) && ok;
                box->close();
            }
        });
        return real.runAlert(request);
    };
    window.helpAction->trigger();
    prompter.show = nullptr;
    corvantis::HelpManager::setUrlOpener({});
    // The error report being put together: the progress view, taken before the report is written.
    corvantis::DesktopWorkspace::setBackend(
        {[](const QUrl&) { return true; },
         [](const QList<QUrl>&, std::function<void(bool)> done) { done(true); }});
    const QMetaObject::Connection progressShown =
        QObject::connect(window.mainTabView, &QStackedWidget::currentChanged, &window, [&](int index) {
            if (index == 1)
                ok = save(window, output, u"main-error-report"_s, false) && ok;
        });
    window.createProfileAction->trigger();
    QObject::disconnect(progressShown);
    corvantis::DesktopWorkspace::setBackend({});

    // The category pop-up of the selected step and the kind menu beside it (the actions of that
    // category), each open under its button.
    const auto saveMenu = [&](QMenu* menu, QPushButton* button, const QString& name) {
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
        serve(300);
        ok = saveScreenArea(window.frameGeometry().united(menu->frameGeometry()), output, name) && ok;
        menu->hide();
    };
    saveMenu(window.categoryMenu, window.categoryButton, u"main-category-menu"_s);
    saveMenu(window.actionTypeMenu, window.actionTypeButton, u"main-kind-menu"_s);

    // The alerts of the migrations when droplets and old presets are refused.
    prompter.folder = output;
    prompter.parent = &window;
    const QString broken = files.filePath(u"Broken.desktop"_s);
    if (QFile file(broken); file.open(QIODevice::WriteOnly))
        file.write("[Desktop Entry]\nName=Broken\n");
    const QString foreign = files.filePath(u"Other Program.app"_s);
    QDir().mkpath(foreign + u"/Contents/Resources"_s);
    (void)corvantis::plist::writeFile(
        foreign + u"/Contents/Resources/Settings.plist"_s,
        QVariantMap{
            {u"Droplet Settings"_s, QVariantMap{{u"default location"_s, u"/Applications/Other.app"_s}}},
            {u"Host Application Settings"_s, QVariantMap{{u"composite action"_s, steps}}}});
    prompter.panelAnswers = {{broken, foreign}, {broken}};
    prompter.pictureName = u"alert-migrate-droplets"_s;
    window.migrateDropletsAction->trigger();
    prompter.pictureName = u"alert-convert-droplet"_s;
    window.convertDropletToPresetAction->trigger();
    const QString oldPresets =
        QFileInfo(corvantis::SandboxHelper::getApplicationSupportFolderPath()).absolutePath() +
        u"/Corvantis 10/Presets"_s;
    QDir().mkpath(oldPresets);
    if (QFile noise(oldPresets + u"/Noise.cvts_preset"_s); noise.open(QIODevice::WriteOnly))
        noise.write("\x01\x02 not a preset");
    QFile::link(files.filePath(u"secret.txt"_s), oldPresets + u"/Passwd.cvts_preset"_s);
    prompter.pictureName = u"alert-migrate-presets"_s;
    window.migratePresetsAction->trigger();
    // The alerts while another process keeps the settings locked.
    prompter.pictureName = u"alert-counters-not-reserved"_s;
    (void)prompter.runAlert(corvantis::countersNotReservedAlert(
        corvantis::Error{corvantis::ErrorCode::TimedOut, u"another process kept the file locked"_s, {}}));
    prompter.pictureName = u"alert-settings-in-use"_s;
    (void)prompter.runAlert(corvantis::settingsNotSavedAlert({}, true));
    ok = prompter.pictured && ok;

    // The presets tab of the side bar, with a few presets.
    corvantis::PresetsManager& presets = controller.presetsManager();
    for (const QString& name : {u"Holiday photos by date"_s, u"Invoices 2024"_s, u"Music: Artist - Title"_s,
                                u"Screenshots, numbered"_s})
        (void)corvantis::PresetsManager::writePresetFile(presets.pathForPresetNamed(name), steps);
    presets.loadPresets();
    controller.togglePresetsSidebar();
    controller.reloadPresetsTable();
    ok = save(window, output, u"main-sidebar-presets"_s) && ok;
    controller.toggleActionsSidebar();

    // The command window under the search button, after typing: a window of its own, so the screen is
    // taken where both are.
    controller.showCommandWindow();
    if (QWidget* popUp = corvantis::CVTSCommandWindowHelper::shared().commandWindow()) {
        for (const char c : std::string_view("add"))
            QTest::keyClick(popUp, c);
        serve(300);
        ok = saveScreenArea(window.frameGeometry().united(popUp->frameGeometry()), output,
                            u"main-command-window"_s) && ok;
        popUp->hide();
    }

    controller.compositeAction().setFlatParameterList(steps);
    settle(controller);

    // Names already taken outside the list: those renames fail and are listed as problems.
    for (int i = 1; i <= 3; ++i) {
        QFile taken(files.filePath(u"Holiday IMG_%1.jpg"_s.arg(i, 4, 10, QChar(u'0'))));
        ok = taken.open(QIODevice::WriteOnly) && ok;
    }
    controller.setModalRunner([&](QDialog& dialog) {
        dialog.show();
        ok = save(dialog, output, u"problems-dialog"_s) && ok;
        dialog.close();
    });
    controller.globalSettings().setShouldContinueAfterRename(true);
    controller.ok();
    controller.engine().waitUntilIdle();
    settle(controller);
    ok = save(window, output, u"main-after-problems"_s) && ok;

    // A new name longer than a name may be: its row and the status line tell that the rename will
    // refuse it, at the window's size and at 1,280 x 720; then a question of the run, stopped there.
    {
        const QString tooLong = files.filePath(QString(250, u'n') + u".jpg"_s);
        ok = QFile(tooLong).open(QIODevice::WriteOnly) && ok;
        controller.applicationOpenFiles({tooLong});
        settle(controller);
        ok = save(window, output, u"main-refusals"_s) && ok;
        const QSize size = window.size();
        window.resize(1280, 720);
        serve(300);
        ok = save(window, output, u"main-refusals-1280"_s) && ok;
        window.resize(size);
        controller.globalSettings().setValueForKey(u"interactiveMode"_s, qint64(1));
        prompter.show = [&](const corvantis::AlertRequest& request) {
            if (request.series.isEmpty())
                return 0;
            QTimer::singleShot(300, [&] {
                if (QWidget* question = QApplication::activeModalWidget()) {
                    ok = save(*question, output, u"question-rename"_s) && ok;
                    question->close(); // Stop
                }
            });
            corvantis::WidgetPrompter widgets;
            widgets.setParentWindow(&window);
            return widgets.runAlert(request);
        };
        controller.ok();
        controller.engine().waitUntilIdle();
        settle(controller);
        prompter.show = nullptr;
        controller.globalSettings().setValueForKey(u"interactiveMode"_s, qint64(0));
    }

    controller.setModalRunner([&](QDialog& dialog) {
        dialog.show();
        const QString name = dialog.inherits("corvantis::SaveListWindowController") ? u"save-list"_s
                             : dialog.inherits("corvantis::app::GenericDontShowAgainDialogController")
                                 ? u"notice-simple-file-list"_s
                                 : u"preferences"_s;
        ok = save(dialog, output, name) && ok;
        if (auto* preferences = qobject_cast<corvantis::PreferencesController*>(&dialog)) {
            preferences->tabView()->setCurrentIndex(preferences->tabView()->count() - 1);
            ok = save(dialog, output, u"preferences-updates"_s) && ok;
        }
        dialog.close();
    });
    controller.showPreferencesDialog();
    controller.createFileList();
    controller.showFileListSavingCompletionDialog(1);
    return ok ? 0 : 1;
}
