#pragma once

#include "commands/PreviewCommand.h"

namespace corvantis::app {

// `corvantis rename [options] --actions FILE PATH...`: the preview, then the renaming pipeline in the
// same process. Prints one line per item renamed (its old path, a tab, its new name) and the problems
// on standard error. The confirmations a rename asks for are answered by --yes, --ask or
// --stop-on-error; without one of them the run asks on the terminal, and refuses to start when its
// standard input is not a terminal, so it never waits on a prompt nobody sees.
class RenameCommand : public PreviewCommand {
public:
    enum class Answering { Unset, Yes, Ask, StopOnError };

    // The arguments after "rename"; answers to --ask are read from `in`.
    explicit RenameCommand(QList<QByteArray> arguments, std::FILE* out = stdout, std::FILE* err = stderr,
                           std::FILE* in = stdin);

    [[nodiscard]] static QString helpText();

protected:
    [[nodiscard]] QString commandName() const override { return QStringLiteral("rename"); }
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
    std::FILE* m_in;
    Answering m_answering = Answering::Unset;
    bool m_answeringGivenTwice = false;
};

} // namespace corvantis::app
