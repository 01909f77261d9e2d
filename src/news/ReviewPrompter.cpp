/*
 * Decides when to ask for a store review, from counters kept in the standard user defaults and a
 * stored first-use date. renameBatchSucceededWithRenamedCount updates the counters after each
 * batch that renamed something. In the sandboxed store edition it then asks the requester once per
 * run when every threshold is met, and hasMinimumTenure checks the first-use date against the
 * injected clock. registerAtStartup must run before recordFirstUseDateIfNeeded so that an existing
 * user's date can be set back.
 */
#include "news/ReviewPrompter.h"

#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "toolkit/commons/UserDefaultsVariable.h"

#include <QDateTime>

namespace corvantis {
namespace {

QString key(const char16_t* text)
{
    return QString::fromUtf16(text);
}

} // namespace

void LoggingReviewRequester::requestReview()
{
    logLine("ReviewPrompter: review requested; there is no store review service on Linux");
}

// The counters, each kept under its key in the standard user defaults, which registers its default.
struct ReviewPrompter::Counters {
    UserDefaultsVariable<qint64> successfulBatches{key(kSuccessfulBatchesKey), 0};
    UserDefaultsVariable<qint64> distinctDays{key(kDistinctDaysKey), 0};
    UserDefaultsVariable<QString> lastCountedDay{key(kLastCountedDayKey), QString()};
};

ReviewPrompter::ReviewPrompter()
    : m_counters(std::make_unique<Counters>())
    , m_requester(std::make_shared<LoggingReviewRequester>())
{
}

ReviewPrompter::~ReviewPrompter() = default;

ReviewPrompter& ReviewPrompter::shared()
{
    static ReviewPrompter prompter;
    return prompter;
}

void ReviewPrompter::registerAtStartup()
{
    // The presence of firstLaunchVersion is taken to mean the program has run before.
    m_wasExistingUserAtStartup = UserDefaults::standard().hasObject(QStringLiteral("firstLaunchVersion"));
}

void ReviewPrompter::recordFirstUseDateIfNeeded()
{
    UserDefaults& defaults = UserDefaults::standard();
    // The date is written only once, and later calls keep it.
    if (defaults.hasObject(key(kFirstUseDateKey)))
        return;
    QDateTime date = m_now();
    // An existing user's first use is set minTenure earlier, so they pass the tenure test at once.
    if (m_wasExistingUserAtStartup)
        date = date.addMSecs(-qint64(minTenure * 1000));
    defaults.setObject(key(kFirstUseDateKey), date);
}

qint64 ReviewPrompter::successfulBatches() const
{
    return m_counters->successfulBatches.value();
}

qint64 ReviewPrompter::distinctDays() const
{
    return m_counters->distinctDays.value();
}

QString ReviewPrompter::lastCountedDay() const
{
    return m_counters->lastCountedDay.value();
}

void ReviewPrompter::renameBatchSucceededWithRenamedCount(qint64 count)
{
    // A batch that renamed nothing counts toward nothing, not even the first-use date.
    if (count <= 0)
        return;
    recordFirstUseDateIfNeeded();
    m_counters->successfulBatches.modify([](qint64& batches) { ++batches; });
    // The user's local day.
    const QString today = m_now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
    // Several batches on one local day add one day only; a batch after local midnight counts a new
    // day.
    if (today != lastCountedDay()) {
        m_counters->lastCountedDay.setValue(today);
        m_counters->distinctDays.modify([](qint64& days) { ++days; });
    }
    // Only the store edition runs sandboxed.
    if (!qEnvironmentVariableIsSet("APP_SANDBOX_CONTAINER_ID"))
        return;
    // The counters keep rising after a request, and only the request is limited to once per run.
    if (m_askedThisSession)
        return;
    // For example, 5 batches over 2 days still wait for a third day.
    if (successfulBatches() < minSuccessfulBatches || distinctDays() < minDistinctDays || !hasMinimumTenure())
        return;
    // Set before the call, so it is set even when no requester is installed.
    m_askedThisSession = true;
    if (m_requester)
        m_requester->requestReview();
}

bool ReviewPrompter::hasMinimumTenure() const
{
    const QVariant stored = UserDefaults::standard().object(key(kFirstUseDateKey));
    // A missing date, or one stored as another type, means no tenure.
    if (stored.typeId() != QMetaType::QDateTime)
        return false;
    const QDateTime firstUse = stored.toDateTime();
    // At least 7,776,000 seconds must have passed by the injected clock.
    return firstUse.msecsTo(m_now()) >= qint64(minTenure * 1000);
}

} // namespace corvantis
