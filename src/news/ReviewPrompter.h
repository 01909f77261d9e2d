#pragma once

#include "news/NewsCalendar.h"

#include <QString>

#include <functional>
#include <memory>

namespace corvantis {

// Asks the store for a rating prompt. Linux has no store review service, so the default only logs.
class ReviewRequester {
public:
    virtual ~ReviewRequester() = default;
    virtual void requestReview() = 0;
};

class LoggingReviewRequester : public ReviewRequester {
public:
    void requestReview() override;
};

// Counts successful batches, the days they ran on and the user's tenure, and asks the store edition's
// review service for a prompt once all three reach their thresholds, at most once per run. The
// counters live in the standard user defaults. Main thread only.
class ReviewPrompter {
public:
    static constexpr qint64 minSuccessfulBatches = 5;
    static constexpr qint64 minDistinctDays = 3;
    static constexpr double minTenure = 7776000.0; // 90 days

    static constexpr char16_t kFirstUseDateKey[] = u"reviewPrompter.firstUseDate";
    static constexpr char16_t kSuccessfulBatchesKey[] = u"reviewPrompter.successfulBatches";
    static constexpr char16_t kDistinctDaysKey[] = u"reviewPrompter.distinctDays";
    static constexpr char16_t kLastCountedDayKey[] = u"reviewPrompter.lastCountedDay";

    ReviewPrompter();
    ~ReviewPrompter();

    [[nodiscard]] static ReviewPrompter& shared();

    // Notes whether the user had the program before this run; call during set-up, before the first-
    // launch handling. The caller runs `recordFirstUseDateIfNeeded` when launching has finished.
    void registerAtStartup();
    void recordFirstUseDateIfNeeded();
    void renameBatchSucceededWithRenamedCount(qint64 count);
    [[nodiscard]] bool hasMinimumTenure() const;

    [[nodiscard]] qint64 successfulBatches() const;
    [[nodiscard]] qint64 distinctDays() const;
    [[nodiscard]] QString lastCountedDay() const;
    [[nodiscard]] bool wasExistingUserAtStartup() const { return m_wasExistingUserAtStartup; }
    [[nodiscard]] bool askedThisSession() const { return m_askedThisSession; }

    void setRequester(std::shared_ptr<ReviewRequester> requester) { m_requester = std::move(requester); }
    void setNowSource(NowSource now) { m_now = std::move(now); }

private:
    struct Counters;

    std::unique_ptr<Counters> m_counters;
    bool m_wasExistingUserAtStartup = false;
    bool m_askedThisSession = false;
    std::shared_ptr<ReviewRequester> m_requester;
    NowSource m_now = systemNow;
};

} // namespace corvantis
