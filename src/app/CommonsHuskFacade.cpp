/*
 * Adds a developer-contact entry to the Help menu as the application finishes launching.
 * finishInitialization registers a callback on the delegate. When that callback runs,
 * willFinishLaunching checks for the standard menus and a menu manager. insertContactGroup then
 * places a separator and a new contact action after the Help group, and it registers a placeholder
 * factory for the same kind of action. Every contact action opens the URL from contactPageUrl,
 * which falls back to the built-in page when the setting is empty or is not a web address.
 */
#include "app/CommonsHuskFacade.h"

#include "app/HelpManager.h"
#include "app/MenuItemManager.h"
#include "platform/UserDefaults.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

const QString kDefaultContactPage = u"https://www.corvantis.net/contact/"_s;

} // namespace

const QString CommonsHuskFacade::MenuItemPlaceHolderKeys::contactTheDeveloper =
    u"CommonsHuskFacade.MenuItemPlaceHolderKeys.contactTheDeveloper"_s;

void CommonsHuskFacade::finishInitialization(SmartAppDelegate& delegate)
{
    // shared_from_this requires the module to be owned by a std::shared_ptr already when this
    // runs. The captured pointer keeps the module alive for as long as the callback list holds the
    // lambda.
    delegate.willFinishLaunchingCallbackList().push_back(
        [self = shared_from_this()](SmartAppDelegate& appDelegate, const AppNotification& notification) {
            self->willFinishLaunching(appDelegate, notification);
        });
}

void CommonsHuskFacade::willFinishLaunching(SmartAppDelegate& delegate, const AppNotification&)
{
    // Without the standard menu layout there is no Help run to follow.
    if (!delegate.appDescription() || !delegate.appDescription()->hasStandardMenus)
        return;
    if (MenuItemManager* menus = delegate.menuItemManager())
        insertContactGroup(*menus);
}

void CommonsHuskFacade::insertContactGroup(MenuItemManager& menus)
{
    const std::optional<MenuItemGroup> help = menus.helpGroup();
    if (!help || help->items().isEmpty())
        return;
    // The new items belong to the Help menu.
    QObject* owner = help->items().last();
    // The separator and the item get as parent the first QMenu that the Help group's last action
    // is attached to, or that action itself when it has none, so they are destroyed along with it.
    for (QObject* holder : help->items().last()->associatedObjects()) {
        if (qobject_cast<QMenu*>(holder)) {
            owner = holder;
            break;
        }
    }
    auto* separator = new QAction(owner);
    separator->setSeparator(true);
    QAction* contact = makeContactMenuItem();
    contact->setParent(owner);
    menus.insertGroup(*help, MenuItemGroup({separator, contact}), u"developer contact"_s);
    // Each placeholder filled through this key gets its own new action from makeContactMenuItem,
    // not the one inserted above.
    MenuPlaceHolderHelper::shared().registerFactory(MenuItemPlaceHolderKeys::contactTheDeveloper,
                                                    [self = shared_from_this()] { return self->makeContactMenuItem(); });
}

QAction* CommonsHuskFacade::makeContactMenuItem()
{
    // The action has no parent, so the caller must give it one. The connection's context is the
    // action itself, so the connection ends when the action is destroyed.
    auto* item = new QAction(QCoreApplication::translate("menu item title", "Contact the Developer"));
    // Like the help pages: without a browser an alert names the address.
    QObject::connect(item, &QAction::triggered, item, [] { HelpManager::openPage(contactPageUrl()); });
    return item;
}

QUrl CommonsHuskFacade::contactPageUrl()
{
    const std::optional<QString> setting = UserDefaults::standard().string(u"contactPageURL"_s);
    const QUrl url(setting && !setting->trimmed().isEmpty() ? setting->trimmed() : kDefaultContactPage,
                   QUrl::StrictMode);
    // Only a web page is opened from the menu, never a program or a local file.
    if (url.scheme() != u"https" && url.scheme() != u"http")
        return QUrl(kDefaultContactPage);
    return url;
}

} // namespace corvantis
