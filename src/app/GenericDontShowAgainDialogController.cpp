/*
 * Builds and runs modal notices, each with a do-not-show-again checkbox, from a fixed set of
 * names. noticeNamed maps a name to its texts and buttons, and the constructor lays them out. Each
 * button ends the dialog with its own code through finish, and Escape does the same through
 * reject. runUnlessSuppressed skips the notice when the defaults already hold its key. Otherwise
 * it runs the notice, or a runner the caller passes in, and stores the key when the box was
 * ticked.
 */
#include "app/GenericDontShowAgainDialogController.h"

#include "platform/UserDefaults.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <vector>

using namespace Qt::StringLiterals;

namespace corvantis::app {

const QString GenericDontShowAgainDialogController::kDropletInformation = u"Droplet Information"_s;
const QString GenericDontShowAgainDialogController::kDropletEditModeInformation = u"Droplet Edit Mode Information"_s;
const QString GenericDontShowAgainDialogController::kNoFilesSelectedInfoDialog = u"No Files Selected Info Dialog"_s;
const QString GenericDontShowAgainDialogController::kInconsistentSettingsDialog = u"Inconsistent Settings Dialog"_s;
const QString GenericDontShowAgainDialogController::kSimpleTemplateFileListInformation =
    u"Simple Template File List Information"_s;

namespace {

struct NoticeButton {
    QString title;
    int code;
};

struct Notice {
    QString title;
    QString message;
    QString information;
    std::vector<NoticeButton> buttons; // left to right; the last is the default
};

// Unknown names still give a dialog: the name becomes the title, both texts stay empty and there
// is a single OK button.
Notice noticeNamed(const QString& name)
{
    using C = GenericDontShowAgainDialogController;
    const auto tr = [](const char* text) { return QCoreApplication::translate("DontShowAgainNotice", text); };
    if (name == C::kDropletInformation)
        return {tr("Create Droplet"), tr("A droplet renames the files you drop on it."),
                tr("The droplet keeps a copy of the current list of steps and of the settings. Drop files "
                   "on it, or open them with it, and it renames them without opening the window. Open it "
                   "without files to change its steps."),
                {{tr("Help"), C::HelpChoice}, {tr("Cancel"), C::CancelChoice}, {tr("Continue"), C::OkChoice}}};
    if (name == C::kDropletEditModeInformation)
        return {tr("Editing Rename Droplet"), tr("You are changing a droplet."),
                tr("Change the steps and settings of the droplet, then click \"Save\" to store them in the "
                   "droplet. Your own list of steps and settings stay as they were."),
                {{tr("Help"), C::HelpChoice}, {tr("Quit"), C::CancelChoice}, {tr("Continue"), C::OkChoice}}};
    if (name == C::kNoFilesSelectedInfoDialog)
        return {tr("No Files Selected"), tr("No files are selected."),
                tr("The list holds files, but the settings leave every one of them out. Check which kinds "
                   "of items the settings include."),
                {{tr("OK"), C::OkChoice}}};
    if (name == C::kInconsistentSettingsDialog)
        return {tr("Inconsistent Settings"), tr("The settings contradict each other."),
                tr("Some settings cannot hold at the same time, so the preview may not show what you expect. "
                   "Check the options of the steps and the settings."),
                {{tr("Cancel"), C::CancelChoice}, {tr("Continue"), C::OkChoice}}};
    if (name == C::kSimpleTemplateFileListInformation)
        return {tr("Simple Template File List"), tr("The file list was saved as a simple template."),
                tr("It holds the new names alone, one a line, in the order of the list. Change the names in "
                   "a text editor, then give them to the files with a \"Rename from list\" step: the first "
                   "name goes to the first file, and so on."),
                {{tr("Help"), C::HelpChoice}, {tr("OK"), C::OkChoice}}};
    return {name, QString(), QString(), {{tr("OK"), C::OkChoice}}};
}

} // namespace

GenericDontShowAgainDialogController::GenericDontShowAgainDialogController(const QString& windowNibName, QWidget* parent)
    : QDialog(parent)
{
    const Notice notice = noticeNamed(windowNibName);
    setObjectName(windowNibName);
    setWindowTitle(notice.title);
    setModal(true);

    auto* icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(iconSize));
    icon->setAlignment(Qt::AlignTop);

