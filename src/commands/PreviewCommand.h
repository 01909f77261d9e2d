#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace corvantis {
class GlobalSettings;
class HeadlessEngineHost;
class ProgressInfo;
class RenameEngine;
class StoreContext;
class StoreStack;
struct EngineSnapshot;
} // namespace corvantis

namespace corvantis::app {

// `corvantis preview [options] --actions FILE PATH...`: reads the paths into the store, runs the
// preview pipeline with the action list of FILE and prints every selected item's path beside its
// new name. Exit status 0 when all went well, 1 when the run found a problem, 2 for bad usage or an
// action-list file that cannot be used.
//
// The commands that work on a preview (renaming, saving the file list) derive from it: they share
// its options, its checks and its run up to the preview, add options of their own and replace what
// follows the preview.
class PreviewCommand {
public:
    static constexpr int kSuccess = 0;
    static constexpr int kProblem = 1;
    static constexpr int kBadUsage = 2;

    // The arguments after "preview", as the bytes the program was given.
    explicit PreviewCommand(QList<QByteArray> arguments, std::FILE* out = stdout, std::FILE* err = stderr);
    virtual ~PreviewCommand();

    [[nodiscard]] int run();

    [[nodiscard]] static QString helpText();
    // The options every command that starts with a preview takes, for the help texts.
    [[nodiscard]] static QString settingsOptionsHelpText();
    // Writes control characters, invisible characters and backslashes escaped (\t, \n, \r, \\, \xHH,
    // \uHHHH), so every item stays on one line, shows all of itself and no name can steer the terminal.
    [[nodiscard]] static QString escaped(const QString& text);

protected:
    struct Options {
        QString actionsFile;
        QStringList paths;
        int undecodablePaths = 0;
        bool debug = false;
        bool help = false;
        QVariantMap settings; // overrides of the global settings, for this run only
    };
    // What a derived command answers about an option the preview does not know.
    enum class OptionAnswer { Unknown, Taken, BadUsage };

    // --- What a derived command changes.
    [[nodiscard]] virtual QString commandName() const { return QStringLiteral("preview"); }
    [[nodiscard]] virtual QString commandHelpText() const { return helpText(); }
    // One of the command's own options; `takeValue` gives its value (after "=" or the next argument),
    // none when there is none. BadUsage after telling why.
    [[nodiscard]] virtual OptionAnswer
    parseCommandOption(const QString& argument, bool hasValue,
                       const std::function<std::optional<QString>()>& takeValue);
    // After the common checks: kSuccess, or kBadUsage after telling why.
    [[nodiscard]] virtual int checkCommandOptions() { return kSuccess; }
    // A command that brings its own action list and settings (a droplet) takes no --actions file.
    [[nodiscard]] virtual bool takesActionsFile() const { return true; }
    // The action list of the run: the --actions file unless the command brings its own. An error is
    // told and refuses the run.
    [[nodiscard]] virtual std::optional<QVariant> readActionList(const Options& options);
    // The global settings of the run, before the options override them.
    [[nodiscard]] virtual GlobalSettings baseSettings() const;
    // Whether a step that cannot run refuses the whole run instead of being skipped.
    [[nodiscard]] virtual bool refusesDamagedSteps() const { return false; }
    [[nodiscard]] virtual std::unique_ptr<HeadlessEngineHost> makeHost(StoreStack* stack,
                                                                       const EngineSnapshot& snapshot);
    // The work after the preview, on the main thread with the engine idle; NO when it found a problem.
    // The preview prints the new names and the problems the preview recorded.
    [[nodiscard]] virtual bool afterPreview(RenameEngine& engine, HeadlessEngineHost& host,
                                            ProgressInfo& progress, StoreContext& mainContext,
                                            const GlobalSettings& settings);

    void error(const QString& message);
    void write(std::FILE* stream, const QString& text);

    std::FILE* m_out;
    std::FILE* m_err;

private:
    [[nodiscard]] int parse(Options& options);
    [[nodiscard]] int runWith(const Options& options);

    QList<QByteArray> m_arguments;
};

} // namespace corvantis::app
