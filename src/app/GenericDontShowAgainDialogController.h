#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QCheckBox;

namespace corvantis {
class UserDefaults;
}

namespace corvantis::app {

// A small modal notice with up to five buttons and a "Do not show this message again" box. `run`
// answers the code of the button that ended it; closing the window or pressing Escape counts as
// Cancel, so a notice dismissed without a button never lets its caller go on.
class GenericDontShowAgainDialogController : public QDialog {
    Q_OBJECT
public:
    enum Choice { NoChoice = 0, OkChoice = 1, CancelChoice = 2, HelpChoice = 3, FourthChoice = 4, FifthChoice = 5 };

    // The notices, by the names their callers know them by.
    static const QString kDropletInformation;          // "Droplet Information"
    static const QString kDropletEditModeInformation;  // "Droplet Edit Mode Information"
    static const QString kNoFilesSelectedInfoDialog;   // "No Files Selected Info Dialog"
    static const QString kInconsistentSettingsDialog;  // "Inconsistent Settings Dialog"
    static const QString kSimpleTemplateFileListInformation; // "Simple Template File List Information"

    // An unknown name gives an empty notice with one OK button.
    explicit GenericDontShowAgainDialogController(const QString& windowNibName, QWidget* parent = nullptr);

    int run();
    [[nodiscard]] int choice() const { return m_choice; }
    [[nodiscard]] int showAgainCheckBoxState() const;
    [[nodiscard]] QCheckBox* checkbox() const { return m_checkbox; }

    void ok() { finish(OkChoice); }
    void cancel() { finish(CancelChoice); }
    void help() { finish(HelpChoice); }
    void forthButton() { finish(FourthChoice); }
    void fifthButton() { finish(FifthChoice); }

    void reject() override;

    // The callers' pattern: nothing when the notice was switched off (its default exists), else the
    // code of the run; a ticked box stores YES under `defaultsKey`. The caller opens help on 3.
    using Runner = std::function<int(const QString& windowNibName, bool* ticked)>;
    [[nodiscard]] static std::optional<int> runUnlessSuppressed(UserDefaults& defaults, const QString& windowNibName,
                                                                const QString& defaultsKey,
                                                                const Runner& runner = {});

private:
    void finish(int code);

    QCheckBox* m_checkbox = nullptr;
    int m_choice = NoChoice;
};

} // namespace corvantis::app
