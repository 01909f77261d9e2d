#pragma once

#include "presets/Preset.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

namespace corvantis {

class ActionList;
class PresetsHost;
class Prompter;

// The one store of presets: the preset files of the presets folder in the user's order (kept in
// "order.txt"), saving the main window's action list into a preset file, applying one, and moving
// presets in and out of the folder. Main thread only.
class PresetsManager {
public:
    // `folder` is the presets folder; empty means "Presets" in the application-support folder.
    PresetsManager(PresetsHost& host, Prompter& prompter, QString folder = {});
    virtual ~PresetsManager();

    // The store installed at start-up, or null before.
    [[nodiscard]] static PresetsManager* sharedInstance();
    static void setSharedInstance(PresetsManager* manager);

    [[nodiscard]] static QString presetsFileExtension() { return QStringLiteral(".cvts_preset"); }

    [[nodiscard]] const std::vector<std::shared_ptr<Preset>>& presetArray() const { return m_presetArray; }
    [[nodiscard]] const QHash<QString, std::shared_ptr<Preset>>& presetByPath() const
    {
        return m_presetByPath;
    }

    [[nodiscard]] QString orderFilePath() const;
    [[nodiscard]] QString localFolder() const { return m_folder; }
    bool savePresetNamed(const QString& name);
    bool savePresetToPath(const QString& path);
    void deletePresetAtPath(const QString& path);
    [[nodiscard]] static QString sanitizedFileName(const QString& name);
    [[nodiscard]] QString pathForPresetNamed(const QString& name) const;
    // Says so in an alert when the order file cannot be written; the old one stays.
    bool writeOrder();
    void readOrder();
    [[nodiscard]] bool isNameAvailable(const QString& name) const;
    [[nodiscard]] QString uniqueName(const QString& name) const;
    void createFolderIfNeeded();
    bool applyPresetAtPath(const QString& path);
    bool applyPresetAtIndex(qsizetype index);
    void exportSelectedPresets();
    void copyPresetFile(const QString& source, const QString& destinationFolder);
    void importPresets();
    bool importOldFormatPreset(const QString& path);
    bool importPresetFile(const QString& path);
    void handleDoubleClickedPresetFile(const QString& path);
    void loadPresets();
    // Null for an index outside the list.
    [[nodiscard]] std::shared_ptr<Preset> presetAtIndex(qsizetype index) const;
    [[nodiscard]] qsizetype count() const { return static_cast<qsizetype>(m_presetArray.size()); }
    void movePresets(const QSet<qsizetype>& rows, qsizetype target);

    [[nodiscard]] bool loadAndApplyPresetWithPath(const QString& path) { return applyPresetAtPath(path); }
    void presetFileWasDoubleClickedWithPath(const QString& path) { handleDoubleClickedPresetFile(path); }

    // Writes {"compositeAction": list, "minimumVersion": 11} atomically as an XML property list.
    [[nodiscard]] static bool writePresetFile(const QString& path, const QVariantMap& flatParameterList);
    // The "compositeAction" dictionary of a preset file, or none when the file is no property-list
    // dictionary holding one.
    [[nodiscard]] static std::optional<QVariantMap> readCompositeAction(const QString& path);
    // Why an action list has no step the registry can create ("holds no steps."), or empty when it has
    // one: the hosts' answer for `PresetsHost::whyStepsCannotRun`.
    [[nodiscard]] static QString whyStepsCannotRun(const QVariantMap& list, const ActionList& registry);

    [[nodiscard]] PresetsHost& host() const { return m_host; }
    [[nodiscard]] Prompter& prompter() const { return m_prompter; }

private:
    [[nodiscard]] bool isInsideLocalFolder(const QString& path) const;
    // Copies a file into the folder under the unique form of `name`, never over an existing file.
    bool copyIntoFolderAs(const QString& source, const QString& name);
    // Imports the preset file at `path` as `name`, after asking about the list files it reads.
    bool importActionList(const QString& path, const QString& name);
    // The file as it is when the user kept everything (`kept` equals `read`), else a new preset file.
    bool storeImported(const QString& path, const QString& name, const QVariantMap& read,
                       const QVariantMap& kept);
    // The one alert for a preset file that was not applied.
    void tellNotApplied(const QString& messageText, const QString& informativeText);
    // The action list of the file at `path`, when it holds a step the window can run; otherwise one
    // alert says why and ends with `outcome` ("Nothing was changed.").
    [[nodiscard]] std::optional<QVariantMap> runnableActionList(const QString& path, const QString& outcome);
    // "“file” holds no steps.": why the preset file at `path` holding `composite` cannot be applied, or
    // empty when it can.
    [[nodiscard]] QString refusalOf(const QString& path, const QVariantMap& composite) const;

    PresetsHost& m_host;
    Prompter& m_prompter;
    QString m_folder;
    std::vector<std::shared_ptr<Preset>> m_presetArray;
    QHash<QString, std::shared_ptr<Preset>> m_presetByPath;
    bool m_orderWriteFailed = false;
    // Why each refused file of the running import was refused, one sentence each.
    QStringList m_importRefusals;
};

} // namespace corvantis
