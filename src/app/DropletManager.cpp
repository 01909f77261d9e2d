/*
 * Runs the main window's droplet workflows through the injected hooks, a Prompter for alerts and
 * two defaults stores. createDroplet shows the information notice, asks for a path, builds the
 * property list with DropletFile and writes it. It then warns about silent mode and shows the
 * launch note. startEditing and saveEdits handle a droplet that is being edited. An empty
 * chooseDropletPath cancels creation, an empty runLaunchNote skips the note and an empty
 * showHelpAnchor skips the help. An empty runNotice makes runUnlessSuppressed show its own dialog
 * instead.
 */
#include "app/DropletManager.h"

#include "droplets/DropletFile.h"
#include "app/GenericDontShowAgainDialogController.h"
#include "engine/GlobalSettings.h"
#include "platform/Prompter.h"
#include "platform/UserDefaults.h"
#include "toolkit/commons/DefaultsStorage.h"

#include "app/HelpManager.h"
#include "droplets/ProgramPaths.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace corvantis::app {

const QString DropletManager::kDropletInformationShownKey = u"don't show droplet information again"_s;
const QString DropletManager::kDropletEditInformationShownKey = u"don't show droplet edit information again"_s;
const QString DropletManager::kShowLaunchMessageKey = u"showDropletLaunchMessage"_s;

namespace {

// Every string in this file is translated under the context "DropletManager".
QString tr(const char* text)
{
    return QCoreApplication::translate("DropletManager", text);
}

} // namespace

