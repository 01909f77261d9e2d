/*
 * Runs a command-line preview of a rename without renaming anything. It parses raw argument bytes
 * into options, reads and checks an action list, and registers the program's actions. It then adds
 * the given paths as source items, drives the rename engine's preview pipeline headlessly, and
 * prints every selected item's path and new name. run calls parse and then runWith, which calls
 * readActionList, baseSettings, makeHost and afterPreview in that order. Names go to the output
 * stream, while warnings and per-item refusals go to the error stream. FolderListings caches
 * directory listings so that refusalOf can judge most changed names against the disk without a
 * stat per item.
 */
#include "app/PreviewCommand.h"

#include "actions/FlatParameterList.h"
#include "actions/classic/ActionList.h"
#include "actions/UnicodeText.h"
#include "actions/classic/ClassicActions.h"
#include "actions/classic/CompositeActionBackend.h"
#include "actions/modern/ModernActions.h"
#include "actions/modern/ModernTextActions.h"
#include "core/DebugLog.h"
#include "core/VolumeCaseSensitivity.h"
#include "dates/DateActions.h"
#include "engine/EngineSnapshot.h"
#include "engine/FilterManager.h"
#include "engine/GlobalSettings.h"
#include "engine/HeadlessEngineHost.h"
#include "engine/ItemRenamer.h"
#include "store/MetadataCacheFileSource.h"
#include "engine/ProgressInfo.h"
#include "engine/RenameEngine.h"
#include "engine/SourceItemManager.h"
#include "store/StoreContext.h"
#include "store/StoreStack.h"
#include "platform/DisplayName.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "processing/ProcessingActions.h"
#include "toolkit/commons/StringHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <memory>
#include <optional>
#include <utility>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvantis::app {

