#pragma once

#include "news/JsonNewsFeed.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace corvantis {

class UserDefaults;

enum class NextLaunchNewsActionKind { showFirstEligible, showItem, refreshDatabase };
[[nodiscard]] QString rawValue(NextLaunchNewsActionKind kind);

// An instruction left in the user defaults, from outside the program, for its next launch.
struct NextLaunchNewsAction {
    qint64 version = 1;
    NextLaunchNewsActionKind kind = NextLaunchNewsActionKind::showFirstEligible;
    std::optional<QString> itemID;

    // None when the dictionary is malformed.
    [[nodiscard]] static std::optional<NextLaunchNewsAction> fromDictionary(const QVariantMap& dictionary);
    friend bool operator==(const NextLaunchNewsAction&, const NextLaunchNewsAction&) = default;
};

enum class NextLaunchNewsActionResultStatus {
    executed,
    suppressed,
    invalid,
    itemNotFound,
    noEligibleItem,
    unsupportedChannel,
    fetchFailed,
};
[[nodiscard]] QString rawValue(NextLaunchNewsActionResultStatus status);

// What became of the last handled action, for whoever left it.
struct NextLaunchNewsActionResult {
    NextLaunchNewsActionResultStatus status = NextLaunchNewsActionResultStatus::invalid;
    std::optional<NextLaunchNewsActionKind> kind;
    QString message;
    QDateTime handledAt;

    // "status", "message", "handledAt" (UTC, whole seconds, "Z") and "kind" when known; all texts.
    [[nodiscard]] QVariantMap dictionaryRepresentation() const;
    friend bool operator==(const NextLaunchNewsActionResult&, const NextLaunchNewsActionResult&) = default;
};

struct NextLaunchNewsActionHandlingResult {
    bool shouldSkipAutomaticNews = false;
};

// The two keys of the pending action and its outcome, in the program's own defaults unless a
// defaults object is given.
class NextLaunchNewsActionStore {
public:
    static constexpr char16_t kActionKey[] = u"news.nextLaunchAction";
    static constexpr char16_t kResultKey[] = u"news.lastLaunchActionResult";

    NextLaunchNewsActionStore() = default;
    explicit NextLaunchNewsActionStore(std::shared_ptr<UserDefaults> defaults)
        : m_defaults(std::move(defaults))
    {
    }
    [[nodiscard]] UserDefaults& defaults() const;

private:
    std::shared_ptr<UserDefaults> m_defaults;
};

// Executes the pending next-launch action once, through the functions the news gives it, removes it
// and records the outcome.
class NextLaunchNewsActionController {
public:
    using ManualNewsItemsProvider = std::function<QList<JsonNewsItem>()>;
    using ItemResolver = std::function<std::optional<JsonNewsItem>(const QString&)>;
    // The item, and whether a specific item was asked for.
    using DisplayHandler = std::function<void(const JsonNewsItem&, bool)>;
    using RefreshHandler = std::function<void(std::function<void(bool)>)>;

    NextLaunchNewsActionController(NewsChannel channel, std::shared_ptr<NextLaunchNewsActionStore> store,
                                   ManualNewsItemsProvider manualNewsItemsProvider, ItemResolver itemResolver,
                                   DisplayHandler displayHandler, RefreshHandler refreshHandler);

    // Calls `completion` exactly once: before returning, or when a database refresh has finished.
    void handlePendingAction(bool suppressed,
                             std::function<void(NextLaunchNewsActionHandlingResult)> completion);

private:
    void finish(const NextLaunchNewsActionResult& result, bool removeAction);

    NewsChannel m_channel;
    std::shared_ptr<NextLaunchNewsActionStore> m_store;
    ManualNewsItemsProvider m_manualNewsItemsProvider;
    ItemResolver m_itemResolver;
    DisplayHandler m_displayHandler;
    RefreshHandler m_refreshHandler;
};

} // namespace corvantis