DropletManager::Hooks DropletManager::windowHooks(QWidget* parent)
{
    Hooks hooks;
    // The lambdas capture the raw parent pointer, so the hooks must not be called after that
    // widget is gone.
    hooks.chooseDropletPath = [parent]() -> std::optional<QString> {
        QFileDialog panel(parent, tr("Save Droplet"), QDir::homePath());
        panel.setAcceptMode(QFileDialog::AcceptSave);
        panel.setNameFilter(tr("Droplets (*.desktop)"));
        panel.setDefaultSuffix(u"desktop"_s);
        // The droplet replaces only an earlier droplet; the writer refuses anything else.
        panel.setOption(QFileDialog::DontConfirmOverwrite, false);
        // A rejected panel and an accepted panel with no selection both give nullopt, which
        // createDroplet treats as a cancel.
        if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
            return std::nullopt;
        return panel.selectedFiles().first();
    };
    hooks.runNotice = [parent](const QString& name, bool* ticked) {
        GenericDontShowAgainDialogController dialog(name, parent);
        // The dialog's code is passed back unchanged; runUnlessSuppressed decides what the tick
        // means.
        const int code = dialog.run();
        *ticked = dialog.showAgainCheckBoxState() == 1;
        return code;
    };
    hooks.runLaunchNote = [parent](const QString& message, const QString& information, bool* suppress) {
        QMessageBox box(QMessageBox::Information, tr("Droplet"), message, QMessageBox::NoButton, parent);
        box.setInformativeText(information);
        QPushButton* ok = box.addButton(tr("OK"), QMessageBox::AcceptRole);
        QPushButton* help = box.addButton(tr("How to Allow Launching"), QMessageBox::HelpRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        // The box owns the checkbox, which is read after exec returns and while the box is still
        // in scope.
        auto* check = new QCheckBox(tr("Do not show this message again"), &box);
        box.setCheckBox(check);
        box.exec();
        *suppress = check->isChecked();
        // Only the help button gives 1. OK, and Escape (which is mapped to OK), give 0, which
        // displayLaunchNote reads as no help wanted.
        return box.clickedButton() == help ? 1 : 0;
    };
    hooks.showHelpAnchor = [](const QString& anchor) { HelpManager::showAnchor(anchor); };
    // hostExecutable is fixed when the hooks are built, and it goes into every property list and
    // every write this manager makes.
    hooks.hostExecutable = commandProgramPath();
    return hooks;
}

// Delegates to the other constructor, passing the application's shared storage for the launch-note
// key.
DropletManager::DropletManager(UserDefaults& defaults, Prompter& prompter, Hooks hooks)
    : DropletManager(defaults, prompter, std::move(hooks), StandardUserDefaultsStorage::standard())
{
}

DropletManager::DropletManager(UserDefaults& defaults, Prompter& prompter, Hooks hooks,
                               DefaultsStorageAPI& noteDefaults)
    : m_defaults(defaults)
    , m_noteDefaults(noteDefaults)
    , m_prompter(prompter)
    , m_hooks(std::move(hooks))
{
}

DropletManager::Created DropletManager::createDroplet(const QVariantMap& flatParameterList,
                                                      const GlobalSettings& globalSettings)
{
    // nullopt means the notice was suppressed earlier, and creation goes on as if Continue had
    // been chosen. Only Cancel and Help stop it here.
    const std::optional<int> choice = GenericDontShowAgainDialogController::runUnlessSuppressed(
        m_defaults, GenericDontShowAgainDialogController::kDropletInformation, kDropletInformationShownKey,
        m_hooks.runNotice);
    if (choice == GenericDontShowAgainDialogController::CancelChoice)
        return Created::Cancelled;
    // Help opens the page and ends this attempt; the user must start creating the droplet again.
    if (choice == GenericDontShowAgainDialogController::HelpChoice) {
        if (m_hooks.showHelpAnchor)
            m_hooks.showHelpAnchor(u"CreatingDroplets"_s);
        return Created::Cancelled;
    }
    // A missing path hook counts the same as a cancelled panel.
    const std::optional<QString> chosen = m_hooks.chooseDropletPath ? m_hooks.chooseDropletPath() : std::nullopt;
    if (!chosen || chosen->isEmpty())
        return Created::Cancelled;

    const QVariantMap settings = DropletFile::createDropletPropertyList(
        flatParameterList, globalSettings.parameters(), m_hooks.hostExecutable);
    const auto written = DropletFile::writeDroplet(settings, *chosen, m_hooks.hostExecutable);
    // After a failed write nothing more runs, neither the silent-mode warning nor the launch note.
    // The alert appends the writer's own error description.
    if (!written) {
        AlertRequest alert;
        alert.style = AlertRequest::Style::Critical;
        alert.messageText = tr("Cannot create droplet.");
        alert.informativeText = tr("An error ocurred while attempting to create the droplet. You may not have "
                                   "sufficient access privileges for the containing folder.") +
                                u"\n\n"_s + written.error().describe();
        alert.buttons = {tr("OK")};
        (void)m_prompter.runAlert(alert);
        return Created::Failed;
    }
    // This warning appears for every silent droplet created; unlike the launch note, it has no
    // do-not-show-again key.
    if (globalSettings.shouldCreateSilentDroplets()) {
        AlertRequest alert;
        alert.messageText = tr("You have created a silent mode droplet.");
        alert.informativeText = tr(
            "Please note that you have just created a droplet that will operate in the special \"silent\" mode.\n\n"
            "This droplet will not bring up any dialogs while it executes. If an error condition arises during its "
            "execution, it will simply proceed to the next file name without showing any error information.\n\n"
            "The silent mode overrides the \"Show confirmation dialog before renaming\" and \"Show summary after "
            "renaming is complete\" settings.\n\n"
            "The silent mode is designed for situations where you wish to use the droplet within a larger "
            "automated workflow, but its use can lead to difficulties in identifying problems. The droplet will "
            "simply appear to fail without reason.\n\n"
            "If you want to switch this mode off, edit the droplet and untick the \"Execute as silent droplet\"  "
            "checkbox in the Advanced Options section.");
        alert.buttons = {tr("OK")};
        (void)m_prompter.runAlert(alert);
    }
    // This is reached only after a successful write.
    displayLaunchNote();
    return Created::Created;
}

bool DropletManager::writeDropletWithDictionary(const QVariantMap& settings, const QString& path)
{
    // Unlike createDroplet, a failure here shows no alert and only returns false.
    return DropletFile::writeDroplet(settings, path, m_hooks.hostExecutable).ok();
}

bool DropletManager::startEditing(const GlobalSettings& globalSettings)
{
    // The lock is checked before the notice, so a locked droplet never shows the edit-mode
    // information.
    if (globalSettings.shouldPreventDropletEditing()) {
        AlertRequest alert;
        alert.style = AlertRequest::Style::Critical;
        alert.messageText = tr("This droplet has been locked by its author.");
        alert.informativeText = tr("This droplet cannot be edited because its author has locked it.\n\n"
                                   "Please drag & drop the files you want to rename onto the droplet icon to "
                                   "automatically perform the rename.");
        alert.buttons = {tr("Quit")};
        (void)m_prompter.runAlert(alert);
        return false;
    }
    const std::optional<int> choice = GenericDontShowAgainDialogController::runUnlessSuppressed(
        m_defaults, GenericDontShowAgainDialogController::kDropletEditModeInformation,
        kDropletEditInformationShownKey, m_hooks.runNotice);
    if (choice == GenericDontShowAgainDialogController::CancelChoice)
        return false;
    // Help opens the editing page and editing still starts. A suppressed notice (nullopt) also
    // returns true.
    if (choice == GenericDontShowAgainDialogController::HelpChoice && m_hooks.showHelpAnchor)
        m_hooks.showHelpAnchor(u"EditingDroplets"_s);
    return true;
}

bool DropletManager::saveEdits(const QString& dropletPath, const QVariantMap& flatParameterList,
                               const GlobalSettings& globalSettings)
{
    const QVariantMap settings = DropletFile::createDropletPropertyList(
        flatParameterList, globalSettings.parameters(), m_hooks.hostExecutable);
    // A successful save shows nothing; the alert is only for a failed one.
    const auto saved = DropletFile::saveDropletSettings(settings, dropletPath);
    if (saved)
        return true;
    AlertRequest alert;
    alert.style = AlertRequest::Style::Critical;
    alert.messageText = tr("Cannot save the droplet.");
    alert.informativeText = tr("The droplet keeps its earlier settings; your changes are still here.") +
                            u"\n\n"_s + saved.error().describe();
    alert.buttons = {tr("OK")};
    (void)m_prompter.runAlert(alert);
    return false;
}

void DropletManager::displayLaunchNote()
{
    // With true registered as the default, the note keeps showing until the user ticks the box,
    // which stores false below.
    m_noteDefaults.registerDefaultBool(true, kShowLaunchMessageKey);
    if (!m_noteDefaults.boolForKey(kShowLaunchMessageKey) || !m_hooks.runLaunchNote)
        return;
    bool suppress = false;
    const int button = m_hooks.runLaunchNote(
        tr("Your desktop may ask before it starts the droplet."),
        tr("Many desktops start a new launcher only once you allow it: right-click the droplet and choose "
           "\"Allow Launching\", or mark it as trusted in its properties."),
        &suppress);
    // Ticking the box turns the note off even when the user also chose the help button.
    if (suppress)
        m_noteDefaults.setBool(false, kShowLaunchMessageKey);
    if (button == 1 && m_hooks.showHelpAnchor)
        m_hooks.showHelpAnchor(u"DropletsInSequoia"_s);
}

} // namespace corvantis::app
