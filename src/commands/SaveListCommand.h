#pragma once

#include "commands/PreviewCommand.h"

namespace corvantis::app {

// `corvantis save-list [options] --actions FILE --format 0|1|2 [--only-affected] --output OUT PATH...`:
// the preview, then the file list written to OUT instead of renaming: per line the current name and
// the new name (format 0), the new name (1), or the full path and the new name (2), tab-separated.
// Exit status 1 when the list could not be written.
class SaveListCommand : public PreviewCommand {
public:
    using PreviewCommand::PreviewCommand;

    [[nodiscard]] static QString helpText();

protected:
    [[nodiscard]] QString commandName() const override { return QStringLiteral("save-list"); }
    [[nodiscard]] QString commandHelpText() const override { return helpText(); }
    [[nodiscard]] OptionAnswer
    parseCommandOption(const QString& argument, bool hasValue,
                       const std::function<std::optional<QString>()>& takeValue) override;
    [[nodiscard]] int checkCommandOptions() override;
    [[nodiscard]] std::unique_ptr<HeadlessEngineHost> makeHost(StoreStack* stack,
                                                               const EngineSnapshot& snapshot) override;
    [[nodiscard]] bool afterPreview(RenameEngine& engine, HeadlessEngineHost& host, ProgressInfo& progress,
                                    StoreContext& mainContext, const GlobalSettings& settings) override;

private:
    int m_format = -1;
    bool m_onlyAffected = false;
    QString m_output;
};

} // namespace corvantis::app
