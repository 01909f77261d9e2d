/*
 * Connects the main window's droplet, migration and update commands to handlers, and owns a
 * droplet manager and a software updater built in the constructor. At start, takeDropletHandOver
 * takes a hand-over from user defaults, keeps it and returns the mode it asks for.
 * applyHandOverSettings and handedOverFiles read that kept map, so they only see something after
 * that call. In edit mode the droplet's settings path is kept until stopEditing or a refused edit
 * clears it, and addToOpenWith uses it in place of asking for a file. Failures reach the user as
 * alerts through the prompter.
 */
#include "window/DropletController.h"

#include "app/DropletManager.h"
#include "app/SoftwareUpdater.h"
#include "droplets/DropletFile.h"
#include "engine/CVTSGlobalPreferencesPseudoAction.h"
#include "platform/Prompter.h"
#include "platform/UserDefaults.h"
#include "presets/MigrationManager.h"
#include "presets/PresetsManager.h"
#include "actions/classic/CompositeRenameAction.h"
#include "window/MainController.h"
#include "window/MainWindow.h"
#include "toolkit/commons/StringHelpers.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPushButton>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace corvantis {

DropletController::DropletController(MainController& main, MainWindow& window, Prompter& prompter,
                                     UserDefaults& defaults)
    : m_main(main)
    , m_window(window)
    , m_prompter(prompter)
    , m_defaults(defaults)
{
    MainWindow& w = m_window;
    connect(w.createDropletAction, &QAction::triggered, this, [this] { createDroplet(); });
    connect(w.addToOpenWithAction, &QAction::triggered, this, [this] { addToOpenWith(); });
    connect(w.migrateDropletsAction, &QAction::triggered, this, [this] { migrateDroplets(); });
    connect(w.convertDropletToPresetAction, &QAction::triggered, this, [this] { convertDropletToPreset(); });
    connect(w.migratePresetsAction, &QAction::triggered, this, [this] { migratePresets(); });
    connect(w.checkForUpdatesAction, &QAction::triggered, this, [this] { checkForUpdates(); });

    m_dropletManager = std::make_unique<app::DropletManager>(m_defaults, m_prompter,
                                                             app::DropletManager::windowHooks(&m_window));
    app::SoftwareUpdater::registerDefaults(m_defaults);
    m_softwareUpdater = std::make_unique<app::SoftwareUpdater>(m_defaults, m_prompter);
    // The query runs each time the updater calls it, so it reports the operation mode at that
    // moment rather than at construction.
    m_softwareUpdater->setDropletModeQuery(
        [this] { return m_main.operationMode() == MainController::DropletMode; });
    // Opening a link is passed in as a callback, so the updater reaches the desktop only through
    // it.
    m_softwareUpdater->setUrlOpener([](const QUrl& url) { QDesktopServices::openUrl(url); });
}

DropletController::~DropletController() = default;

std::optional<int> DropletController::takeDropletHandOver()
{
    // No hand-over key means a normal start: the kept map stays empty, so handedOverFiles gives an
    // empty list.
    if (!m_defaults.hasObject(app::DropletFile::kHandOverDefaultsKey))
        return std::nullopt;
    auto handOver = app::DropletFile::takeHandOverFromDefaults(m_defaults);
    if (!handOver) {
        // A damaged droplet renames nothing and edits nothing: the window opens as usual.
        AlertRequest alert;
        alert.style = AlertRequest::Style::Critical;
        alert.messageText = tr("The droplet cannot be used.");
        alert.informativeText = displayedMessage(handOver.error().describe());
        alert.buttons = {tr("OK")};
        m_prompter.runAlert(alert);
        return std::nullopt;
    }
    // Kept for applyHandOverSettings and handedOverFiles, which are called after this.
    m_dropletHandOver = handOver.value();
    const int mode = app::DropletFile::operationModeForHandOver(m_dropletHandOver);
    // Only edit mode records the settings path; it then names the window title and is the droplet
    // addToOpenWith adds.
    if (mode == MainController::DropletEditMode)
        m_editedDropletPath = m_dropletHandOver.value(app::DropletFile::kSettingsPlistPathKey).toString();
    return mode;
}

void DropletController::applyHandOverSettings()
{
    m_main.compositeAction().setFlatParameterList(
        m_dropletHandOver.value(app::DropletFile::kCompositeActionKey).toMap());
    // Without global settings in the hand-over, the window's own settings stay as they are; the
    // composite steps above are replaced either way.
    if (m_dropletHandOver.contains(app::DropletFile::kGlobalSettingsKey))
        m_main.globalSettings().setParameterList(
            m_dropletHandOver.value(app::DropletFile::kGlobalSettingsKey).toMap());
}

