/*
 * Builds a modal, tabbed preferences dialog in which each check box is bound to one key of the
 * global settings and writes its new value back on every toggle, so OK only has to close the
 * window. The appearance choice and the update interval write to their own stores the moment they
 * change. addUpdatesPage adds one more tab, after the four built by the constructor. Toggling the
 * photo-information box also sets m_clearCache, and run returns that flag once exec ends.
 */
#include "window/PreferencesController.h"

#include "app/SoftwareUpdater.h"
#include "engine/CVTSGlobalPreferencesPseudoAction.h"
#include "platform/Prompter.h"
#include "toolkit/SystemAppearance.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Every page gets a QVBoxLayout, and finishPage, addAppearanceChoice and addUpdatesPage all
// static_cast to that type, so pages must only be made here.
QWidget* newPage(QTabWidget* tabs, const QString& title)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(8);
    tabs->addTab(page, title);
    return page;
}

// The stretch has to come after the last row so that the rows stay packed at the top; anything
// added after this call sits below the stretch.
void finishPage(QWidget* page)
{
    static_cast<QVBoxLayout*>(page->layout())->addStretch();
}

} // namespace

// m_tabView is created in the initializer list because newPage needs it for the first page; the
// tabs come in the order General, Preview, Droplets, Safety.
PreferencesController::PreferencesController(CVTSGlobalPreferencesPseudoAction& globalPrefs, Prompter& prompter,
                                             QWidget* parent)
    : QDialog(parent)
    , m_globalPrefs(globalPrefs)
    , m_prompter(prompter)
    , m_tabView(new QTabWidget)
{
    setWindowTitle(tr("Preferences"));
    setModal(true);

    QWidget* general = newPage(m_tabView, tr("General"));
    addCheckBox(general, u"processFiles"_s, tr("Rename files"));
    addCheckBox(general, u"processFolders"_s, tr("Rename folders"));
    addCheckBox(general, u"processSubfolders"_s, tr("Process subfolders and their contents"));
    addCheckBox(general, u"continueAfterRename"_s, tr("Keep the list after renaming"));
    addCheckBox(general, u"quitAfterRename"_s, tr("Quit after renaming"));
    addCheckBox(general, u"showSummary"_s, tr("Show a summary after renaming"));
    addCheckBox(general, u"interactiveMode"_s, tr("Ask before renaming each item"));
    addCheckBox(general, u"allowFilesOnReadOnlyVolumes"_s, tr("Accept files on read-only volumes"));
    addAppearanceChoice(general);
    finishPage(general);

    QWidget* preview = newPage(m_tabView, tr("Preview"));
    addCheckBox(preview, u"showCurrentName"_s, tr("Show the current name column"));
    addCheckBox(preview, u"showPath"_s, tr("Show the path column"));
    addCheckBox(preview, u"showIntermediateResultsColumn"_s, tr("Show intermediate results of several steps"));
    addCheckBox(preview, u"previewConflictResolution"_s, tr("Resolve name conflicts in the preview"));
    QCheckBox* exif = addCheckBox(preview, u"retrieveEXIFInformation"_s,
                                  tr("Read photo and shooting-date information when files are added"));
    // This connection comes on top of the one addCheckBox made, so one toggle both stores the key
    // and runs the handler.
    connect(exif, &QCheckBox::toggled, this, &PreferencesController::retrieveEXIFInformationHasChanged);
    addCheckBox(preview, u"accurateFolderSize"_s, tr("Compute folder sizes accurately for sorting"));
    finishPage(preview);

    QWidget* droplets = newPage(m_tabView, tr("Droplets"));
    addCheckBox(droplets, u"silentDroplet"_s, tr("Create silent droplets"));
    addCheckBox(droplets, u"lockedDroplet"_s, tr("Prevent editing of new droplets"));
    finishPage(droplets);

    QWidget* safety = newPage(m_tabView, tr("Safety"));
    addCheckBox(safety, u"preventAccidentalITunesLibraryDamage"_s, tr("Warn before renaming files of a music library"));
    addCheckBox(safety, u"preventAccidentalIPhotoLibraryDamage"_s, tr("Warn before renaming files of a photo library"));
    finishPage(safety);

    auto* okButton = new QPushButton(tr("OK"));
    okButton->setDefault(true);
    // The settings are already stored by then, so OK only accepts the dialog.
    connect(okButton, &QPushButton::clicked, this, &PreferencesController::ok);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabView);
    layout->addLayout(buttons);
}

