#include "news/ReviewPrompter.h"

#include "platform/Log.h"
#include "platform/UserDefaults.h"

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

ReviewPrompter::ReviewPrompter()
    : m_requester(std::make_shared<LoggingReviewRequester>())
{
    // Registered defaults, as the variables of the counters have them.
    UserDefaults& defaults = UserDefaults::standard();
    defaults.registerDefault(key(kSuccessfulBatchesKey), qint64(0));
    defaults.registerDefault(key(kDistinctDaysKey), qint64(0));
    defaults.registerDefault(key(kLastCountedDayKey), QString());
}

ReviewPrompter::~ReviewPrompter() = default;

ReviewPrompter& ReviewPrompter::shared()
{
    static ReviewPrompter prompter;
    return prompter;
}

void ReviewPrompter::registerAtStartup()
{
    m_wasExistingUserAtStartup = UserDefaults::standard().hasObject(QStringLiteral("firstLaunchVersion"));
}

void ReviewPrompter::recordFirstUseDateIfNeeded()
{
    UserDefaults& defaults = UserDefaults::standard();
    if (defaults.hasObject(key(kFirstUseDateKey)))
        return;
    QDateTime date = m_now();
    if (m_wasExistingUserAtStartup)
        date = date.addMSecs(-qint64(minTenure * 1000));
    defaults.setObject(key(kFirstUseDateKey), date);
}

qint64 ReviewPrompter::successfulBatches() const
{
    return UserDefaults::standard().integer(key(kSuccessfulBatchesKey));
}

qint64 ReviewPrompter::distinctDays() const
{
    return UserDefaults::standard().integer(key(kDistinctDaysKey));
}

QString ReviewPrompter::lastCountedDay() const
{
    return UserDefaults::standard().string(key(kLastCountedDayKey)).value_or(QString());
}

void ReviewPrompter::renameBatchSucceededWithRenamedCount(qint64 count)
{
    if (count <= 0)
        return;
    recordFirstUseDateIfNeeded();
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setObject(key(kSuccessfulBatchesKey), successfulBatches() + 1);
    // The user's local day.
    const QString today = m_now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
    if (today != lastCountedDay()) {
        defaults.setObject(key(kLastCountedDayKey), today);
        defaults.setObject(key(kDistinctDaysKey), distinctDays() + 1);
    }
    // Only the store edition runs sandboxed.
    if (!qEnvironmentVariableIsSet("APP_SANDBOX_CONTAINER_ID"))
        return;
    if (m_askedThisSession)
        return;
    if (successfulBatches() < minSuccessfulBatches || distinctDays() < minDistinctDays || !hasMinimumTenure())
        return;
    m_askedThisSession = true;
    if (m_requester)
        m_requester->requestReview();
}

bool ReviewPrompter::hasMinimumTenure() const
{
    const QVariant stored = UserDefaults::standard().object(key(kFirstUseDateKey));
    if (stored.typeId() != QMetaType::QDateTime)
        return false;
    const QDateTime firstUse = stored.toDateTime();
    return firstUse.msecsTo(m_now()) >= qint64(minTenure * 1000);
}

} // namespace corvantis
