/*
 * Implements the command-line engine host. Every report becomes one line, written to the stream
 * given to setErrorStream or, when none is set, to standard error. Counts come from the single
 * EngineControl record and problems from the ProcessingError records of the store stack's main
 * context. Each confirmation returns the choice fixed by the policy, passed through remember. The
 * reportedProblems and reportedFailure flags are set as lines are written, so a caller reads them
 * once the run is over.
 */
#include "engine/HeadlessEngineHost.h"

#include "store/EngineControl.h"
#include "store/ProcessingError.h"
#include "engine/ProcessingPipeline.h"
#include "store/StoreContext.h"
#include "store/StoreStack.h"
#include "toolkit/commons/StringHelpers.h"

#include <cstdio>

using namespace Qt::StringLiterals;

namespace corvantis {

EngineHost::~EngineHost() = default;

HeadlessEngineHost::HeadlessEngineHost(StoreStack* storeStack, EngineSnapshot snapshot, Policy policy)
    : m_storeStack(storeStack)
    , m_snapshot(std::move(snapshot))
    , m_policy(policy)
{
}

// Each line is flushed as it is written, so it is out before the run goes on. Without a stream,
// the line goes to stderr as UTF-8 in a single fwrite.
void HeadlessEngineHost::writeError(const QString& line)
{
    if (m_errors) {
        *m_errors << line << u'\n';
        m_errors->flush();
        return;
    }
    const QByteArray bytes = (line + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

ConfirmationChoice HeadlessEngineHost::answer()
{
    // Policy::Stop answers Stop; any other policy answers ThisAndAllLater.
    return remember(m_policy == Policy::Stop ? ConfirmationChoice::Stop
                                             : ConfirmationChoice::ThisAndAllLater);
}

namespace {

// One line, whatever the message and the path hold: a file name cannot steer the terminal.
QString problemLine(const QString& title, const QString& message, const QString& path)
{
    // A title written as a sentence loses its full stop before the colon.
    const QString heading = title.endsWith(u'.') && !title.endsWith(u"..") ? title.chopped(1) : title;
    // The whole joined line is escaped. For example, title "Rename failed.", message "Name taken"
    // and path "/a/b" give "Rename failed: Name taken (/a/b)", while a title ending in ".." keeps
    // its dots.
    return escapedControlCharacters(heading + u": "_s + message + u" ("_s + path + u")"_s);
}

std::shared_ptr<EngineControl> engineControl(StoreStack* stack)
{
    if (!stack)
        return nullptr;
    auto records = stack->managedObjectContext().fetch<EngineControl>(FetchRequest(Entity::EngineControl));
    // A failed fetch, no record or several records all give null, and the callers then write no
    // counts.
    return records && records.value().size() == 1 ? records.value().front() : nullptr;
}

// "1 item", "2 items".
QString counted(quint64 count, const char* one, const char* many)
{
    // For example, counted(1, "item", "items") gives "1 item", and 0 gives "0 items".
    return QString::number(count) + u' ' + QString::fromLatin1(count == 1 ? one : many);
}

} // namespace

void HeadlessEngineHost::showStats()
{
    if (auto control = engineControl(m_storeStack)) {
        writeError(counted(control->totalNumberOfFilesSelectedOrNot(), "item", "items") + u" read, "_s +
                   QString::number(control->totalNumberOfFiles()) + u" selected, "_s +
                   QString::number(control->numberOfFilesThatNeedRenaming()) + u" to be renamed, "_s +
                   counted(control->numberOfFolders(), "folder", "folders"));
    }
}

void HeadlessEngineHost::showCompletionDialog()
{
    // The renamed count comes first, then the problem lines; the failure count that
    // writeProcessingErrors returns is dropped here.
    if (auto control = engineControl(m_storeStack))
        writeError(counted(control->numberOfActuallyRenamedFiles(), "item", "items") + u" renamed"_s);
    (void)writeProcessingErrors();
}

int HeadlessEngineHost::writeProcessingErrors()
{
    if (!m_storeStack)
        return 0;
    auto errors =
        m_storeStack->managedObjectContext().fetch<ProcessingError>(FetchRequest(Entity::ProcessingError));
    if (!errors)
        return 0;
    int failures = 0;
    for (const auto& error : errors.value()) {
        const QString title = error->title();
        writeError(problemLine(title, error->message(), error->path()));
        // Every record is written, but one whose title is the left-unchanged title is not counted
        // as a failure and does not set m_reportedProblems.
        failures += title == ProcessingError::leftUnchangedTitle() ? 0 : 1;
    }
    if (failures > 0)
        m_reportedProblems = true;
    return failures;
}

void HeadlessEngineHost::updatePreview()
{
    if (m_previewRequestHandler)
        m_previewRequestHandler();
}

void HeadlessEngineHost::showGenericErrorMessage()
{
    m_reportedFailure = true;
    writeError(u"Processing Pipeline Failed. There was an unrecoverable error during processing."_s);
}

void HeadlessEngineHost::reportPipelineFailure(const PipelineFailure& failure)
{
    m_reportedFailure = true;
    writeError(failure.message());
}

void HeadlessEngineHost::terminate()
{
    if (m_terminateHandler)
        m_terminateHandler();
}

ConfirmationChoice HeadlessEngineHost::confirmRename(const QVariantMap& info)
{
    (void)info;
    // The details go unused: the answer depends only on the policy.
    return answer();
}

ConfirmationChoice HeadlessEngineHost::confirmSwap(const QVariantMap& info)
{
    (void)info;
    return answer();
}

ConfirmationChoice HeadlessEngineHost::confirmNameCycle(const QVariantMap& info)
{
    (void)info;
    return answer();
}

ConfirmationChoice HeadlessEngineHost::reportProblem(const QVariantMap& info)
{
    // Unlike writeProcessingErrors, every problem reported here sets the flag, whatever its title.
    m_reportedProblems = true;
    writeError(problemLine(info.value(u"title"_s).toString(), info.value(u"message"_s).toString(),
                           info.value(u"fullPath"_s).toString()));
    return answer();
}

} // namespace corvantis