namespace {

// Output is gathered up to 64 KiB (1 << 16 bytes) before each write. The buffer reserves 4 KiB
// more so that the line crossing the limit usually fits without growing it.
constexpr qsizetype kOutputBufferSize = 1 << 16;

// Unlike QString::fromUtf8, which replaces bad bytes, this rejects the whole argument on any
// invalid sequence. A lone 0xFF byte, for instance, sets hasError and yields nullopt.
std::optional<QString> strictlyDecoded(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The settings the options change, by option name: the key in the global settings and the value
// the option stores.
struct SettingOption {
    const char* option;
    const char* key;
    qint64 value;
};
// Each entry is a flag with no value. parse looks its name up here and stores the value under the
// key, 1 for on and 0 for off.
constexpr SettingOption kSettingOptions[] = {
    {"--subfolders", "processSubfolders", 1},
    {"--no-subfolders", "processSubfolders", 0},
    {"--metadata", "retrieveEXIFInformation", 1},
    {"--no-metadata", "retrieveEXIFInformation", 0},
    {"--accurate-folder-size", "accurateFolderSize", 1},
    {"--no-accurate-folder-size", "accurateFolderSize", 0},
};

// What an active step found wrong when it took its parameters, as the engine's step will find it.
QString parameterProblemOf(const FlatParameterListStep& step, const ActionList& registry)
{
    FlatParameterListReport report;
    const std::unique_ptr<Action> action =
        makeStepForFlatListEntry(step, registry.newActionBackendForName(step.actionName), registry, report);
    // A step that could not be built, or one that is not active, gives an empty string, which the
    // caller takes as no problem.
    return action && action->isActive() ? action->parameterProblem() : QString();
}

// A folder of the items being checked, listed once for all its items: most items need no look of their
// own, only their names in the listing.
class FolderListing {
public:
    // Opens the folder once and keeps its descriptor for later fstatat calls. On any failure the
    // listing stays empty and unlisted, so lookups fall back to stat alone.
    explicit FolderListing(QString folder, VolumeCaseSensitivity& volumes)
        : m_folder(std::move(folder))
    {
        m_fd = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0)
            return;
        // The listing goes through a second descriptor because fdopendir takes over the one it is
        // given and closedir closes it. m_fd must stay open for the fstatat calls in refusalOf.
        const int listing = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
        if (!dir) {
            if (listing >= 0)
                ::close(listing);
            return;
        }
        // Keys are the raw name bytes. d_type may be DT_UNKNOWN on file systems that do not report
        // types.
        while (const struct ::dirent* entry = ::readdir(dir))
            m_types.insert(QByteArray(entry->d_name), entry->d_type);
        ::closedir(dir);
        // Another case of a listed name, or a name in another case, is the same name there.
        m_listed = !volumes.isCaseInsensitive(m_folder);
    }
    ~FolderListing()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Not copyable: the object owns m_fd, and a copy would close it a second time.
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    [[nodiscard]] const QString& folder() const { return m_folder; }
    // The folder's descriptor; AT_FDCWD when it could not be opened, names then being full paths.
    [[nodiscard]] int fd() const { return m_fd >= 0 ? m_fd : AT_FDCWD; }
    [[nodiscard]] bool isOpen() const { return m_fd >= 0; }
    // Whether the listing tells for certain which names exist.
    [[nodiscard]] bool isListed() const { return m_listed; }
    // The entry's type as the listing gives it (DT_UNKNOWN where it does not tell); none when absent.
    [[nodiscard]] std::optional<unsigned char> typeOf(const QByteArray& name) const
    {
        const auto found = m_types.constFind(name);
        return found == m_types.cend() ? std::nullopt : std::optional<unsigned char>(found.value());
    }

private:
    QString m_folder;
    int m_fd = -1;
    bool m_listed = false;
    QHash<QByteArray, unsigned char> m_types;
};

// The listings of the last few folders: items come folder by folder, with the folders themselves
// between the contents of their siblings.
class FolderListings {
public:
    // Most-recently-used lookup over at most kKept listings: a hit moves the listing to the front,
    // and a miss drops the last one and lists the new folder. With [A, B, C, D], asking for C
    // gives [C, A, B, D]; asking then for E gives [E, C, A, B]. A returned reference stays valid
    // until that listing is dropped, because the vector holds unique_ptrs.
    FolderListing& of(QStringView folder)
    {
        for (size_t i = 0; i < m_recent.size(); ++i) {
            if (m_recent[i]->folder() == folder) {
                std::rotate(m_recent.begin(), m_recent.begin() + qsizetype(i), m_recent.begin() + qsizetype(i) + 1);
                return *m_recent.front();
            }
        }
        if (m_recent.size() >= kKept)
            m_recent.pop_back();
        m_recent.insert(m_recent.begin(), std::make_unique<FolderListing>(folder.toString(), m_volumes));
        return *m_recent.front();
    }

private:
    static constexpr size_t kKept = 4;
    std::vector<std::unique_ptr<FolderListing>> m_recent;
    VolumeCaseSensitivity m_volumes;
};

// What the rename would make of an item's new name, as far as the disk alone tells: a refusal with its
// reason (the renamer's: the name itself, or a symbolic link), or another item that holds the name
// (`taken`, with its path), which is refused unless the batch renames that item too (the rename orders
// those). An empty reason and no taken path: the rename will try.
struct Refusal {
    QString reason;
    QString taken;
};

// The cheap checks come first: the renamer's verdict on the name, then the listing, and fstatat
// only when the listing cannot settle the case. For /a/b.txt, slash is 2 and the folder is /a.
// With the folder open, ownName is b.txt and encodedTarget is the on-disk form of the new name.
// With it closed, both are full paths resolved through AT_FDCWD.
Refusal refusalOf(const QString& fullPath, const QString& newName, FolderListings& listings)
{
    if (QString reason = ItemRenamer::reasonAgainstNewName(newName); !reason.isEmpty())
        return {reason, {}};
    const qsizetype slash = fullPath.lastIndexOf(u'/');
    const FolderListing& folder = listings.of(QStringView(fullPath).left(slash));
    const QByteArray ownName = QFile::encodeName(folder.isOpen() ? fullPath.mid(slash + 1) : fullPath);
    const QString targetName = fileSystemNameFromDisplayName(newName);
    const QString target = fullPath.left(slash) + u'/' + targetName;
    const QByteArray encodedTarget = QFile::encodeName(folder.isOpen() ? targetName : target);
    // A listing on a case-sensitive volume is exact. An item absent from it reports nothing, and a
    // known type with no entry for the target means no other item holds the name. DT_UNKNOWN, or a
    // target that is listed, falls through to stat.
    if (folder.isListed()) {
        const std::optional<unsigned char> own = folder.typeOf(ownName);
        if (!own)
            return {};
        if (*own == DT_LNK)
            return {ItemRenamer::symbolicLinkReasonText(), {}};
        if (*own != DT_UNKNOWN && !folder.typeOf(encodedTarget))
            return {};
    }
    // AT_SYMLINK_NOFOLLOW stats links themselves, so a symbolic link is refused rather than judged
    // by what it points to. An item that cannot be stat'ed reports nothing.
    struct ::stat own {};
    if (::fstatat(folder.fd(), ownName.constData(), &own, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    if (S_ISLNK(own.st_mode))
        return {ItemRenamer::symbolicLinkReasonText(), {}};
    // A target with the same device and inode is the item itself under another spelling, such as a
    // case-only change on a case-insensitive volume, and is no clash.
    struct ::stat other {};
    if (::fstatat(folder.fd(), encodedTarget.constData(), &other, AT_SYMLINK_NOFOLLOW) == 0 &&
        !(other.st_dev == own.st_dev && other.st_ino == own.st_ino))
        return {{}, target};
    return {};
}

} // namespace

// Keeps the arguments as raw bytes so that parse can decide per argument how to decode them.
PreviewCommand::PreviewCommand(QList<QByteArray> arguments, std::FILE* out, std::FILE* err)
    : m_out(out)
    , m_err(err)
    , m_arguments(std::move(arguments))
{
}

PreviewCommand::~PreviewCommand() = default;

// Answers Unknown for every option, so parse reports any option it does not handle itself as
// unknown. Taken would mean the option was consumed, and BadUsage would make parse return
// kBadUsage. takeValue gives the text after = or consumes the next argument, and gives nullopt
// when there is none.
PreviewCommand::OptionAnswer
PreviewCommand::parseCommandOption(const QString& argument, bool hasValue,
                                   const std::function<std::optional<QString>()>& takeValue)
{
    (void)argument;
    (void)hasValue;
    (void)takeValue;
    return OptionAnswer::Unknown;
}

std::unique_ptr<HeadlessEngineHost> PreviewCommand::makeHost(StoreStack* stack,
                                                             const EngineSnapshot& snapshot)
{
    return std::make_unique<HeadlessEngineHost>(stack, snapshot);
}

QString PreviewCommand::helpText()
{
    const QString description = QStringLiteral(
        "Usage: corvantis preview [options] --actions FILE PATH...\n"
        "\n"
        "Reads the files and folders at PATH, applies the action list in FILE (a property list holding\n"
        "a flat parameter list) and prints one line per selected item: its path, a tab, and its new name\n"
        "as it will be on disk. Control characters and backslashes are written escaped (\\t, \\n, \\r,\n"
        "\\\\ and \\xHH).\n"
        "Counts and problems go to standard error. Nothing is renamed.\n"
        "\n");
    const QString exitStatus = QStringLiteral(
        "\n"
        "Exit status: 0 when all went well, 1 when the run found a problem, 2 for bad usage or an\n"
        "action list that cannot be used.\n");
    return description + settingsOptionsHelpText() + exitStatus;
}

QString PreviewCommand::settingsOptionsHelpText()
{
    return QStringLiteral(
        "The program's settings apply; these options change them for this run only:\n"
        "  --actions FILE                 the action list, or a preset file holding one (required)\n"
        "  --subfolders, --no-subfolders  read the contents of added folders, or not\n"
        "  --process files|folders|both   which items get new names\n"
        "  --metadata, --no-metadata      read metadata for the sort orders, or not\n"
        "  --accurate-folder-size, --no-accurate-folder-size\n"
        "                                 sort folders by the size of their contents, or not\n"
        "  --debug                        write the debug log to standard error\n"
        "  -h, --help                     show this help\n");
}

QString PreviewCommand::escaped(const QString& text)
{
    return escapedControlCharacters(text);
}

// Writes the text as UTF-8 without flushing.
void PreviewCommand::write(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

void PreviewCommand::error(const QString& message)
{
    // Messages quote paths and names: they are escaped like the printed names.
    write(m_err, u"corvantis: "_s + escaped(message) + u'\n');
}

// Arguments after --, those not starting with -, and a lone - are paths. A path that is not valid
// UTF-8 is counted and skipped rather than stopping the parse. That count lets a run given only
// such paths pass the no-paths check and still end with a problem status.
int PreviewCommand::parse(Options& options)
{
    bool optionsEnded = false;
    for (qsizetype i = 0; i < m_arguments.size(); ++i) {
        const QByteArray& raw = m_arguments[i];
        if (optionsEnded || !raw.startsWith('-') || raw == "-") {
            if (auto path = strictlyDecoded(raw)) {
                options.paths.append(*path);
            } else {
                error(u"the path \""_s + QString::fromUtf8(raw) + u"\" is not valid UTF-8; it is left out"_s);
                ++options.undecodablePaths;
            }
            continue;
        }
        QString argument = QString::fromUtf8(raw);
        QString value;
        bool hasValue = false;
        // Only long options split at =: --process=both gives argument --process and value both,
        // while -h=x stays whole and is unknown.
        if (const qsizetype equals = argument.indexOf(u'='); argument.startsWith(u"--") && equals > 0) {
            value = argument.mid(equals + 1);
            argument = argument.left(equals);
            hasValue = true;
        }
        // Without =, the value is the next argument whatever it looks like, and i advances past it
        // so the loop does not read it again as a path or option. It returns false at the end of
        // the list.
        const auto takeValue = [&]() -> bool {
            if (hasValue)
                return true;
            if (i + 1 >= m_arguments.size())
                return false;
            value = QString::fromUtf8(m_arguments[++i]);
            return true;
        };

        if (argument == u"--") {
            optionsEnded = true;
        } else if (argument == u"-h" || argument == u"--help") {
            options.help = true;
        } else if (argument == u"--debug") {
            options.debug = true;
        } else if (argument == u"--actions") {
            // --actions= counts as missing, since an empty file name is refused.
            if (!takeValue() || value.isEmpty()) {
                error(u"--actions needs a file"_s);
                return kBadUsage;
            }
            options.actionsFile = value;
        } else if (argument == u"--process") {
            if (!takeValue()) {
                error(u"--process needs files, folders or both"_s);
                return kBadUsage;
            }
            if (value != u"files" && value != u"folders" && value != u"both") {
                error(u"--process takes files, folders or both, not \""_s + value + u'"');
                return kBadUsage;
            }
            // files gives processFiles 1 and processFolders 0, folders the reverse, and both gives
            // 1 and 1.
            options.settings.insert(u"processFiles"_s, qint64(value != u"folders"));
            options.settings.insert(u"processFolders"_s, qint64(value != u"files"));
        } else {
            const SettingOption* setting = nullptr;
            // The option names in the table are distinct, so at most one matches.
            for (const SettingOption& candidate : kSettingOptions) {
                if (argument == QLatin1StringView(candidate.option))
                    setting = &candidate;
            }
            // Options outside the table go to parseCommandOption. Taken moves on to the next
            // argument, BadUsage stops, and Unknown falls through to the unknown-option error.
            if (!setting) {
                const auto commandValue = [&]() -> std::optional<QString> {
                    return takeValue() ? std::optional<QString>(value) : std::nullopt;
                };
                const OptionAnswer answer = parseCommandOption(argument, hasValue, commandValue);
                if (answer == OptionAnswer::BadUsage)
                    return kBadUsage;
                if (answer == OptionAnswer::Taken)
                    continue;
            }
            // Table options are plain flags: --subfolders=1 is refused as unknown.
            if (!setting || hasValue) {
                error(u"unknown option: "_s + QString::fromUtf8(raw));
                return kBadUsage;
            }
            options.settings.insert(QString::fromLatin1(setting->key), setting->value);
        }
    }
    // Help returns success before the required-argument checks, so --help alone is valid.
    if (options.help)
        return kSuccess;
    // takesActionsFile lets a command do without the file.
    if (options.actionsFile.isEmpty() && takesActionsFile()) {
        error(u"the action list is missing: give it with --actions FILE"_s);
        return kBadUsage;
    }
    if (options.paths.isEmpty() && options.undecodablePaths == 0) {
        error(u"no files or folders given"_s);
        return kBadUsage;
    }
    return checkCommandOptions();
}

int PreviewCommand::run()
{
    Options options;
    const int parsed = parse(options);
    if (parsed != kSuccess) {
        // Any non-success result, including one from checkCommandOptions, prints this hint after
        // the error.
        write(m_err, u"Try 'corvantis "_s + commandName() + u" --help'.\n"_s);
        return parsed;
    }
    if (options.help) {
        write(m_out, commandHelpText());
        return kSuccess;
    }
    const int status = runWith(options);
    // write goes through stdio without flushing, so both streams are flushed before the status is
    // returned.
    std::fflush(m_out);
    std::fflush(m_err);
    return status;
}

int PreviewCommand::runWith(const Options& options)
{
    // Paths left out as undecodable already make the run a problem.
    bool problems = options.undecodablePaths > 0;

    // The action list is checked before any work: the run never falls back to a placeholder step.
    const std::optional<QVariant> flatList = readActionList(options);
    // readActionList has already printed the reason. An unusable list ends the run before logging,
    // registration or the store are touched.
    if (!flatList)
        return kBadUsage;

    if (DebugManager* debugManager = DebugManager::sharedDebugManager())
        debugManager->setLoggerIsOn(options.debug);
    else
        debuglog::g_loggingEnabled = options.debug;

    ActionList& registry = ActionList::sharedActionList();
    registerClassicActions(registry);
    registerProcessingActions(registry);
    registerModernActions(registry);
    registerModernTextActions(registry);
    installEnglishLinguisticProcessingHelper();
    registerDateActions(registry);
    // The problems of the steps are counted apart, for a command that refuses a damaged list.
    const bool problemsBeforeSteps = std::exchange(problems, false);
    int malformed = 0;
    const auto steps = FlatParameterList::steps(*flatList, &malformed);
    for (qsizetype index = 0; index < qsizetype(steps.size()); ++index) {
        const QString& name = steps[size_t(index)].actionName;
        // Steps are numbered from 1 for the reader: index 0 with action name X prints as step 1
        // ("X").
        const QString step = u"step "_s + QString::number(index + 1) + u" (\""_s + name + u"\")"_s;
        // Checked in this order, so parameters are examined only for an action the registry can
        // create.
        if (!registry.isKnownActionName(name)) {
            error(u"warning: "_s + step + u" is not an action of this program; it is skipped"_s);
            problems = true;
        } else if (!registry.canCreateActionForName(name)) {
            error(u"warning: "_s + step + u" is not available in this version; it is skipped"_s);
            problems = true;
        } else if (const QString problem = parameterProblemOf(steps[size_t(index)], registry);
                   !problem.isEmpty()) {
            // A list file that did not load, say: the step leaves every name as it is.
            error(u"warning: "_s + step + u": "_s + problem);
            problems = true;
        }
    }
    for (const QString& problem : advancedOptionsPlacementProblems(*flatList)) {
        error(u"warning: "_s + problem);
        problems = true;
    }
    if (malformed > 0) {
        error(u"warning: "_s + QString::number(malformed) +
              u" entries of the action list are not steps; they are skipped"_s);
        problems = true;
    }
    // With refusesDamagedSteps, any step warning ends the run with kBadUsage before settings,
    // store or paths are touched.
    if (problems && refusesDamagedSteps()) {
        error(u"the action list cannot run as it stands; nothing was renamed"_s);
        return kBadUsage;
    }
    problems = problems || problemsBeforeSteps;

    // Options from the command line are applied over the saved settings in this local copy only.
    GlobalSettings settings = baseSettings();
    for (auto it = options.settings.cbegin(); it != options.settings.cend(); ++it)
        settings.setValue(it.key(), it.value());
    // From here on file records read real metadata, as far as the settings let them.
    startMetadataServices([retrieve = settings.shouldRetrieveEXIFInformation()] { return retrieve; });

    auto opened = StoreStack::open();
    if (!opened) {
        error(u"cannot set up the store: "_s + opened.error().describe());
        return kProblem;
    }
    std::unique_ptr<StoreStack> stack = std::move(opened).value();
    StoreContext& mainContext = stack->managedObjectContext();

    int added = 0;
    for (const QString& given : options.paths) {
        // Paths are made absolute and cleaned before any check: x/../y given from /tmp becomes
        // /tmp/y.
        const QString path = QDir::cleanPath(QFileInfo(given).absoluteFilePath());
        struct ::stat info {};
        // stat follows symbolic links, so a link whose target is gone counts as no such file.
        if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
            error(u"no such file or folder: "_s + given);
            problems = true;
        } else if (SourceItemManager::isRootFolder(path)) {
            error(u"left out, because the root folder \"/\" has no name to change: "_s + given);
            problems = true;
        } else if (!SourceItemManager::checkPathValidity(path) || !SourceItemManager::addSourceItem(path)) {
            error(u"left out, because it is given twice or lies inside (or holds) another path given: "_s +
                  given);
            problems = true;
        } else {
            ++added;
        }
    }
    // Having nothing usable is a problem status, not bad usage.
    if (added == 0) {
        error(u"nothing to preview"_s);
        return kProblem;
    }

    EngineSnapshot snapshot;
    snapshot.globalSettings = settings;
    snapshot.flatParameterList = flatList->toMap();
    // Nothing here shows the names' change scripts.
    snapshot.keepsChangeScripts = false;
    std::unique_ptr<HeadlessEngineHost> host = makeHost(stack.get(), snapshot);
    RenameEngine engine(*host);
    // The engine is the shared instance only between creation and shutdown, and it is cleared
    // before the engine goes out of scope.
    RenameEngine::setSharedInstance(&engine);
    ProgressInfo progress;
    engine.processPreviewPipeline(&progress);
    // Results are read only after the pipeline has finished.
    engine.waitUntilIdle();

    if (!afterPreview(engine, *host, progress, mainContext, settings))
        problems = true;
    mainContext.reset();

    engine.shutdown();
    RenameEngine::setSharedInstance(nullptr);
    if (host->reportedFailure() || host->reportedProblems())
        problems = true;
    // The process ends with this command: freeing every record first would only cost time.
    stack->persistentStoreCoordinator()->leaveRecordsAtExit();
    return problems ? kProblem : kSuccess;
}

std::optional<QVariant> PreviewCommand::readActionList(const Options& options)
{
    // A read error, a top level that is not a dictionary, or an absence of steps makes this return
    // nullopt after printing why. runWith then exits with kBadUsage.
    auto flatList = plist::readFile(options.actionsFile);
    if (!flatList) {
        error(u"cannot read the action list: "_s + flatList.error().describe());
        return std::nullopt;
    }
    if (flatList.value().typeId() != QMetaType::QVariantMap) {
        error(u"the action list is not a dictionary: "_s + options.actionsFile);
        return std::nullopt;
    }
    // A preset file holds its action list under "compositeAction".
    if (const QVariant preset = flatList.value().toMap().value(u"compositeAction"_s);
        preset.typeId() == QMetaType::QVariantMap && !FlatParameterList::hasSteps(flatList.value())) {
        // The inner list replaces the top level only when the top level has no steps and
        // compositeAction is a dictionary. A top level with steps of its own is used as it is.
        flatList = Result<QVariant>(preset);
    }
    if (!FlatParameterList::hasSteps(flatList.value())) {
        error(u"the action list has no steps (\""_s + FlatParameterList::kCompositeActionsArrayKey +
              u"\" is missing or empty): "_s + options.actionsFile);
        return std::nullopt;
    }
    return flatList.value();
}

GlobalSettings PreviewCommand::baseSettings() const
{
    // The saved settings, which the command-line options then override.
    return GlobalSettings::fromUserDefaults(UserDefaults::standard());
}

bool PreviewCommand::afterPreview(RenameEngine& engine, HeadlessEngineHost& host, ProgressInfo& progress,
                                  StoreContext& mainContext, const GlobalSettings& settings)
{
    (void)engine;
    (void)progress;
    bool problems = false;
    // Every item the settings select, in the order they were read, printed as it is read from the
    // store so memory stays flat however long the list is.
    mainContext.reset();
    // Items pass the current filter for these settings and come in manualOrder.
    const FetchRequest selected(Entity::File, FilterManager::currentFilterPredicate(settings),
                                {SortDescriptor::by(u"manualOrder"_s)});
    QByteArray buffer;
    buffer.reserve(kOutputBufferSize + 4096);
    // The items whose new names the rename refuses, or that take a name another item holds: whether
    // the batch renames that one too is known once all are read.
    std::vector<std::pair<QString, Refusal>> refusals;
    FolderListings folders;
    auto printed = mainContext.fetchTexts(
        selected, {u"fullPath"_s, u"finalName"_s, u"name"_s}, [&](const QStringList& values) {
            // values holds fullPath, finalName and name in that order. Names are compared in
            // composed form, so a new name that differs from the old only in Unicode composition
            // counts as unchanged and is not checked against the disk.
            if (composedForm(values[1]) != composedForm(values[2])) {
                if (Refusal refusal = refusalOf(values[0], values[1], folders);
                    !refusal.reason.isEmpty() || !refusal.taken.isNull())
                    refusals.emplace_back(values[0], std::move(refusal));
            }
            // Every selected item is printed, refused or not. Refusals go only to the error
            // stream.
            buffer += escaped(values[0]).toUtf8();
            buffer += '\t';
            buffer += escaped(fileSystemNameFromDisplayName(values[1])).toUtf8();
            buffer += '\n';
            // Each time the buffer reaches 64 KiB it is written out and cleared, so memory stays
            // bounded.
            if (buffer.size() >= kOutputBufferSize) {
                std::fwrite(buffer.constData(), 1, size_t(buffer.size()), m_out);
                buffer.clear();
            }
        });
    std::fwrite(buffer.constData(), 1, size_t(buffer.size()), m_out);
    if (!printed) {
        error(u"cannot read the new names: "_s + printed.error().describe());
        problems = true;
    }

    // The preview promises only what the rename will do.
    int refused = 0;
    // This runs after all items are read, because a clash is cleared only if the holder of the
    // name is also selected and gets a new name. If a.txt becomes b.txt while b.txt becomes c.txt,
    // b.txt is freed. If b.txt keeps its name or is not selected, a.txt is refused as already
    // existing.
    for (const auto& [path, refusal] : refusals) {
        QString reason = refusal.reason;
        if (reason.isEmpty()) {
            // The holder of the name frees it when the batch renames it.
            bool freed = false;
            (void)mainContext.fetchTexts(
                FetchRequest(Entity::File, selected.predicate && Predicate::equal(u"fullPath"_s, refusal.taken)),
                {u"finalName"_s, u"name"_s},
                [&](const QStringList& names) { freed = freed || composedForm(names[0]) != composedForm(names[1]); });
            // A lookup that finds nothing or fails leaves freed false, so the item is reported as
            // refused.
            if (!freed)
                reason = ItemRenamer::alreadyExistsReasonText();
        }
        if (!reason.isEmpty()) {
            error(u"will not be renamed: "_s + reason + u" ("_s + path + u')');
            ++refused;
        }
    }
    // One refused item reads "1 item", and any other count reads "N items".
    if (refused > 0) {
        error(QString::number(refused) + (refused == 1 ? u" item"_s : u" items"_s) +
              u" of those to be renamed will not be"_s);
        problems = true;
    }

    // The counts were written when the preview ended; the problems it recorded follow.
    if (host.writeProcessingErrors() > 0)
        problems = true;
    return !problems;
}

} // namespace corvantis::app
