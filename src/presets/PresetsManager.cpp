/*
 * Keeps the preset files of the presets folder in the user's order and moves action lists between
 * them and the main window through PresetsHost. loadPresets lists the files with the preset
 * extension, readOrder rearranges them after order.txt, and writeOrder writes the result back.
 * m_presetArray (the order) and m_presetByPath (the lookup) are always replaced together. Saving
 * writes a property list holding the composite action. Applying or importing reads it back,
 * refuses an unreadable or unrunnable list with an alert, and for files from outside asks about
 * their list files through OutsideListFiles before copying or rewriting them into the folder.
 */
#include "presets/PresetsManager.h"

#include "actions/FlatParameterList.h"
#include "actions/UnicodeText.h"
#include "actions/classic/ActionList.h"
#include "core/SandboxHelper.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "platform/Prompter.h"
#include "presets/OutsideListFiles.h"
#include "presets/PresetsHost.h"
#include "platform/Folders.h"
#include "toolkit/commons/StringHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace corvantis {
namespace {

// Set only through setSharedInstance. The destructor of the manager it points to clears it, so it
// is not left pointing at that destroyed manager.
PresetsManager* g_sharedInstance = nullptr;

// Written into every preset file under "minimumVersion", next to the action list.
constexpr int kMinimumVersion = 11;
// The highest suffix uniqueName tries: "Name 1" up to "Name 100000".
constexpr int kLargestNameNumber = 100000;
// Steps an alert names of a list it refuses; the rest are summed up as "…".
constexpr qsizetype kNamedSteps = 3;

QString tr(const char* text)
{
    return QCoreApplication::translate("PresetsManager", text);
}

QString baseNameWithoutLastExtension(const QString& path)
{
    // completeBaseName drops only the last extension: "a.b.cvts_preset" gives "a.b".
    return QFileInfo(path).completeBaseName();
}

// "“Name.cvts_preset”" of the file at the path, as alerts quote it.
QString quotedFileName(const QString& path)
{
    return u'\u201c' + displayedText(QFileInfo(path).fileName()) + u'\u201d';
}

QString damagedFileSentence(const QString& path)
{
    return tr("%1 is damaged or is not a preset file.").arg(quotedFileName(path));
}

// A path holding a line break would split its line of the order file: it is written percent-encoded
// after this marker, which no path written there begins with (they are absolute). Every other line is
// the path itself, as older order files hold them.
const QString kEncodedOrderLinePrefix = QStringLiteral("percent-encoded:");

QString orderLineOf(const QString& path)
{
    // Example: "a\nb" becomes the prefix followed by "a%0Ab". Percent-encoding leaves only ASCII,
    // so fromLatin1 loses nothing and the line holds no break.
    if (!path.contains(u'\n')) {
        return path;
    }
    return kEncodedOrderLinePrefix + QString::fromLatin1(QUrl::toPercentEncoding(path));
}

QString pathOfOrderLine(const QString& line)
{
    // A line without the prefix is taken as a plain path, which is how older order files are read.
    if (!line.startsWith(kEncodedOrderLinePrefix)) {
        return line;
    }
    return QString::fromUtf8(
        QByteArray::fromPercentEncoding(line.mid(kEncodedOrderLinePrefix.size()).toLatin1()));
}

// The canonical form of a folder path with a trailing separator, so that ".../Presets Old" is not
// taken for a place inside ".../Presets".
QString canonicalFolderPrefix(const QString& folder)
{
    // canonicalFilePath is empty when the folder does not exist, and the cleaned path stands in
    // for it. Either way "/x/Presets" becomes "/x/Presets/".
    QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty()) {
        canonical = QDir::cleanPath(folder);
    }
    return canonical.endsWith(u'/') ? canonical : canonical + u'/';
}

} // namespace

