/*
 * Filters a news database down to the items that may be shown now and orders them for display.
 * Both evaluate overloads return nothing during an automatic cooldown when a trigger is given.
 * Otherwise they run each item through isEligible, and run each test group as one candidate built
 * from its uncancelled variants, then pass the survivors to finish. finish shuffles items within
 * each priority and, for triggered runs, moves cross-sell items last and drops mutually exclusive
 * pairs. The impression store supplies counts and dates and keeps drawn rollout dates and variant
 * assignments, so later runs repeat the same draw.
 */
#include "news/NewsItemEvaluator.h"

#include "news/AppPresenceStore.h"
#include "news/CompanyProduct.h"
#include "news/NewsImpressionStore.h"

#include <QMap>
#include <QRandomGenerator>

#include <algorithm>
#include <limits>

namespace corvantis {

namespace {

using Category = JsonNewsItem::Category;

bool intersects(const QSet<QString>& a, const QSet<QString>& b)
{
    return a.intersects(b);
}

// The three tests of one family of feature-signal conditions.
bool signalsPass(const QStringList& any, const QStringList& all, const QStringList& noneOf,
                 const QSet<QString>& signalSet)
{
    // An empty "any" list imposes nothing; otherwise at least one of its signals must be present.
    if (!any.isEmpty() &&
        std::none_of(any.begin(), any.end(), [&](const QString& s) { return signalSet.contains(s); }))
        return false;
    // std::all_of is true on an empty range, so an empty "all" list passes.
    if (!std::all_of(all.begin(), all.end(), [&](const QString& s) { return signalSet.contains(s); }))
        return false;
    // Fails if even one listed signal is present. Example: any {a,b}, all {c}, noneOf {d} against
    // signals {b,c} passes, and adding d fails it.
    return std::none_of(noneOf.begin(), noneOf.end(),
                        [&](const QString& s) { return signalSet.contains(s); });
}

// At least `days` calendar days from `since` to `now`; a missing count passes only a minimum of 0 or less.
bool atLeastDaysPassed(const QDateTime& since, const QDateTime& now, qint64 days)
{
    const auto passed = calendarDaysBetween(since, now);
    // When the gap cannot be counted, only a minimum of 0 or below is met.
    if (!passed)
        return days <= 0;
    return *passed >= days;
}

} // namespace

NewsItemEvaluator::NewsItemEvaluator(JsonAppContext context,
                                     std::shared_ptr<NewsImpressionStore> impressionStore,
                                     std::shared_ptr<AppPresenceStore> presenceStore)
    : m_context(std::move(context))
    , m_impressionStore(std::move(impressionStore))
    , m_presenceStore(std::move(presenceStore))
    , m_randomSource([](qint64 count) { return QRandomGenerator::global()->bounded(count); })
{
}

NewsItemEvaluator::Candidate NewsItemEvaluator::candidate(const JsonNewsItem& item)
{
    // Copies only the fields isEligible reads, so items and test groups go through the same test.
    return Candidate{item.id,         item.category, item.channel, item.requiresInternetConnection,
                     item.conditions, item.display};
}

// News keeps its gap but is capped at 1 impression. Every other category is capped at 2, and any
// gap below 366 days becomes 365. Example: cross-sell {5, 30} gives {2, 365}, {5, 400} keeps 400,
// and news {3, 7} gives {1, 7}.
NewsItemEvaluator::EffectiveLimits NewsItemEvaluator::effectiveLimits(Category category,
                                                                      const JsonNewsItem::Display& display)
{
    if (category == Category::news)
        return {std::min<qint64>(display.maxImpressions, 1), display.minDaysBetweenImpressions};
    return {std::min<qint64>(display.maxImpressions, 2),
            display.minDaysBetweenImpressions < 366 ? 365 : display.minDaysBetweenImpressions};
}

QList<JsonNewsItem> NewsItemEvaluator::evaluate(const JsonNewsFeed& feed, std::optional<Trigger> trigger,
                                                bool isInternetAvailable, bool ignoringNotInstalled)
{
    // A trigger marks an automatic run; manual runs (no trigger) ignore the cooldown.
    if (trigger && isInAutomaticCooldown(m_now()))
        return {};
    const QSet<QString> cancelled(feed.cancelledItems.begin(), feed.cancelledItems.end());
    // The rollout counts from the item's notBefore, else from the feed's database date; with
    // neither, isEligible skips the rollout test.
    const auto baseDate = [&](const JsonNewsItem::Conditions& conditions) -> std::optional<QDateTime> {
        if (conditions.notBefore)
            return conditions.notBefore->date;
        if (feed.databaseDate)
            return feed.databaseDate->date;
        return std::nullopt;
    };

    QList<JsonNewsItem> eligible;
    for (const JsonNewsItem& item : feed.items) {
        if (cancelled.contains(item.id))
            continue;
        if (isEligible(candidate(item), trigger, isInternetAvailable, baseDate(item.conditions),
                       ignoringNotInstalled))
            eligible.append(item);
    }

    QList<JsonNewsItem> fromGroups;
    // The group's channel list joins its variants' lists, so the group passes the channel test if
    // any uncancelled variant serves this channel.
    for (const JsonTestGroup& group : feed.testGroups) {
        QList<JsonTestGroup::Variant> variants;
        QList<NewsChannel> channels;
        for (const JsonTestGroup::Variant& variant : group.variants) {
            if (cancelled.contains(variant.id))
                continue;
            variants.append(variant);
            channels.append(variant.channel);
        }
        // A group whose variants are all cancelled is skipped without touching the store.
        if (variants.isEmpty())
            continue;
        const Candidate groupCandidate{group.id,         group.category,
                                       channels,         group.requiresInternetConnection,
                                       group.conditions, group.display};
        // The group is tested under its own id, so impression limits and the rollout date belong
        // to the group, not to a variant.
        if (!isEligible(groupCandidate, trigger, isInternetAvailable, baseDate(group.conditions),
                        ignoringNotInstalled))
            continue;
        if (auto item = chooseVariant(group, variants, cancelled))
            fromGroups.append(std::move(*item));
    }
    // Group items go after plain items here, but finish reorders the whole list.
    eligible.append(fromGroups);
    return finish(std::move(eligible), trigger);
}

// The list overload knows no cancellations or test groups and passes no base date, so rollouts are
// never checked.
QList<JsonNewsItem> NewsItemEvaluator::evaluate(const QList<JsonNewsItem>& items,
                                                std::optional<Trigger> trigger, bool isInternetAvailable,
                                                bool ignoringNotInstalled)
{
    if (trigger && isInAutomaticCooldown(m_now()))
        return {};
    QList<JsonNewsItem> eligible;
    for (const JsonNewsItem& item : items) {
        if (isEligible(candidate(item), trigger, isInternetAvailable, std::nullopt, ignoringNotInstalled))
            eligible.append(item);
    }
    return finish(std::move(eligible), trigger);
}

QList<JsonNewsItem> NewsItemEvaluator::finish(QList<JsonNewsItem> eligible, std::optional<Trigger> trigger)
{
    QList<JsonNewsItem> ordered = orderForPresentation(std::move(eligible), trigger);
    // Exclusion runs after ordering because removingMutuallyExclusive walks the list in
    // presentation order.
    if (trigger)
        ordered = removingMutuallyExclusive(ordered);
    return ordered;
}

bool NewsItemEvaluator::isEligible(const Candidate& c, std::optional<Trigger> trigger,
                                   bool isInternetAvailable, const std::optional<QDateTime>& baseDate,
                                   bool ignoringNotInstalled)
{
    const JsonNewsItem::Conditions& conditions = c.conditions;
    // Checks that read only the context come first; the impression store is read only on triggered
    // runs further down.
    if (c.requiresInternetConnection && !isInternetAvailable)
        return false;
    // An empty channel list never matches, so such a candidate is never eligible.
    if (!c.channels.contains(m_context.channel))
        return false;

    const JsonMacOSVersionString system(m_context.macOSVersion);
    if ((conditions.minMacOS && system < *conditions.minMacOS) ||
        (conditions.maxMacOS && *conditions.maxMacOS < system))
        return false;
    // Both version bounds are inclusive: an app version equal to min or max passes.
    if ((conditions.version.min && m_context.appVersion < *conditions.version.min) ||
        (conditions.version.max && *conditions.version.max < m_context.appVersion))
        return false;

    const JsonNewsItem::ProductConditions& products = conditions.products;
    if (!products.currentApp.isEmpty() &&
        !resolveProductReferences(products.currentApp).contains(m_context.bundleID))
        return false;
    if (!products.notCurrentApp.isEmpty() &&
        resolveProductReferences(products.notCurrentApp).contains(m_context.bundleID))
        return false;
    const bool testsNotInstalled = !ignoringNotInstalled && !products.notInstalled.isEmpty();
    if (testsNotInstalled || !products.anyInstalled.isEmpty()) {
        // The presence store is asked only when an installed-product test applies. Without a store
        // the set is empty, so anyInstalled fails and notInstalled passes.
        const QSet<QString> present = m_presenceStore ? m_presenceStore->presentBundleIDs() : QSet<QString>();
        if (testsNotInstalled && intersects(resolveProductReferences(products.notInstalled), present))
            return false;
        if (!products.anyInstalled.isEmpty() &&
            !intersects(resolveProductReferences(products.anyInstalled), present))
            return false;
    }

    if (!signalsPass(conditions.featureSignalsAny, conditions.featureSignalsAll,
                     conditions.featureSignalsNone, m_context.featureSignals) ||
        !signalsPass(conditions.sharedFeatureSignalsAny, conditions.sharedFeatureSignalsAll,
                     conditions.sharedFeatureSignalsNone, m_context.sharedFeatureSignals))
        return false;

    const QDateTime now = m_now();
    // notBefore and expires are inclusive: a time exactly equal to either passes.
    if ((conditions.notBefore && now < conditions.notBefore->date) ||
        (conditions.expires && conditions.expires->date < now))
        return false;

    // Manual runs stop here: triggers, rollout and impression limits apply only to automatic ones.
    if (!trigger)
        return true;

    if (!c.display.triggers.contains(*trigger))
        return false;
    // The finishedProcessing trigger may show cross-sell items only.
    if (*trigger == Trigger::finishedProcessing && c.category != Category::crossSell)
        return false;

    // A zero or negative rolloutDays, or an unknown base date, skips the rollout test.
    if (c.display.rolloutDays && *c.display.rolloutDays > 0 && baseDate && !passesRollout(c, *baseDate, now))
        return false;

    const EffectiveLimits limits = effectiveLimits(c.category, c.display);
    // Example: a cross-sell item already shown twice meets its cap of 2 and is out; a cap of 0
    // blocks an item for good.
    if (m_impressionStore->impressionCount(c.id) >= limits.maxImpressions)
        return false;
    if (const auto last = m_impressionStore->lastImpressionDate(c.id);
        last && !atLeastDaysPassed(*last, now, limits.minDaysBetweenImpressions))
        return false;

    // An item is out once any item it excludes has been shown even once.
    for (const QString& partner : conditions.mutuallyExclusiveWith) {
        if (m_impressionStore->impressionCount(partner) != 0)
            return false;
    }
    return true;
}

bool NewsItemEvaluator::passesRollout(const Candidate& c, const QDateTime& baseDate, const QDateTime& now)
{
    // The rollout date is drawn once per id and stored, so every later run compares against the
    // same day.
    std::optional<QDateTime> rollout = m_impressionStore->rolloutDate(c.id);
    if (!rollout) {
        const qint64 days = *c.display.rolloutDays;
        // A feed value too large to count with is treated as not yet rolled out.
        if (days == std::numeric_limits<qint64>::max())
            return false;
        // The bound is days + 1 so the last day itself can be drawn. Example: rolloutDays 7 gives
        // an offset of 0 to 7 days after the base date.
        const qint64 offset = m_randomSource(days + 1);
        rollout = addingCalendarDays(baseDate, offset);
        // If the date cannot be formed, nothing is stored and the next run draws again.
        if (!rollout)
            return false;
        m_impressionStore->setRolloutDate(*rollout, c.id);
    }
    return now >= *rollout;
}

bool NewsItemEvaluator::isInAutomaticCooldown(const QDateTime& now)
{
    // The first-launch rule applies only when a first launch date was set: 14 calendar days after
    // it, or an uncountable gap, mean cooldown.
    if (m_firstLaunchDate) {
        const auto days = calendarDaysBetween(*m_firstLaunchDate, now);
        if (!days || *days < 14)
            return true;
    }
    const auto last = m_impressionStore->lastAutomaticPresentationDate();
    if (!last)
        return false;
    const auto days = calendarDaysBetween(*last, now);
    // After an automatic presentation, 180 calendar days must pass; an uncountable gap also counts
    // as cooldown.
    return !days || *days < 180;
}

std::optional<JsonNewsItem> NewsItemEvaluator::chooseVariant(const JsonTestGroup& group,
                                                             const QList<JsonTestGroup::Variant>& variants,
                                                             const QSet<QString>& cancelledIDs)
{
    // A remembered assignment is kept while its variant is not cancelled. If that variant is
    // missing or not for this channel, the group shows nothing rather than drawing anew.
    if (const auto remembered = m_impressionStore->variantAssignment(group.id)) {
        if (!cancelledIDs.contains(*remembered)) {
            const auto it =
                std::find_if(variants.begin(), variants.end(),
                             [&](const JsonTestGroup::Variant& v) { return v.id == *remembered; });
            if (it == variants.end() || !it->channel.contains(m_context.channel))
                return std::nullopt;
            return makeItem(*it, group);
        }
        // A cancelled assignment is forgotten so that a fresh variant is drawn below.
        m_impressionStore->removeVariantAssignment(group.id);
    }
    QList<JsonTestGroup::Variant> candidates;
    for (const JsonTestGroup::Variant& variant : variants) {
        if (variant.channel.contains(m_context.channel))
            candidates.append(variant);
    }
    if (candidates.isEmpty())
        return std::nullopt;
    // Each variant for this channel has the same chance; the choice is stored before the item is
    // returned.
    const JsonTestGroup::Variant& chosen = candidates[m_randomSource(candidates.size())];
    m_impressionStore->setVariantAssignment(chosen.id, group.id);
    return makeItem(chosen, group);
}

QList<JsonNewsItem> NewsItemEvaluator::orderByPriority(const QList<JsonNewsItem>& items)
{
    // QMap keeps keys ascending, so the walk from end() below yields the highest priority first.
    QMap<qint64, QList<JsonNewsItem>> groups;
    for (const JsonNewsItem& item : items)
        groups[item.display.adjustedPriority(m_context.bundleID)].append(item);
    QList<JsonNewsItem> ordered;
    for (auto it = groups.end(); it != groups.begin();) {
        --it;
        QList<JsonNewsItem>& group = it.value();
        // Fisher-Yates shuffle: j is drawn from 0 ..< i + 1. Example: priorities 5, 1, 5 give the
        // two 5s in random order, then the 1.
        for (qsizetype i = group.size() - 1; i >= 1; --i) {
            const qsizetype j = qsizetype(m_randomSource(i + 1));
            if (j != i)
                group.swapItemsAt(i, j);
        }
        ordered.append(group);
    }
    return ordered;
}

QList<JsonNewsItem> NewsItemEvaluator::orderForPresentation(QList<JsonNewsItem> items,
                                                            std::optional<Trigger> trigger)
{
    QList<JsonNewsItem> ordered = orderByPriority(items);
    if (trigger) {
        // stable_partition keeps the priority order inside each part while it moves cross-sell
        // items to the end.
        std::stable_partition(ordered.begin(), ordered.end(),
                              [](const JsonNewsItem& item) { return item.category != Category::crossSell; });
    }
    return ordered;
}

QList<JsonNewsItem> NewsItemEvaluator::removingMutuallyExclusive(const QList<JsonNewsItem>& items)
{
    // Only partners that are in the list itself count here; shown partners were already handled by
    // isEligible.
    QSet<QString> listed;
    for (const JsonNewsItem& item : items)
        listed.insert(item.id);
    QSet<QString> dropped;
    for (const JsonNewsItem& item : items) {
        if (dropped.contains(item.id))
            continue;
        for (const QString& partner : item.conditions.mutuallyExclusiveWith) {
            if (dropped.contains(partner) || !listed.contains(partner))
                continue;
            // The one shown more often is dropped. On a tie the partner goes, so the item being
            // walked stays. Example: A shown once and B never gives 0 < 1, so A is dropped.
            if (m_impressionStore->impressionCount(partner) < m_impressionStore->impressionCount(item.id))
                dropped.insert(item.id);
            else
                dropped.insert(partner);
        }
    }
    QList<JsonNewsItem> kept;
    for (const JsonNewsItem& item : items) {
        if (!dropped.contains(item.id))
            kept.append(item);
    }
    return kept;
}

} // namespace corvantis
