/*
 * Runs the save-list command on top of the preview. Option parsing collects the format, the
 * only-affected flag and the output path, and checkCommandOptions refuses to go on without the
 * format and the output path. makeHost supplies a host that records how the saving ended, and
 * afterPreview runs the engine's file-list pipeline instead of renaming. The host's two completion
 * calls are how the pipeline reports back: one marks the list saved, the other means it was not
 * written and lists the run's errors. afterPreview reads those flags only after waiting for the
 * engine to go idle.
 */
#include "commands/SaveListCommand.h"

#include "engine/HeadlessEngineHost.h"
#include "engine/ProgressInfo.h"
#include "engine/RenameEngine.h"
#include "store/StoreContext.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace corvantis::app {

namespace {

// Tells whether the list was saved, and lists the run's problems when it was not.
class SaveListHost : public HeadlessEngineHost {
public:
    using HeadlessEngineHost::HeadlessEngineHost;

    // The format is not needed here: only the fact that the list was saved is kept.
    void showFileListSavingCompletionDialog(int format) override
    {
        (void)format;
        m_saved = true;
    }
    // Called when the list was not written: the run's errors say why.
    void showCompletionDialog() override { m_toldFailure = writeProcessingErrors() > 0; }

    [[nodiscard]] bool saved() const { return m_saved; }
    // True only when the failure call listed at least one error; afterPreview then adds no message
    // of its own.
    [[nodiscard]] bool toldFailure() const { return m_toldFailure; }

private:
    bool m_saved = false;
    bool m_toldFailure = false;
};

} // namespace

QString SaveListCommand::helpText()
{
    const QString description = QStringLiteral(
        "Usage: corvantis save-list [options] --actions FILE --format 0|1|2 --output OUT PATH...\n"
        "\n"
        "Reads the files and folders at PATH, applies the action list in FILE (a property list holding\n"
        "a flat parameter list) and writes the list of new names to OUT instead of renaming anything.\n"
        "One line per selected item, in UTF-8, in the order of the names with their numbers:\n"
        "  --format 0                     current name, a tab, new name\n"
        "  --format 1                     new name\n"
        "  --format 2                     full path, a tab, new name\n"
        "  --only-affected                only the items whose name changes\n"
        "  --output OUT                   the file to write; an existing one is replaced when the new\n"
        "                                 list is complete\n"
        "Counts and problems go to standard error.\n"
        "\n");
    const QString exitStatus = QStringLiteral(
        "\n"
        "Exit status: 0 when the list was written and all went well, 1 when it was not written or the\n"
        "run found a problem, 2 for bad usage or an action list that cannot be used.\n");
    // The help is the command's own text, then the shared settings options, then the exit status.
    return description + settingsOptionsHelpText() + exitStatus;
}

PreviewCommand::OptionAnswer
SaveListCommand::parseCommandOption(const QString& argument, bool hasValue,
                                    const std::function<std::optional<QString>()>& takeValue)
{
    // A bare flag only: given with an attached value it matches no branch and is reported Unknown.
    if (argument == u"--only-affected" && !hasValue) {
        m_onlyAffected = true;
        return OptionAnswer::Taken;
    }
    if (argument == u"--format") {
        const auto value = takeValue();
        // Only the exact strings 0, 1 and 2 pass, so toInt below cannot fail; a missing value is
        // bad usage as well.
        if (!value || (*value != u"0" && *value != u"1" && *value != u"2")) {
            error(u"--format takes 0, 1 or 2"_s);
            return OptionAnswer::BadUsage;
        }
        m_format = value->toInt();
        return OptionAnswer::Taken;
    }
    if (argument == u"--output") {
        const auto value = takeValue();
        // An empty value is refused like a missing one, because checkCommandOptions takes an empty
        // path to mean --output never appeared.
        if (!value || value->isEmpty()) {
            error(u"--output needs a file"_s);
            return OptionAnswer::BadUsage;
        }
        m_output = *value;
        return OptionAnswer::Taken;
    }
    return OptionAnswer::Unknown;
}

int SaveListCommand::checkCommandOptions()
{
    // -1 is the initial value, so it means --format was never given.
    if (m_format < 0) {
        error(u"the list format is missing: give it with --format 0, 1 or 2"_s);
        return kBadUsage;
    }
    if (m_output.isEmpty()) {
        error(u"the file to write is missing: give it with --output OUT"_s);
        return kBadUsage;
    }
    return kSuccess;
}

std::unique_ptr<HeadlessEngineHost> SaveListCommand::makeHost(StoreStack* stack,
                                                              const EngineSnapshot& snapshot)
{
    return std::make_unique<SaveListHost>(stack, snapshot);
}

bool SaveListCommand::afterPreview(RenameEngine& engine, HeadlessEngineHost& host, ProgressInfo& progress,
                                   StoreContext& mainContext, const GlobalSettings& settings)
{
    (void)settings;
    // A failed preview stops before the pipeline, so OUT is left untouched.
    if (host.reportedFailure()) {
        error(u"the preview failed; no list was written"_s);
        return false;
    }
    mainContext.reset();
    // The preview's problems are written now, before the pipeline runs; they do not stop the list
    // from being written, but they make afterPreview return false at the end.
    const bool problems = host.writeProcessingErrors() > 0;
    // The path is made absolute and cleaned once, e.g. out/../list.txt started from /work becomes
    // /work/list.txt, and that one string is given to the pipeline and used in every message.
    const QString output = QDir::cleanPath(QFileInfo(m_output).absoluteFilePath());
    engine.processFileListPipeline(&progress, m_format, m_onlyAffected, output);
    engine.waitUntilIdle();
    // The cast relies on host being the SaveListHost that makeHost creates for this command.
    if (!static_cast<SaveListHost&>(host).saved()) {
        // When the host already listed errors, another message would only repeat the failure.
        if (!static_cast<SaveListHost&>(host).toldFailure())
            error(u"the file list was not written: "_s + output);
        return false;
    }
    // Success is reported on standard error, since the list itself goes to the file.
    write(m_err, u"file list written to "_s + output + u'\n');
    return !problems;
}

} // namespace corvantis::app
