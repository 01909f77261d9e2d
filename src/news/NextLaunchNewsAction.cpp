/*
 * Carries out an instruction that was left in the user defaults for the next launch, and records
 * what became of it under a second key. handlePendingAction reads the action key and parses it
 * with fromDictionary. It then either runs the action through the provider, resolver, display and
 * refresh functions, or records why it did not; finish and writeOutcome remove the action and
 * write the result dictionary. The completion's flag asks the caller to skip automatic news only
 * when a valid, unsuppressed action was handled.
 */
#include "news/NextLaunchNewsAction.h"

#include "platform/UserDefaults.h"

#include <cmath>

namespace corvantis {

namespace {

using Kind = NextLaunchNewsActionKind;
using Status = NextLaunchNewsActionResultStatus;

// Converted once from the store's UTF-16 constants, so every lookup uses a QString key.
const QString kActionKey = QString::fromUtf16(NextLaunchNewsActionStore::kActionKey);
const QString kResultKey = QString::fromUtf16(NextLaunchNewsActionStore::kResultKey);

// A whole number, whatever numeric kind stored it; Booleans and texts are not numbers here.
std::optional<qint64> integerValue(const QVariant& value)
{
    // The integer kinds are read directly; Boolean, string and every other kind fall to the
    // default and give none.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double: {
        const double number = value.toDouble();
        // A double counts only when it is finite, whole and below 9e18 in size, inside the qint64
        // range: 1.0 gives 1, while 1.5, infinity and NaN give none.
        if (std::isfinite(number) && number == std::floor(number) && std::abs(number) < 9.0e18)
            return qint64(number);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

void writeOutcome(NextLaunchNewsActionStore& store, const NextLaunchNewsActionResult& result,
                  bool removeAction)
{
    UserDefaults& defaults = store.defaults();
    // In this file only the suppressed outcome passes false and keeps the action; every other
    // outcome removes it.
    if (removeAction)
        defaults.removeObject(kActionKey);
    // The result replaces any earlier one, so the key holds only the latest outcome.
    defaults.setObject(kResultKey, result.dictionaryRepresentation());
}

NextLaunchNewsActionResult outcome(Status status, std::optional<Kind> kind, const QString& message)
{
    // Each outcome is stamped with the current UTC time when it is built.
    return NextLaunchNewsActionResult{status, kind, message, QDateTime::currentDateTimeUtc()};
}

} // namespace

UserDefaults& NextLaunchNewsActionStore::defaults() const
{
    // Looked up on each use: tests and start-up may install another standard domain.
    return m_defaults ? *m_defaults : UserDefaults::standard();
}

QString rawValue(NextLaunchNewsActionKind kind)
{
    switch (kind) {
    case Kind::showFirstEligible:
        return QStringLiteral("showFirstEligible");
    case Kind::showItem:
        return QStringLiteral("showItem");
    case Kind::refreshDatabase:
        return QStringLiteral("refreshDatabase");
    }
    return {};
}

QString rawValue(NextLaunchNewsActionResultStatus status)
{
    switch (status) {
    case Status::executed:
        return QStringLiteral("executed");
    case Status::suppressed:
        return QStringLiteral("suppressed");
    case Status::invalid:
        return QStringLiteral("invalid");
    case Status::itemNotFound:
        return QStringLiteral("item_not_found");
    case Status::noEligibleItem:
        return QStringLiteral("no_eligible_item");
    case Status::unsupportedChannel:
        return QStringLiteral("unsupported_channel");
    case Status::fetchFailed:
        return QStringLiteral("fetch_failed");
    }
    return {};
}

std::optional<NextLaunchNewsAction> NextLaunchNewsAction::fromDictionary(const QVariantMap& dictionary)
{
    // A missing version, or one that integerValue cannot read as a whole number (text, or 1.5), is
    // accepted; only a whole number other than 1 is refused.
    if (const auto version = integerValue(dictionary.value(QStringLiteral("version")));
        version && *version != 1)
        return std::nullopt;
    const QVariant kindValue = dictionary.value(QStringLiteral("kind"));
    if (kindValue.typeId() != QMetaType::QString)
        return std::nullopt;
    std::optional<Kind> kind;
    // The match is exact and case-sensitive, so the kind must be one of the three texts.
    for (Kind candidate : {Kind::showFirstEligible, Kind::showItem, Kind::refreshDatabase}) {
        if (rawValue(candidate) == kindValue.toString())
            kind = candidate;
    }
    if (!kind)
        return std::nullopt;
    std::optional<QString> itemID;
    if (const QVariant value = dictionary.value(QStringLiteral("itemID"));
        value.typeId() == QMetaType::QString)
        itemID = value.toString().trimmed();
    // Only showItem requires an ID. Other kinds keep any ID they were given, but the controller
    // does not use it.
    if (*kind == Kind::showItem && (!itemID || itemID->isEmpty()))
        return std::nullopt;
    // The version is always 1 here, because any other whole number was refused above.
    return NextLaunchNewsAction{1, *kind, itemID};
}

QVariantMap NextLaunchNewsActionResult::dictionaryRepresentation() const
{
    QVariantMap dictionary{{QStringLiteral("status"), rawValue(status)},
                           {QStringLiteral("message"), message},
                           {QStringLiteral("handledAt"), handledAt.toUTC().toString(Qt::ISODate)}};
    // An invalid action may have no kind, and then the "kind" key is left out.
    if (kind)
        dictionary.insert(QStringLiteral("kind"), rawValue(*kind));
    return dictionary;
}

NextLaunchNewsActionController::NextLaunchNewsActionController(
    NewsChannel channel, std::shared_ptr<NextLaunchNewsActionStore> store,
    ManualNewsItemsProvider manualNewsItemsProvider, ItemResolver itemResolver, DisplayHandler displayHandler,
    RefreshHandler refreshHandler)
    : m_channel(channel)
    , m_store(std::move(store))
    , m_manualNewsItemsProvider(std::move(manualNewsItemsProvider))
    , m_itemResolver(std::move(itemResolver))
    , m_displayHandler(std::move(displayHandler))
    , m_refreshHandler(std::move(refreshHandler))
{
}

void NextLaunchNewsActionController::finish(const NextLaunchNewsActionResult& result, bool removeAction)
{
    writeOutcome(*m_store, result, removeAction);
}

void NextLaunchNewsActionController::handlePendingAction(
    bool suppressed, std::function<void(NextLaunchNewsActionHandlingResult)> completion)
{
    const QVariant pending = m_store->defaults().object(kActionKey);
    // When no action is stored, no outcome is written and automatic news goes ahead.
    if (!pending.isValid()) {
        completion({false});
        return;
    }
    // A stored value that is not a dictionary is treated as malformed.
    const auto action = pending.typeId() == QMetaType::QVariantMap
                            ? NextLaunchNewsAction::fromDictionary(pending.toMap())
                            : std::nullopt;
    if (!action) {
        // A malformed action is removed so that it cannot fail again at every launch; automatic
        // news is not skipped.
        finish(outcome(Status::invalid, std::nullopt,
                       QStringLiteral("pending next-launch action was malformed and has been cleared")),
               true);
        completion({false});
        return;
    }
    // Suppression is checked only after parsing, so a malformed action is cleared even when news
    // is suppressed. The suppressed outcome still replaces any previous result.
    if (suppressed) {
        // The action stays and is tried again at the next launch that shows news.
        finish(outcome(Status::suppressed, action->kind,
                       QStringLiteral("pending next-launch action was not executed because "
                                      "doNotAutomaticallyFetchOrShowNews is enabled")),
               false);
        completion({false});
        return;
    }

    switch (action->kind) {
    case Kind::showFirstEligible: {
        // Without a provider the list is empty and the outcome is noEligibleItem. Otherwise the
        // first item is shown, and false tells the display handler that no specific item was asked
        // for.
        const QList<JsonNewsItem> items =
            m_manualNewsItemsProvider ? m_manualNewsItemsProvider() : QList<JsonNewsItem>();
        if (items.isEmpty()) {
            finish(outcome(Status::noEligibleItem, action->kind,
                           QStringLiteral("no eligible news item was available for next-launch display")),
                   true);
        } else {
            m_displayHandler(items.front(), false);
            finish(outcome(Status::executed, action->kind,
                           u"displayed next-launch news item " + items.front().id),
                   true);
        }
        break;
    }
    case Kind::showItem: {
        // The parser guarantees a non-empty itemID for showItem, so the dereference has a value. A
        // missing resolver counts as item not found.
        const auto item = m_itemResolver ? m_itemResolver(*action->itemID) : std::nullopt;
        if (item) {
            // true marks the item as one that was specifically requested.
            m_displayHandler(*item, true);
            finish(outcome(Status::executed, action->kind,
                           u"displayed requested next-launch item " + *action->itemID),
                   true);
        } else {
            finish(outcome(
                       Status::itemNotFound, action->kind,
                       QStringLiteral("requested next-launch item could not be resolved in the active feed")),
                   true);
        }
        break;
    }
    case Kind::refreshDatabase:
        // A refresh is allowed only on the direct channel. On any other channel the action is
        // removed with unsupportedChannel and the handler is never called.
        if (m_channel != NewsChannel::direct) {
            finish(
                outcome(Status::unsupportedChannel, action->kind,
                        QStringLiteral(
                            "database refresh next-launch actions are supported only in direct-sale builds")),
                true);
            break;
        }
        // A direct build without a refresh handler records the same status with its own message.
        if (!m_refreshHandler) {
            finish(outcome(Status::unsupportedChannel, action->kind,
                           QStringLiteral(
                               "database refresh next-launch action could not be executed in this build")),
                   true);
            break;
        }
        // The refresh may outlive this controller; its completion needs only the store.
        m_refreshHandler(
            [store = m_store, kind = action->kind, completion = std::move(completion)](bool success) {
                // Writes through the captured store rather than through finish. Success gives
                // executed and failure gives fetchFailed, and both remove the action.
                writeOutcome(
                    *store,
                    success ? outcome(Status::executed, kind,
                                      QStringLiteral("refreshed the news database from the website"))
                            : outcome(Status::fetchFailed, kind,
                                      QStringLiteral("failed to refresh the news database from the website")),
                    true);
                // On this path the completion runs only here, after the outcome is written, and it
                // asks the caller to skip automatic news.
                completion({true});
            });
        // Returns rather than breaks, so that the completion at the end is not called a second
        // time.
        return;
    }
    // Reached after every synchronous branch of the switch, including the not-found and
    // unsupported ones.
    completion({true});
}

} // namespace corvantis