// An empty folder means the "Presets" folder under the application support folder. The folder is
// created before loading, and loadPresets may already alert through the prompter if the order file
// cannot be written.
PresetsManager::PresetsManager(PresetsHost& host, Prompter& prompter, QString folder)
    : m_host(host)
    , m_prompter(prompter)
    , m_folder(folder.isEmpty() ? SandboxHelper::getApplicationSupportFolderPath() + u"/Presets"
                                : std::move(folder))
{
    createFolderIfNeeded();
    loadPresets();
}

PresetsManager::~PresetsManager()
{
    if (g_sharedInstance == this) {
        g_sharedInstance = nullptr;
    }
}

PresetsManager* PresetsManager::sharedInstance()
{
    return g_sharedInstance;
}

void PresetsManager::setSharedInstance(PresetsManager* manager)
{
    g_sharedInstance = manager;
}

QString PresetsManager::orderFilePath() const
{
    // order.txt lacks the preset extension, so loadPresets never lists it as a preset.
    return m_folder + u"/order.txt";
}

bool PresetsManager::savePresetNamed(const QString& name)
{
    // The empty name would make the hidden file ".cvts_preset", which no listing shows.
    if (name.isEmpty()) {
        return false;
    }
    // The path comes from the name without uniqueName, so a preset with the same file name is
    // written over.
    return savePresetToPath(pathForPresetNamed(name));
}

bool PresetsManager::savePresetToPath(const QString& path)
{
    // Written over the old file atomically: a failed write keeps the preset that was there.
    return writePresetFile(path, m_host.getFlatParameterList());
}

bool PresetsManager::writePresetFile(const QString& path, const QVariantMap& flatParameterList)
{
    // The keys match readCompositeAction: "compositeAction" holds the list and "minimumVersion"
    // the constant above.
    const QVariantMap content{{QStringLiteral("compositeAction"), flatParameterList},
                              {QStringLiteral("minimumVersion"), qint64{kMinimumVersion}}};
    return plist::writeFile(path, content).ok();
}

// Returns empty at the first step the registry can create. Otherwise it collects the distinct
// unknown action names, quoted, in step order. Example: steps A, B, A, C, D, none known, give
// "holds no step this program can run (“A”, “B”, “C”, …)." With no steps at all, the malformed
// count from FlatParameterList::steps chooses between the two "holds no steps" sentences.
QString PresetsManager::whyStepsCannotRun(const QVariantMap& list, const ActionList& registry)
{
    int malformed = 0;
    const std::vector<FlatParameterListStep> steps = FlatParameterList::steps(list, &malformed);
    QStringList unknown;
    for (const FlatParameterListStep& step : steps) {
        if (registry.canCreateActionForName(step.actionName)) {
            return {};
        }
        const QString quoted = u'\u201c' + displayedText(step.actionName) + u'\u201d';
        if (!unknown.contains(quoted)) {
            unknown.append(quoted);
        }
    }
    if (unknown.isEmpty()) {
        return malformed == 0 ? tr("holds no steps.")
                              : tr("holds no steps, only entries that are not steps.");
    }
    QString named = unknown.mid(0, kNamedSteps).join(QStringLiteral(", "));
    if (unknown.size() > kNamedSteps) {
        named += QStringLiteral(", \u2026");
    }
    return tr("holds no step this program can run (%1).").arg(named);
}

