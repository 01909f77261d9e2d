#include "commands/RenameCommand.h"

#include "commands/RenamedItemPrinter.h"
#include "engine/FilterManager.h"
#include "engine/HeadlessEngineHost.h"
#include "engine/ProgressInfo.h"
#include "engine/RenameEngine.h"
#include "platform/DisplayName.h"
#include "store/StoreContext.h"

#include <unistd.h>

#include <utility>

using namespace Qt::StringLiterals;

namespace corvantis::app {

namespace {

// Each attempt that finds the counters moved follows another run that took its numbers: only a long
// stream of overlapping runs makes this many.
constexpr int kCounterAttempts = 100;

// The engine host of a rename on the command line: confirmations and problems are answered by the
// option the user gave, or asked on the terminal.
class CommandLineRenameHost : public HeadlessEngineHost {
public:
    CommandLineRenameHost(StoreStack* stack, EngineSnapshot snapshot, RenameCommand::Answering answering,
                          std::FILE* out, std::FILE* err, std::FILE* in)
        : HeadlessEngineHost(stack, std::move(snapshot))
        , m_answering(answering)
        , m_err(err)
        , m_in(in)
        , m_printer(out)
    {
    }

    ConfirmationChoice confirmRename(const QVariantMap& info) override
    {
        return confirm(u"Rename "_s + PreviewCommand::escaped(info.value(u"fullPath"_s).toString()) +
                       u" to \""_s +
                       PreviewCommand::escaped(fileSystemNameFromDisplayName(info.value(u"newName"_s).toString())) +
                       u"\"?"_s);
    }

    ConfirmationChoice confirmSwap(const QVariantMap& info) override
    {
        return confirm(u"Swap the names of "_s +
                       PreviewCommand::escaped(info.value(u"fullPathFirst"_s).toString()) + u" and "_s +
                       PreviewCommand::escaped(info.value(u"fullPathSecond"_s).toString()) + u"?"_s);
    }

    ConfirmationChoice confirmNameCycle(const QVariantMap& info) override
    {
        return confirm(u"Rename the ring of names that begins at "_s +
                       PreviewCommand::escaped(info.value(u"fullPath"_s).toString()) +
                       u" through a temporary name?"_s);
    }

    ConfirmationChoice reportProblem(const QVariantMap& info) override
    {
        // Writes the problem and notes it.
        (void)HeadlessEngineHost::reportProblem(info);
        switch (m_answering) {
        case RenameCommand::Answering::StopOnError:
            write(u"Stopped at the first problem.\n"_s);
            return remember(ConfirmationChoice::Stop);
        case RenameCommand::Answering::Ask:
            return remember(ask(u"[c]ontinue, continue [w]ithout further reports, or [s]top? "_s,
                                {{u'c', ConfirmationChoice::ThisOne},
                                 {u'w', ConfirmationChoice::ThisAndAllLater},
                                 {u's', ConfirmationChoice::Stop}}));
        default:
            // Later problems are recorded and listed at the end.
            return remember(ConfirmationChoice::ThisAndAllLater);
        }
    }

    ConfirmationChoice showITunesWarning() override
    {
        return libraryWarning(
            u"Renaming files in your iTunes Music Library may damage your music library."_s);
    }

    ConfirmationChoice showIPhotoWarning() override
    {
        return libraryWarning(u"Renaming files in your iPhoto Library may damage your library."_s);
    }

    // What the run renamed is printed in the order the items were read (items read at the same place
    // keep the order they were renamed in), each line once nothing can come before it any more.
    void itemsRenamed(const QList<RenamedItem>& items, quint64 settledBelow) override
    {
        m_printer.add(items);
        m_printer.printBelow(settledBelow);
    }
    void expectRenamedItems(size_t items) { m_printer.expect(items); }
    // Prints what is left; answers how many items were renamed.
    size_t printRemainingRenamedItems()
    {
        m_printer.printAll();
        return m_printer.printed();
    }

private:
    struct Key {
        char16_t key;
        ConfirmationChoice choice;
    };

    void write(const QString& text)
    {
        const QByteArray bytes = text.toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_err);
        std::fflush(m_err);
    }

    ConfirmationChoice confirm(const QString& question)
    {
        if (m_answering != RenameCommand::Answering::Ask)
            return remember(ConfirmationChoice::ThisAndAllLater);
        return remember(ask(question + u" [y]es, yes to [a]ll, or [n]o and stop? "_s,
                            {{u'y', ConfirmationChoice::ThisOne},
                             {u'a', ConfirmationChoice::ThisAndAllLater},
                             {u'n', ConfirmationChoice::Stop}}));
    }

    ConfirmationChoice libraryWarning(const QString& warning)
    {
        if (m_answering != RenameCommand::Answering::Ask) {
            write(u"warning: "_s + warning + u'\n');
            return remember(ConfirmationChoice::ThisOne);
        }
        return remember(ask(warning + u" [c]ontinue or [a]bort? "_s,
                            {{u'c', ConfirmationChoice::ThisOne}, {u'a', ConfirmationChoice::Stop}}));
    }

    // Asks until one of the keys is typed; the end of the input stops.
    ConfirmationChoice ask(const QString& prompt, std::initializer_list<Key> keys)
    {
        for (;;) {
            write(prompt);
            char line[256];
            if (!std::fgets(line, sizeof line, m_in)) {
                write(u"\n"_s);
                return ConfirmationChoice::Stop;
            }
            const QString answer = QString::fromUtf8(line).trimmed().toLower();
            for (const Key& key : keys) {
                if (!answer.isEmpty() && answer.front() == QChar(key.key))
                    return key.choice;
            }
        }
    }

    RenameCommand::Answering m_answering;
    std::FILE* m_err;
    std::FILE* m_in;
    RenamedItemPrinter m_printer;
};

} // namespace

