/*
 * Declares the evaluator that picks and orders news items. It holds a fixed app context, a shared
 * impression store that it reads and writes, and an optional presence store. Replaceable random
 * and clock sources let tests fix every draw and date. Setting a first launch date turns on the
 * 14-day part of the automatic cooldown.
 */
#pragma once

#include "news/FeedValues.h"
#include "news/JsonNewsFeed.h"
#include "news/NewsCalendar.h"

#include <QDateTime>
#include <QList>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace corvantis {

class AppPresenceStore;
class NewsImpressionStore;

// Decides which items of a news database may be shown now, and in which order. Writes to the
// impression store only to keep a drawn rollout date or variant, or to forget a cancelled variant.
class NewsItemEvaluator {
public:
    enum class PresentationContext { automatic, manual };

    // The limits that apply to one item in the automatic context.
    struct EffectiveLimits {
        // An impression count at or above this makes the item ineligible.
        qint64 maxImpressions = 0;
        // Calendar days that must separate the last impression from now.
        qint64 minDaysBetweenImpressions = 0;
        friend bool operator==(const EffectiveLimits&, const EffectiveLimits&) = default;
    };

    // What the eligibility test reads of an item or a test group.
    struct Candidate {
        // Key for every impression-store lookup; for a test group this is the group's id.
        QString id;
        JsonNewsItem::Category category = JsonNewsItem::Category::news;
        // For a test group, the joined channels of its uncancelled variants.
        QList<NewsChannel> channels;
        bool requiresInternetConnection = false;
        JsonNewsItem::Conditions conditions;
        JsonNewsItem::Display display;
    };

    // Given n > 0, an integer in 0 ..< n.
    using RandomSource = std::function<qint64(qint64)>;
    using Trigger = JsonNewsItem::Trigger;

    // The impression store is used without a null check; the presence store may be null.
    NewsItemEvaluator(JsonAppContext context, std::shared_ptr<NewsImpressionStore> impressionStore,
                      std::shared_ptr<AppPresenceStore> presenceStore);
    virtual ~NewsItemEvaluator() = default;

    // While unset, the cooldown looks only at the last automatic presentation.
    [[nodiscard]] std::optional<QDateTime> firstLaunchDate() const { return m_firstLaunchDate; }
    void setFirstLaunchDate(std::optional<QDateTime> date) { m_firstLaunchDate = std::move(date); }
    [[nodiscard]] const RandomSource& randomSource() const { return m_randomSource; }
    // The source decides rollout offsets, variant choices and priority shuffles, and must keep the
    // 0 ..< n contract.
    void setRandomSource(RandomSource source) { m_randomSource = std::move(source); }
    [[nodiscard]] const JsonAppContext& context() const { return m_context; }
    // Tests move the clock.
    void setNowSource(NowSource now) { m_now = std::move(now); }

    [[nodiscard]] virtual QList<JsonNewsItem> evaluate(const QList<JsonNewsItem>& items,
                                                       std::optional<Trigger> trigger,
                                                       bool isInternetAvailable, bool ignoringNotInstalled);
    [[nodiscard]] virtual QList<JsonNewsItem> evaluate(const JsonNewsFeed& feed,
                                                       std::optional<Trigger> trigger,
                                                       bool isInternetAvailable, bool ignoringNotInstalled);
    // A null trigger means a manual run, which skips triggers, rollout and impression limits.
    [[nodiscard]] virtual bool isEligible(const Candidate& candidate, std::optional<Trigger> trigger,
                                          bool isInternetAvailable, const std::optional<QDateTime>& baseDate,
                                          bool ignoringNotInstalled);
    [[nodiscard]] virtual bool isInAutomaticCooldown(const QDateTime& now);
    [[nodiscard]] virtual std::optional<JsonNewsItem>
    chooseVariant(const JsonTestGroup& group, const QList<JsonTestGroup::Variant>& variants,
                  const QSet<QString>& cancelledIDs);
    [[nodiscard]] virtual QList<JsonNewsItem> orderForPresentation(QList<JsonNewsItem> items,
                                                                   std::optional<Trigger> trigger);
    [[nodiscard]] virtual QList<JsonNewsItem> orderByPriority(const QList<JsonNewsItem>& items);
    [[nodiscard]] virtual QList<JsonNewsItem> removingMutuallyExclusive(const QList<JsonNewsItem>& items);

    // Static and store-free, so it can be checked on its own.
    [[nodiscard]] static EffectiveLimits effectiveLimits(JsonNewsItem::Category category,
                                                         const JsonNewsItem::Display& display);
    [[nodiscard]] static Candidate candidate(const JsonNewsItem& item);

private:
    [[nodiscard]] bool passesRollout(const Candidate& candidate, const QDateTime& baseDate,
                                     const QDateTime& now);
    [[nodiscard]] QList<JsonNewsItem> finish(QList<JsonNewsItem> eligible, std::optional<Trigger> trigger);

    // Empty by default, so the first-launch cooldown is off until set.
    std::optional<QDateTime> m_firstLaunchDate;
    JsonAppContext m_context;
    std::shared_ptr<NewsImpressionStore> m_impressionStore;
    std::shared_ptr<AppPresenceStore> m_presenceStore;
    RandomSource m_randomSource;
    // Read once per isEligible call and once per cooldown check.
    NowSource m_now = systemNow;
};

} // namespace corvantis