QStringList DropletController::handedOverFiles() const
{
    return m_dropletHandOver.value(app::DropletFile::kFileListKey).toStringList();
}

bool DropletController::enterDropletEditMode()
{
    // A refused edit clears the path, so editedDropletPath reports empty and addToOpenWith asks
    // for a droplet again.
    if (!m_dropletManager->startEditing(m_main.globalSettings().settings())) {
        m_editedDropletPath.clear();
        return false;
    }
    MainWindow& w = m_window;
    w.setWindowTitle(
        tr("Editing Droplet \u201c%1\u201d").arg(displayedText(QFileInfo(m_editedDropletPath).completeBaseName())));
    w.okButton->setText(tr("Save"));
    w.okButton->setToolTip(tr("Saves the steps and settings into the droplet"));
    w.okButton->setEnabled(true);
    // A droplet is made from the window, not from itself.
    w.createDropletAction->setVisible(false);
    return true;
}

bool DropletController::writeDropletWithDictionary(const QVariantMap& settings, const QString& path)
{
    return m_dropletManager->writeDropletWithDictionary(settings, path);
}

void DropletController::setDropletManager(std::unique_ptr<app::DropletManager> manager)
{
    // The previous manager is destroyed here, and dropletManager() returns the new one from now
    // on.
    m_dropletManager = std::move(manager);
}

void DropletController::createDroplet()
{
    m_main.updateAll();
    // Steps that do not validate stop here and no droplet is written; updateAll runs first so the
    // list read below is the current one.
    if (!m_main.validateActionList())
        return;
    (void)m_dropletManager->createDroplet(m_main.getFlatParameterList(), m_main.globalSettings().settings());
}

void DropletController::addToOpenWith()
{
    QString droplet = m_editedDropletPath;
    // With no droplet being edited, the user picks one .desktop file; a cancelled or empty choice
    // ends without an alert.
    if (droplet.isEmpty()) {
        OpenPanelRequest panel;
        panel.allowedFileTypes = {u"desktop"_s};
        panel.message = tr("Choose the droplet to add to \u201cOpen With\u201d:");
        const auto chosen = m_prompter.runOpenPanel(panel);
        if (!chosen || chosen->isEmpty())
            return;
        droplet = chosen->first();
    }
    const auto added = app::DropletFile::addToOpenWith(droplet);
    AlertRequest alert;
    alert.buttons = {tr("OK")};
    // Success shows the value the call returned, failure the error's description, both in a single
    // OK alert.
    if (added) {
        alert.messageText = tr("The droplet was added to \u201cOpen With\u201d.");
        alert.informativeText = tr("It is offered for files from now on: %1").arg(displayedText(added.value()));
    } else {
        alert.style = AlertRequest::Style::Critical;
        alert.messageText = tr("The droplet could not be added to \u201cOpen With\u201d.");
        alert.informativeText = displayedMessage(added.error().describe());
    }
    m_prompter.runAlert(alert);
}

void DropletController::migrateDroplets()
{
    OpenPanelRequest panel;
    panel.canChooseDirectories = true; // a droplet of the old form is a folder
    panel.allowsMultipleSelection = true;
    panel.allowedFileTypes = {u"app"_s, u"desktop"_s};
    panel.message = tr("Please locate the droplets to be migrated:");
    const auto chosen = m_prompter.runOpenPanel(panel);
    if (!chosen || chosen->isEmpty())
        return;
    QStringList failed;
    // Each droplet is migrated on its own and a failure only adds a line, so the rest still run;
    // with two chosen and one failing, the critical alert lists just that one as "“Old.app”:
    // message.".
    for (const QString& droplet : *chosen) {
        const auto migrated = MigrationManager::migrateDropletAt(m_main.presetsManager(), droplet);
        if (!migrated)
            failed.append(
                u"\u201c%1\u201d: %2."_s.arg(displayedText(QFileInfo(droplet).fileName()),
                                             displayedMessage(migrated.error().message)));
    }
    AlertRequest alert;
    alert.buttons = {tr("OK")};
    if (failed.isEmpty()) {
        alert.messageText = tr("The droplets were migrated.");
    } else {
        alert.style = AlertRequest::Style::Critical;
        alert.messageText = tr("Some droplets could not be migrated.");
        alert.informativeText = failed.join(u'\n');
    }
    m_prompter.runAlert(alert);
}

void DropletController::convertDropletToPreset()
{
    // A migration manager is built on the presets manager for this single call and is not kept.
    TavinMigrationManager(m_main.presetsManager()).migrateDropletToPreset();
}

void DropletController::migratePresets()
{
    MigrationManager::migratePresets(m_main.presetsManager());
}

void DropletController::checkForUpdates()
{
    m_softwareUpdater->checkForUpdates();
}

} // namespace corvantis
