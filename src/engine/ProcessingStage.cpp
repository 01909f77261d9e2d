/*
 * Implements the base stage and its exception type, which a pipeline run drives from the worker
 * thread. A `ProcessingException` records the call stack while it is being built, so the trace
 * shows where it was thrown. The base stage passes progress updates to its progress model only
 * when one is set. It records problems for the user as `ProcessingError` records in its context,
 * and saves and refaults that context between batches. Every helper that needs a context does
 * nothing without one, or answers NO.
 */
#include "engine/ProcessingStage.h"

#include "actions/ActionStrings.h"
#include "store/ProcessingError.h"
#include "engine/ProgressInfo.h"
#include "store/StoreContext.h"
#include "platform/Log.h"

#include <QThread>

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <typeinfo>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Takes up to 64 frames, counting this function and the exception constructor. Answers empty when
// `backtrace` finds no frames or the symbol block cannot be made; `backtrace_symbols` returns one
// malloc'd block, freed once below.
QString currentStackTrace()
{
    void* frames[64];
    const int count = backtrace(frames, 64);
    if (count <= 0)
        return {};
    char** symbols = backtrace_symbols(frames, count);
    if (!symbols)
        return {};
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QString::fromLocal8Bit(symbols[i]);
    std::free(symbols);
    return lines.join(u'\n');
}

QString demangledName(const std::type_info& type)
{
    int status = 0;
    // With null buffer arguments, `__cxa_demangle` allocates its result; status 0 means success,
    // otherwise the raw mangled name is kept. `std::free` of a null result does nothing.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString name =
        status == 0 && demangled ? QString::fromLatin1(demangled) : QString::fromLatin1(type.name());
    std::free(demangled);
    // Keeps only the part after the last "::", so "corvantis::ReadItemsIntoDatabaseStage" becomes
    // "ReadItemsIntoDatabaseStage".
    const qsizetype colons = name.lastIndexOf(u"::"_s);
    return colons >= 0 ? name.mid(colons + 2) : name;
}

const EngineSnapshot& defaultSnapshot()
{
    // Built once on first use, with thread-safe initialization, and shared by every stage without
    // a snapshot, so `snapshot()` can always return a reference.
    static const EngineSnapshot snapshot;
    return snapshot;
}

} // namespace

// `what()` carries the reason as a std::string. The stack is taken here, at construction, which is
// the throw site for `raise` and direct throws.
ProcessingException::ProcessingException(QString name, QString reason, QVariantMap userInfo)
    : std::runtime_error(reason.toStdString())
    , m_name(std::move(name))
    , m_reason(std::move(reason))
    , m_userInfo(std::move(userInfo))
    , m_stackTrace(currentStackTrace())
{
}

void ProcessingException::raise(const QString& reason)
{
    // Every inconsistency raised this way carries this same name, with only the reason telling
    // them apart.
    throw ProcessingException(u"NSInternalInconsistencyException"_s, reason);
}

ProcessingStage::ProcessingStage() = default;

ProcessingStage::~ProcessingStage() = default;

bool ProcessingStage::process()
{
    return true;
}

QString ProcessingStage::stageDescription() const
{
    return localized("Processing...");
}

QString ProcessingStage::stageName() const
{
    // `*this` is polymorphic, so `typeid` gives the dynamic type, and a subclass reports its own
    // class name without overriding.
    return demangledName(typeid(*this));
}

const EngineSnapshot& ProcessingStage::snapshot() const
{
    return m_snapshot ? *m_snapshot : defaultSnapshot();
}

void ProcessingStage::addErrorWithTitle(const QString& title, const QString& message, const QString& path)
{
    // Without a context the error is dropped and nothing is recorded.
    if (!m_context)
        return;
    auto error = m_context->insertProcessingError();
    error->setTitle(title);
    error->setMessage(message);
    error->setPath(path);
}

bool ProcessingStage::saveAndRefaultObjects()
{
    if (!m_context)
        return false;
    // On a failed save it returns before `refaultAll`, so the loaded records stay loaded.
    if (auto saved = m_context->save(); !saved) {
        logLine("could not save: %@ in thread: %@", saved.error().describe(),
                QThread::currentThread()->objectName());
        return false;
    }
    m_context->refaultAll();
    return true;
}

bool ProcessingStage::saveAndRefaultFiles()
{
    if (!m_context)
        return false;
    // Unlike `saveAndRefaultObjects`, this logs nothing and refaults `File` records whether or not
    // the save worked.
    const bool saved = bool(m_context->save());
    m_context->refaultAll(Entity::File);
    return saved;
}

void ProcessingStage::updateStageText(const QString& text) const
{
    if (m_progressInfo)
        m_progressInfo->updateStageText(text);
}

void ProcessingStage::updateCurrentActionDescription(const QString& text) const
{
    if (m_progressInfo)
        m_progressInfo->updateCurrentActionDescription(text);
}

void ProcessingStage::updateCurrentActionDescription(const QString& format, const QString& argument) const
{
    if (m_progressInfo)
        m_progressInfo->updateCurrentActionDescription(format, argument);
}

void ProcessingStage::updateCurrentActionDescription(const QString& format, const QString& argument,
                                                     const QString& secondArgument) const
{
    if (m_progressInfo)
        m_progressInfo->updateCurrentActionDescription(format, argument, secondArgument);
}

void ProcessingStage::updateCurrentItemNumber(quint64 number) const
{
    if (m_progressInfo)
        m_progressInfo->updateCurrentItemNumber(number);
}

void ProcessingStage::updateIsIndeterminate(bool indeterminate) const
{
    if (m_progressInfo)
        m_progressInfo->updateIsIndeterminate(indeterminate);
}

void ProcessingStage::setNumberOfItems(quint64 count) const
{
    if (m_progressInfo)
        m_progressInfo->setNumberOfItems(count);
}

void ProcessingStage::signalQuickSwitchToLongProcessingMode() const
{
    if (m_progressInfo)
        m_progressInfo->signalQuickSwitchToLongProcessingMode();
}

QString ProcessingStage::localized(const char* englishText)
{
    return ActionStrings::localized(englishText);
}

QString ProcessingStage::localizedFormat(const char* englishFormat, const QStringList& arguments)
{
    // The English format is translated before the arguments are filled in, so the translated text
    // keeps its own placeholders.
    return ActionStrings::format(ActionStrings::localized(englishFormat), arguments);
}

} // namespace corvantis