RenameCommand::RenameCommand(QList<QByteArray> arguments, std::FILE* out, std::FILE* err, std::FILE* in)
    : PreviewCommand(std::move(arguments), out, err)
    , m_in(in)
{
}

QString RenameCommand::helpText()
{
    const QString description = QStringLiteral(
        "Usage: corvantis rename [options] --actions FILE PATH...\n"
        "\n"
        "Reads the files and folders at PATH, applies the action list in FILE (a property list holding\n"
        "a flat parameter list) and renames them. Prints one line per item renamed: its old path, a tab,\n"
        "and its new name as it is on disk. Control characters, bidirectional marks, line separators,\n"
        "invisible format characters, fillers and backslashes are written escaped (\\t, \\n, \\r, \\\\,\n"
        "\\xHH, \\uHHHH and \\UHHHHHHHH). Counts and problems go to standard error. No existing file is\n"
        "ever replaced.\n"
        "\n"
        "How the questions of a rename are answered (one of them is needed when standard input is not a\n"
        "terminal; without one the run asks on the terminal):\n"
        "  --yes                          rename without asking; list the problems at the end\n"
        "  --ask                          ask before renaming and at each problem\n"
        "  --stop-on-error                rename without asking, and stop at the first problem\n"
        "\n");
    const QString exitStatus = QStringLiteral(
        "\n"
        "Exit status: 0 when every item was renamed, 1 when anything failed or was not renamed, 2 for\n"
        "bad usage or an action list that cannot be used.\n");
    return description + settingsOptionsHelpText() + exitStatus;
}

PreviewCommand::OptionAnswer
RenameCommand::parseCommandOption(const QString& argument, bool hasValue,
                                  const std::function<std::optional<QString>()>& takeValue)
{
    (void)takeValue;
    Answering answering = Answering::Unset;
    if (argument == u"--yes")
        answering = Answering::Yes;
    else if (argument == u"--ask")
        answering = Answering::Ask;
    else if (argument == u"--stop-on-error")
        answering = Answering::StopOnError;
    if (answering == Answering::Unset || hasValue)
        return OptionAnswer::Unknown;
    if (m_answering != Answering::Unset && m_answering != answering)
        m_answeringGivenTwice = true;
    m_answering = answering;
    return OptionAnswer::Taken;
}

int RenameCommand::checkCommandOptions()
{
    if (m_answeringGivenTwice) {
        error(u"give only one of --yes, --ask and --stop-on-error"_s);
        return kBadUsage;
    }
    if (m_answering == Answering::Unset) {
        if (!::isatty(::fileno(m_in))) {
            error(u"standard input is not a terminal, so nobody could answer the questions of a rename: "
                  u"give --yes, --ask or --stop-on-error"_s);
            return kBadUsage;
        }
        m_answering = Answering::Ask;
    }
    return kSuccess;
}

std::unique_ptr<HeadlessEngineHost> RenameCommand::makeHost(StoreStack* stack, const EngineSnapshot& snapshot)
{
    return std::make_unique<CommandLineRenameHost>(stack, snapshot, m_answering, m_out, m_err, m_in);
}

bool RenameCommand::afterPreview(RenameEngine& engine, HeadlessEngineHost& host, ProgressInfo& progress,
                                 StoreContext& mainContext, const GlobalSettings& settings)
{
    if (host.reportedFailure()) {
        error(u"the preview failed; nothing was renamed"_s);
        return false;
    }
    // The renaming run starts by clearing the problems the preview recorded: they are told now.
    mainContext.reset();
    bool problems = host.writeProcessingErrors() > 0;

    // What the renaming will take on: the items the preview changed, as the selection stands.
    auto planned = mainContext.count(FetchRequest(
        Entity::File, FilterManager::currentFilterPredicate(settings) && Predicate::equal(u"diff"_s, true)));
    mainContext.reset();
    if (!planned) {
        error(u"cannot read the new names: "_s + planned.error().describe());
        return false;
    }
    if (planned.value() == 0) {
        error(u"nothing to rename"_s);
        return !problems;
    }

    static_cast<CommandLineRenameHost&>(host).expectRenamedItems(size_t(planned.value()));
    // Where another run took counter numbers this preview showed, the names are made again from the
    // counters as they are now, until this run takes the numbers it names the files with.
    auto& commandHost = static_cast<CommandLineRenameHost&>(host);
    for (int attempt = 1;; ++attempt) {
        engine.processRenamingPipelineThenQuit(&progress);
        engine.waitUntilIdle();
        if (const auto why = commandHost.takeCountersNotReserved()) {
            // Renamed with numbers not taken, the next run would use them again.
            // The path only where the reason does not name it already.
            error(u"nothing was renamed: the counter's numbers could not be reserved: "_s +
                  (why->message.contains(why->path) ? why->message : why->describe()));
            return false;
        }
        if (!commandHost.takeCountersMoved())
            break;
        if (attempt == kCounterAttempts) {
            error(u"other runs kept taking the counter's numbers; nothing was renamed"_s);
            return false;
        }
        engine.processPreviewPipeline(&progress);
        engine.waitUntilIdle();
        if (host.reportedFailure()) {
            error(u"the preview failed; nothing was renamed"_s);
            return false;
        }
    }

    // What was renamed is what the rename calls did.
    const size_t renamed = static_cast<CommandLineRenameHost&>(host).printRemainingRenamedItems();
    if (const qint64 notRenamed = planned.value() - qint64(renamed); notRenamed > 0) {
        error(QString::number(notRenamed) + u" of "_s + QString::number(planned.value()) +
              (planned.value() == 1 ? u" item was not renamed"_s : u" items were not renamed"_s));
        problems = true;
    }
    return !problems;
}

} // namespace corvantis::app
