#pragma once

#include <QDialog>
#include <QHash>

class QCheckBox;
class QComboBox;
class QTabWidget;

namespace corvantis {

class CVTSGlobalPreferencesPseudoAction;
class Prompter;
namespace app {
class SoftwareUpdater;
}

// The preferences window: check boxes over the global settings, each change stored at once (and so
// followed by a new preview). Whether the files must be read again is known when it closes.
class PreferencesController : public QDialog {
    Q_OBJECT

public:
    PreferencesController(CVTSGlobalPreferencesPseudoAction& globalPrefs, Prompter& prompter,
                          QWidget* parent = nullptr);

    // Runs the window modally; true when the stored metadata must be read again.
    bool run();
    void ok();
    [[nodiscard]] bool clearCache() const { return m_clearCache; }
    // The check box of a settings key, for tests and screenshots.
    [[nodiscard]] QCheckBox* checkBoxForKey(const QString& key) const { return m_boxes.value(key); }
    [[nodiscard]] QTabWidget* tabView() const { return m_tabView; }
    // The page of the update check: how often it runs, and a check now.
    void addUpdatesPage(app::SoftwareUpdater& updater);
    [[nodiscard]] QComboBox* checkIntervalPopUp() const { return m_checkInterval; }
    // System, Light, Dark: stored and shown at once.
    [[nodiscard]] QComboBox* appearancePopUp() const { return m_appearance; }

private:
    QCheckBox* addCheckBox(QWidget* page, const QString& key, const QString& title);
    void addAppearanceChoice(QWidget* page);
    void retrieveEXIFInformationHasChanged(bool retrieve);

    CVTSGlobalPreferencesPseudoAction& m_globalPrefs;
    Prompter& m_prompter;
    QTabWidget* m_tabView;
    QHash<QString, QCheckBox*> m_boxes;
    QComboBox* m_checkInterval = nullptr;
    QComboBox* m_appearance = nullptr;
    bool m_clearCache = false;
};

} // namespace corvantis
