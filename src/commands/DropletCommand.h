#pragma once

#include "commands/RenameCommand.h"

namespace corvantis::app {

// `corvantis --droplet LAUNCHER FILES...`: what a droplet runs. With files it renames them with the
// droplet's own action list and global settings, headless and in a process of its own, and exits
// with the status of the run; the application's own settings are neither used nor changed. Without
// files the droplet is opened for editing, which a droplet locked by its author refuses.
class DropletCommand : public RenameCommand {
public:
    // `arguments` are those after "--droplet": the launcher, then the files.
    [[nodiscard]] static int runWithArguments(const QList<QByteArray>& arguments, std::FILE* out = stdout,
                                              std::FILE* err = stderr);

    [[nodiscard]] static QString helpText();

protected:
    DropletCommand(QVariantMap handOver, QList<QByteArray> files, std::FILE* out, std::FILE* err);

    [[nodiscard]] QString commandName() const override { return QStringLiteral("--droplet"); }
    [[nodiscard]] QString commandHelpText() const override { return helpText(); }
    [[nodiscard]] bool takesActionsFile() const override { return false; }
    [[nodiscard]] std::optional<QVariant> readActionList(const Options& options) override;
    [[nodiscard]] GlobalSettings baseSettings() const override;
    [[nodiscard]] bool refusesDamagedSteps() const override { return true; }

private:
    QVariantMap m_handOver;
};

} // namespace corvantis::app