// nullopt when the file cannot be read, its root is not a dictionary, or "compositeAction" is
// missing or not a dictionary. The exact meta-type checks refuse values of other types instead of
// letting toMap convert them.
std::optional<QVariantMap> PresetsManager::readCompositeAction(const QString& path)
{
    const auto root = plist::readFile(path);
    if (!root.ok() || root.value().metaType().id() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    const QVariant composite = root.value().toMap().value(QStringLiteral("compositeAction"));
    if (composite.metaType().id() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    return composite.toMap();
}

void PresetsManager::deletePresetAtPath(const QString& path)
{
    // Only the file is removed. The preset stays in m_presetArray until the next loadPresets.
    QFile::remove(path);
}

QString PresetsManager::sanitizedFileName(const QString& name)
{
    // Example: "a/b.c" becomes "a:b_c". Different names can thus share one file, which
    // isNameAvailable accounts for.
    QString sanitized = name;
    sanitized.replace(u'/', u':');
    sanitized.replace(u'.', u'_');
    return sanitized;
}

QString PresetsManager::pathForPresetNamed(const QString& name) const
{
    return m_folder + u'/' + sanitizedFileName(name) + presetsFileExtension();
}

bool PresetsManager::writeOrder()
{
    QString text;
    // One line per preset, in array order, each ending in a line break, so an empty array writes
    // an empty file.
    for (const auto& preset : m_presetArray) {
        text += orderLineOf(preset->path()) + u'\n';
    }
    // A failed write keeps the old order file, and the user hears of it once, not at every reload.
    const auto written = writeFileAtomically(orderFilePath(), text.toUtf8());
    // m_orderWriteFailed holds the last outcome. Only a failure after a success (or the first
    // write) alerts, and a later success re-arms the alert.
    const bool firstFailure = !written && !m_orderWriteFailed;
    m_orderWriteFailed = !written;
    if (firstFailure) {
        AlertRequest alert;
        alert.style = AlertRequest::Style::Warning;
        alert.messageText = tr("The order of the presets could not be saved.");
        alert.informativeText = written.error().describe();
        alert.buttons = {tr("OK")};
        (void)m_prompter.runAlert(alert);
    }
    return written.ok();
}

void PresetsManager::readOrder()
{
    QFile file(orderFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    const QByteArray bytes = file.readAll();
    const QString text = QString::fromUtf8(bytes);
    // The bytes must survive a UTF-8 round trip unchanged, otherwise the file is not used.
    if (text.toUtf8() != bytes) {
        return; // not UTF-8: the listing order stands
    }
    std::vector<std::shared_ptr<Preset>> ordered;
    QHash<QString, std::shared_ptr<Preset>> byPath;
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    // A line whose path is unknown or already taken is dropped. Paths must match the form
    // loadPresets builds (folder + "/" + entry), so another spelling of the same file does not
    // match.
    for (const QString& line : lines) {
        const QString path = pathOfOrderLine(line);
        const auto found = m_presetByPath.constFind(path);
        if (found != m_presetByPath.constEnd() && !byPath.contains(path)) {
            ordered.push_back(found.value());
            byPath.insert(path, found.value());
        }
    }
    // Presets the file does not list come first, the last of the listing at the very top.
    for (const auto& preset : m_presetArray) {
        if (!byPath.contains(preset->path())) {
            ordered.insert(ordered.begin(), preset);
            byPath.insert(preset->path(), preset);
        }
    }
    m_presetArray = std::move(ordered);
    m_presetByPath = std::move(byPath);
}

bool PresetsManager::isNameAvailable(const QString& name) const
{
    // Both names are compared in composedForm. The listed check uses m_presetArray as last loaded;
    // the file check looks at the disk now.
    const QString wanted = composedForm(name);
    const bool listed = std::any_of(m_presetArray.begin(), m_presetArray.end(), [&](const auto& preset) {
        return composedForm(preset->name()) == wanted;
    });
    // Different names can share one file ("a.b" and "a_b"): a name whose file exists is taken too.
    return !listed && !QFileInfo::exists(pathForPresetNamed(name));
}

QString PresetsManager::uniqueName(const QString& name) const
{
    // Example: with "Name" and "Name 1" taken, the result is "Name 2".
    if (isNameAvailable(name)) {
        return name;
    }
    for (int number = 1; number <= kLargestNameNumber; ++number) {
        const QString candidate = name + u' ' + QString::number(number);
        if (isNameAvailable(candidate)) {
            return candidate;
        }
    }
    // After all numbers are taken, this fixed text is returned as the name.
    return QStringLiteral("could not find alternative name");
}

void PresetsManager::createFolderIfNeeded()
{
    // The result of makeFolder is not checked. If the folder is still missing, loadPresets finds
    // no entries.
    if (!QFileInfo::exists(m_folder)) {
        (void)makeFolder(m_folder);
    }
}

bool PresetsManager::applyPresetAtPath(const QString& path)
{
    // On refusal the alert ends with "Nothing was changed." Unlike an outside file in
    // handleDoubleClickedPresetFile, no list-file question is asked here.
    const auto composite = runnableActionList(path, tr("Nothing was changed."));
    if (!composite) {
        return false;
    }
    m_host.setFlatParameterList(*composite);
    m_host.switchToActionPanelButDontForceSidebarToOpen();
    return true;
}

bool PresetsManager::applyPresetAtIndex(qsizetype index)
{
    // An index out of range gives false without an alert.
    const auto preset = presetAtIndex(index);
    return preset && applyPresetAtPath(preset->path());
}

void PresetsManager::loadPresets()
{
    std::vector<std::shared_ptr<Preset>> listed;
    QHash<QString, std::shared_ptr<Preset>> byPath;
    // Hidden files are included, so a preset whose name begins with a dot is listed. The unsorted
    // listing is only a starting order, and readOrder replaces it.
    const QStringList entries =
        QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString& entry : entries) {
        if (!entry.endsWith(presetsFileExtension())) {
            continue;
        }
        const QString path = m_folder + u'/' + entry;
        auto preset =
            std::make_shared<Preset>(entry.left(entry.size() - presetsFileExtension().size()), path);
        listed.push_back(preset);
        byPath.insert(path, preset);
    }
    m_presetArray = std::move(listed);
    m_presetByPath = std::move(byPath);
    readOrder();
    // Writing right after reading brings the order file in step with the folder, dropping lines
    // for presets that are gone and adding new ones.
    writeOrder();
}

std::shared_ptr<Preset> PresetsManager::presetAtIndex(qsizetype index) const
{
    // Null for any index outside 0 to count() - 1.
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    return m_presetArray[static_cast<std::size_t>(index)];
}

// target is an insertion index in the old array, and each moved row before it lowers it by one.
// Example: five presets, rows {0, 1}, target 3 give adjustedTarget 1 and kept [p2, p3, p4], then
// [p2, p0, p1, p3, p4]. Moved presets keep their relative order, and rows out of range are
// ignored. m_presetByPath needs no change because the set of presets is the same.
void PresetsManager::movePresets(const QSet<qsizetype>& rows, qsizetype target)
{
    std::vector<std::shared_ptr<Preset>> moved;
    std::vector<std::shared_ptr<Preset>> kept;
    qsizetype adjustedTarget = target;
    for (qsizetype index = 0; index < count(); ++index) {
        if (rows.contains(index)) {
            moved.push_back(m_presetArray[static_cast<std::size_t>(index)]);
            if (index < target) {
                --adjustedTarget;
            }
        } else {
            kept.push_back(m_presetArray[static_cast<std::size_t>(index)]);
        }
    }
    // The clamp keeps a target past the end or below zero inside kept.
    adjustedTarget = std::clamp<qsizetype>(adjustedTarget, 0, static_cast<qsizetype>(kept.size()));
    kept.insert(kept.begin() + adjustedTarget, moved.begin(), moved.end());
    m_presetArray = std::move(kept);
    writeOrder();
}

bool PresetsManager::isInsideLocalFolder(const QString& path) const
{
    // canonicalFilePath resolves links and is empty for a missing file, which counts as outside.
    const QString file = QFileInfo(path).canonicalFilePath();
    return !file.isEmpty() && file.startsWith(canonicalFolderPrefix(m_folder));
}

bool PresetsManager::copyIntoFolderAs(const QString& source, const QString& name)
{
    // QFile::copy never replaces an existing file.
    return QFile::copy(source, pathForPresetNamed(uniqueName(name)));
}

void PresetsManager::exportSelectedPresets()
{
    OpenPanelRequest panel;
    panel.canChooseFiles = false;
    panel.canChooseDirectories = true;
    panel.canCreateDirectories = true;
    // Only directories can be chosen, and only the first chosen path is used as the destination.
    panel.allowedFileTypes = {QStringLiteral("cvts_preset")};
    panel.message = tr("Please select the folder to which you want to export the preset(s):");
    const auto chosen = m_prompter.runOpenPanel(panel);
    if (chosen && !chosen->isEmpty()) {
        QList<int> rows = m_host.presetsSelectionIndexes();
        // Sorted, so copies and their overwrite questions follow table order.
        std::sort(rows.begin(), rows.end());
        for (const int row : rows) {
            if (const auto preset = presetAtIndex(row)) { // a stale selection row is skipped
                copyPresetFile(preset->path(), chosen->first());
            }
        }
    }
    // The list is reloaded even when the panel was cancelled.
    loadPresets();
    m_host.reloadPresetsTable();
}

void PresetsManager::copyPresetFile(const QString& source, const QString& destinationFolder)
{
    const QString destination = destinationFolder + u'/' + QFileInfo(source).fileName();
    // exists() follows a link and is false for a dangling one, so isSymLink catches a link at the
    // destination too.
    if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink()) {
        AlertRequest alert;
        alert.style = AlertRequest::Style::Warning;
        alert.messageText =
            QStringLiteral("A preset file called '%1' already exists in this location.").arg(displayedText(source));
        alert.informativeText = tr("Do you wish to overwrite the existing file?");
        alert.buttons = {tr("Overwrite"), tr("Skip")};
        // Button 0 is "Overwrite". The old file is removed first because QFile::copy does not
        // replace an existing one.
        if (m_prompter.runAlert(alert) != 0) {
            return;
        }
        QFile::remove(destination);
    }
    QFile::copy(source, destination);
}

void PresetsManager::importPresets()
{
    OpenPanelRequest panel;
    panel.allowsMultipleSelection = true;
    panel.allowedFileTypes = {QStringLiteral("cvts_preset"), QStringLiteral("plist")};
    panel.message = tr("Please locate the presets to be imported:");
    // Cleared per import run. Each failed file adds one sentence, and all of them are shown
    // together after the reload.
    m_importRefusals.clear();
    bool allImported = true;
    if (const auto chosen = m_prompter.runOpenPanel(panel)) {
        for (const QString& path : *chosen) {
            // The suffix chooses the reader: "cvts_preset" files are read as presets, every other
            // chosen file goes to the old-format check.
            const bool imported = QFileInfo(path).suffix() == u"cvts_preset" ? importPresetFile(path)
                                                                             : importOldFormatPreset(path);
            allImported = allImported && imported;
        }
    }
    loadPresets();
    m_host.reloadPresetsTable();
    m_host.showPresetPanel();
    if (!allImported) {
        AlertRequest alert;
        alert.style = AlertRequest::Style::Critical;
        alert.messageText = tr("One or more presets could not be imported.");
        alert.informativeText = m_importRefusals.join(u'\n');
        alert.buttons = {tr("OK")};
        (void)m_prompter.runAlert(alert);
    }
}

bool PresetsManager::importPresetFile(const QString& path)
{
    return importActionList(path, baseNameWithoutLastExtension(path));
}

bool PresetsManager::importOldFormatPreset(const QString& path)
{
    static const QString kSuffixes[] = {QStringLiteral(".cvts8preset.plist"),
                                        QStringLiteral(".vntg8preset.plist")};
    const QString fileName = QFileInfo(path).fileName();
    const auto suffix = std::find_if(std::begin(kSuffixes), std::end(kSuffixes),
                                     [&](const QString& candidate) { return fileName.endsWith(candidate); });
    if (suffix == std::end(kSuffixes)) {
        m_importRefusals.append(tr("%1 is not a preset file.").arg(quotedFileName(path)));
        return false;
    }
    return importActionList(path, fileName.left(fileName.size() - suffix->size()));
}

bool PresetsManager::importActionList(const QString& path, const QString& name)
{
    // Outside input: only a property list holding an action list becomes a preset, and the list files
    // it reads stay only when the user keeps them.
    const auto composite = readCompositeAction(path);
    if (!composite) {
        m_importRefusals.append(damagedFileSentence(path));
        return false;
    }
    // Refused before any question about its list files: it would never be applied.
    if (const QString refusal = refusalOf(path, *composite); !refusal.isEmpty()) {
        m_importRefusals.append(refusal);
        return false;
    }
    // The list is checked in order: readable, runnable, list-file question, then stored. A failure
    // at any step adds one refusal.
    if (!storeImported(path, name, *composite,
                       OutsideListFiles::confirmed(m_prompter, *composite, QFileInfo(path).fileName()))) {
        m_importRefusals.append(
            tr("%1 could not be copied into the presets folder.").arg(quotedFileName(path)));
        return false;
    }
    return true;
}

bool PresetsManager::storeImported(const QString& path, const QString& name, const QVariantMap& read,
                                   const QVariantMap& kept)
{
    // When the user kept everything, the source file is copied byte for byte. Otherwise a new file
    // is written holding only the kept list and the minimum version. Both go under a unique name.
    if (kept == read) {
        return copyIntoFolderAs(path, name);
    }
    return writePresetFile(pathForPresetNamed(uniqueName(name)), kept);
}

void PresetsManager::tellNotApplied(const QString& messageText, const QString& informativeText)
{
    AlertRequest failed;
    failed.style = AlertRequest::Style::Warning;
    failed.messageText = messageText;
    failed.informativeText = informativeText;
    failed.buttons = {tr("OK")};
    (void)m_prompter.runAlert(failed);
}

QString PresetsManager::refusalOf(const QString& path, const QVariantMap& composite) const
{
    const QString why = m_host.whyStepsCannotRun(composite);
    // Example: “X.cvts_preset” holds no steps.
    return why.isEmpty() ? QString() : quotedFileName(path) + u' ' + why;
}

// outcome ends both alerts. The list is returned only when it is readable and has a step the
// window can run.
std::optional<QVariantMap> PresetsManager::runnableActionList(const QString& path, const QString& outcome)
{
    const auto composite = readCompositeAction(path);
    if (!composite) {
        // The user chose it: a damaged preset says so instead of doing nothing.
        tellNotApplied(tr("The preset file could not be opened."),
                       damagedFileSentence(path) + u' ' + outcome);
        return std::nullopt;
    }
    // A list without a step the window can run would leave the window its placeholder step, which
    // renames every file: such a preset is as damaged as an unreadable one.
    if (const QString refusal = refusalOf(path, *composite); !refusal.isEmpty()) {
        tellNotApplied(tr("The preset cannot be applied."), refusal + u' ' + outcome);
        return std::nullopt;
    }
    return composite;
}

void PresetsManager::handleDoubleClickedPresetFile(const QString& path)
{
    if (isInsideLocalFolder(path)) {
        (void)applyPresetAtPath(path);
    } else {
        AlertRequest alert;
        alert.messageText = tr("Do you want to import the preset file?");
        alert.buttons = {tr("Import & Load"), tr("Load")};
        // Button 0 is "Import & Load". The question comes before the file is read, so a refused
        // file is not imported or loaded whichever the answer.
        const bool import = m_prompter.runAlert(alert) == 0;
        // Loading reads the list files as much as importing does: the user is asked either way.
        if (const auto composite = runnableActionList(path, tr("Nothing was imported or changed."))) {
            const QVariantMap kept =
                OutsideListFiles::confirmed(m_prompter, *composite, QFileInfo(path).fileName());
            if (import) {
                (void)storeImported(path, baseNameWithoutLastExtension(path), *composite, kept);
            }
            // The window gets the confirmed list whether or not it was imported. The store result
            // is not checked.
            m_host.setFlatParameterList(kept);
            m_host.switchToActionPanelButDontForceSidebarToOpen();
        }
    }
    // The folder is reloaded in both cases, picking up an imported preset.
    loadPresets();
    m_host.reloadPresetsTable();
}

} // namespace corvantis
