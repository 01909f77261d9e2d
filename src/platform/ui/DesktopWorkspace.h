#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

class QDBusMessage;

namespace corvantis {

// The desktop's programs, as the window program reaches them: pages and folders open in the user's
// default programs, and items are shown in the file manager. Main thread only.
class DesktopWorkspace {
public:
    // How the desktop is reached; tests replace it so that no browser starts and no bus is called.
    struct Backend {
        // Opens the address in the desktop's program for it; false when no program could be started.
        std::function<bool(const QUrl& url)> openUrl;
        // Asks the file manager to open the items' folders with the items selected, and tells `done`
        // whether it agreed (later, or at once).
        std::function<void(const QList<QUrl>& items, std::function<void(bool shown)> done)> showItems;
    };

    // A page, a folder or a file of the program's own in its default program. False when nothing could
    // be started (no browser, no launcher).
    static bool openUrl(const QUrl& url);
    // Shows the item in the file manager: its folder opened with the item selected. Where no file
    // manager answers, the folder is opened instead. The item itself is never opened: it may be a
    // program or a launcher. False when the item does not exist. `notShown` is told, later or at once,
    // when the item could not be shown at all: gone, or neither a file manager nor the folder opened.
    static bool revealInFileManager(const QString& path, std::function<void()> notShown = {});

    // The freedesktop file manager's call that shows the items selected.
    [[nodiscard]] static QDBusMessage showItemsMessage(const QList<QUrl>& items);

    // Replaces the desktop; a member left empty keeps the desktop's own. An empty backend restores it.
    static void setBackend(Backend backend);
};

} // namespace corvantis
