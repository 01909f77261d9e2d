#pragma once

#include "app/SmartAppDelegate.h"

#include <QUrl>

class QAction;

namespace corvantis {

class MenuItemManager;

// The commons module: puts a "Contact the Developer" item, after a separator, at the end of the Help
// menu's items.
class CommonsHuskFacade : public HuskInitializationAPI, public std::enable_shared_from_this<CommonsHuskFacade> {
public:
    struct MenuItemPlaceHolderKeys {
        static const QString contactTheDeveloper; // "CommonsHuskFacade.MenuItemPlaceHolderKeys.contactTheDeveloper"
    };

    // Appends the module's will-finish-launching callback; the callback keeps the module alive.
    void finishInitialization(SmartAppDelegate& delegate) override;
    virtual void willFinishLaunching(SmartAppDelegate& delegate, const AppNotification& notification);
    // A new item that opens the contact page in the desktop's browser. The caller owns it.
    [[nodiscard]] virtual QAction* makeContactMenuItem();

    // The contact page: the user default "contactPageURL", else the product's contact page.
    [[nodiscard]] static QUrl contactPageUrl();

protected:
    // Inserts the separator and the contact item after the Help group; nothing without a Help group.
    void insertContactGroup(MenuItemManager& menus);
};

} // namespace corvantis