    auto* message = new QLabel(notice.message, this);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    message->setWordWrap(true);
    auto* information = new QLabel(notice.information, this);
    information->setWordWrap(true);
    information->setVisible(!notice.information.isEmpty());
    m_checkbox = new QCheckBox(tr("Do not show this message again"), this);

    auto* text = new QVBoxLayout;
    text->addWidget(message);
    text->addWidget(information);
    text->addSpacing(6);
    text->addWidget(m_checkbox);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(12);
    top->addLayout(text, 1);

    auto* buttons = new QHBoxLayout;
    for (std::size_t i = 0; i < notice.buttons.size(); ++i) {
        // Example for Help, Cancel, Continue: there is no stretch before Help, a stretch before
        // Cancel because it follows Help, and none before Continue. A single OK gets a stretch at
        // index 0, so it sits on the right.
        const NoticeButton& button = notice.buttons[i];
        // Help sits on the left, apart from the buttons that end the notice.
        if (button.code != HelpChoice && (i == 0 || notice.buttons[i - 1].code == HelpChoice))
            buttons->addStretch(1);
        auto* push = new QPushButton(button.title, this);
        // The object name is "button" followed by the numeric code, so a button can be found by
        // its code.
        push->setObjectName(u"button%1"_s.arg(button.code));
        // Auto-default is off on every button, so only the last one, made the default below,
        // answers Return.
        push->setAutoDefault(false);
        if (i + 1 == notice.buttons.size()) {
            push->setDefault(true);
            push->setFocus();
        }
        const int code = button.code;
        connect(push, &QPushButton::clicked, this, [this, code] { finish(code); });
        buttons->addWidget(push);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    // SetFixedSize sizes the dialog to its contents, and the 360-pixel minimums give the wrapped
    // labels a width to wrap at.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    information->setMinimumWidth(360);
    message->setMinimumWidth(360);
}

int GenericDontShowAgainDialogController::run()
{
    exec();
    // m_choice holds the code passed to finish, so run returns the clicked button's code rather
    // than exec's result.
    return m_choice;
}

int GenericDontShowAgainDialogController::showAgainCheckBoxState() const
{
    return m_checkbox->isChecked() ? 1 : 0;
}

void GenericDontShowAgainDialogController::reject()
{
    // Escape and the window's close button both end the notice as Cancel, even on notices that
    // have no Cancel button.
    finish(CancelChoice);
}

void GenericDontShowAgainDialogController::finish(int code)
{
    m_choice = code;
    done(code);
}

std::optional<int> GenericDontShowAgainDialogController::runUnlessSuppressed(UserDefaults& defaults,
                                                                              const QString& windowNibName,
                                                                              const QString& defaultsKey,
                                                                              const Runner& runner)
{
    // Any stored value under the key suppresses the notice, and nullopt tells the caller that
    // nothing was shown. An empty key never suppresses a notice and is never stored.
    if (!defaultsKey.isEmpty() && defaults.hasObject(defaultsKey))
        return std::nullopt;
    bool ticked = false;
    int code = NoChoice;
    if (runner) {
        code = runner(windowNibName, &ticked);
    } else {
        // Without a runner, the real dialog runs with no parent.
        GenericDontShowAgainDialogController dialog(windowNibName);
        code = dialog.run();
        ticked = dialog.showAgainCheckBoxState() == 1;
    }
    // The tick is stored whichever button ended the notice, so ticking the box and then cancelling
    // also suppresses the notice next time.
    if (ticked && !defaultsKey.isEmpty())
        defaults.setObject(defaultsKey, true);
    return code;
}

} // namespace corvantis::app