// The box shows the stored value, else the default for the key, else an invalid QVariant, which
// reads as unchecked; the key maps to its box in m_boxes, and a second box with the same key would
// replace the first there.
QCheckBox* PreferencesController::addCheckBox(QWidget* page, const QString& key, const QString& title)
{
    auto* box = new QCheckBox(title);
    const QVariant value = m_globalPrefs.parameterList().value(key, m_globalPrefs.defaultParameters().value(key));
    box->setChecked(value.toBool());
    // Booleans stay Booleans and integers integers, as the settings are stored.
    const bool storedAsBool = value.typeId() == QMetaType::Bool;
    connect(box, &QCheckBox::toggled, this, [this, key, storedAsBool](bool on) {
        m_globalPrefs.setValueForKey(key, storedAsBool ? QVariant(on) : QVariant(qint64(on ? 1 : 0)));
    });
    page->layout()->addWidget(box);
    m_boxes.insert(key, box);
    return box;
}

// Each item carries its enum value as int data, and the current item is found by that data; if no
// item matches, findData gives -1 and nothing is selected.
void PreferencesController::addAppearanceChoice(QWidget* page)
{
    m_appearance = new QComboBox;
    m_appearance->addItem(tr("System"), int(AppearanceSetting::system));
    m_appearance->addItem(tr("Light"), int(AppearanceSetting::light));
    m_appearance->addItem(tr("Dark"), int(AppearanceSetting::dark));
    MacOSVersion& appearance = MacOSVersion::singleton();
    m_appearance->setCurrentIndex(m_appearance->findData(int(appearance.appearanceSetting())));
    // Connected only after the current index is set, so showing the stored setting does not store
    // it again.
    connect(m_appearance, &QComboBox::currentIndexChanged, this, [this, &appearance](int index) {
        appearance.storeAppearanceSetting(AppearanceSetting(m_appearance->itemData(index).toInt()));
    });
    auto* row = new QHBoxLayout;
    row->addWidget(m_appearance);
    row->addStretch();
    auto* form = new QFormLayout;
    form->addRow(tr("Appearance:"), row);
    static_cast<QVBoxLayout*>(page->layout())->addSpacing(4);
    static_cast<QVBoxLayout*>(page->layout())->addLayout(form);
}

// The updater is captured by reference in two lambdas, so it must outlive the dialog; each item's
// data is its interval in seconds.
void PreferencesController::addUpdatesPage(app::SoftwareUpdater& updater)
{
    QWidget* page = newPage(m_tabView, tr("Updates"));
    m_checkInterval = new QComboBox;
    const QList<std::pair<QString, double>> intervals{
        {tr("Hourly"), 3600.0}, {tr("Daily"), 86400.0}, {tr("Weekly"), 604800.0}, {tr("Monthly"), 2629800.0}};
    for (const auto& [title, seconds] : intervals)
        m_checkInterval->addItem(title, seconds);
    // An interval set elsewhere shows as the nearest longer choice.
    int current = int(intervals.size()) - 1;
    for (int i = 0; i < intervals.size(); ++i) {
        if (updater.updateCheckInterval() <= intervals[i].second) {
            current = i;
            break;
        }
    }
    m_checkInterval->setCurrentIndex(current);
    // Connected after the selection is set, so opening the page writes no interval.
    connect(m_checkInterval, &QComboBox::currentIndexChanged, this, [this, &updater](int index) {
        updater.setUpdateCheckInterval(m_checkInterval->itemData(index).toDouble());
    });
    auto* checkNow = new QPushButton(tr("Check Now"));
    connect(checkNow, &QPushButton::clicked, this, [&updater] { updater.checkForUpdates(); });
    auto* row = new QHBoxLayout;
    row->addWidget(m_checkInterval);
    row->addStretch();
    row->addWidget(checkNow);
    auto* form = new QFormLayout;
    form->addRow(tr("Check for updates:"), row);
    static_cast<QVBoxLayout*>(page->layout())->addLayout(form);
    finishPage(page);
}

// Any toggle, on or off, marks the cache for clearing, even one undone before closing; only
// turning the reading off shows the warning.
void PreferencesController::retrieveEXIFInformationHasChanged(bool retrieve)
{
    m_clearCache = true;
    if (retrieve)
        return;
    AlertRequest alert;
    alert.messageText = tr("Sorting By EXIF Digital Camera Date will not work correctly.");
    alert.informativeText = tr(
        "Disabling the retrieval of EXIF and shooting date information can dramatically speed up the "
        "performance of the program when adding  new files, especially if those files contain visual "
        "information and are located on slow or networked drives.\n\nIt will, however, also mean that "
        "the 'Sort by EXIF digital camera date' feature will not work correctly.\n\n");
    alert.buttons = {tr("OK")};
    m_prompter.runAlert(alert);
}

// exec blocks until ok accepts or the window is closed; either way the result is whether the
// photo-information box was ever toggled.
bool PreferencesController::run()
{
    exec();
    return m_clearCache;
}

void PreferencesController::ok()
{
    accept();
}

} // namespace corvantis
