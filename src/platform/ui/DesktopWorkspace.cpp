#include "platform/ui/DesktopWorkspace.h"

#include "platform/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>

#include <utility>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

DesktopWorkspace::Backend g_backend;

void showItemsOverTheBus(const QList<QUrl>& items, std::function<void(bool)> done)
{
    // Without a display there is no file manager to show anything in.
    if (QGuiApplication::platformName() == u"offscreen") {
        done(false);
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        done(false);
        return;
    }
    // Asked without waiting: a file manager that the bus starts first may take seconds to answer.
    auto* watcher =
        new QDBusPendingCallWatcher(bus.asyncCall(DesktopWorkspace::showItemsMessage(items)), qApp);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [done = std::move(done)](QDBusPendingCallWatcher* call) {
                         const bool shown = !call->isError();
                         if (!shown)
                             logLine("no file manager showed the item: %@", call->error().message());
                         call->deleteLater();
                         done(shown);
                     });
}

} // namespace

bool DesktopWorkspace::openUrl(const QUrl& url)
{
    if (!url.isValid() || url.isEmpty())
        return false;
    if (g_backend.openUrl)
        return g_backend.openUrl(url);
    return QDesktopServices::openUrl(url);
}

bool DesktopWorkspace::revealInFileManager(const QString& path, std::function<void()> notShown)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !(info.exists() || info.isSymLink())) {
        if (notShown)
            notShown();
        return false;
    }
    const QString folder = info.absolutePath();
    const auto fallBack = [folder, notShown = std::move(notShown)](bool shown) {
        // The folder alone is the next best thing; it is a folder, so no program is started from it.
        if (shown || (QFileInfo(folder).isDir() && openUrl(QUrl::fromLocalFile(folder))))
            return;
        logLine("neither a file manager nor the folder opened: %@", folder);
        if (notShown)
            notShown();
    };
    const QList<QUrl> items{QUrl::fromLocalFile(info.absoluteFilePath())};
    if (g_backend.showItems)
        g_backend.showItems(items, fallBack);
    else
        showItemsOverTheBus(items, fallBack);
    return true;
}

QDBusMessage DesktopWorkspace::showItemsMessage(const QList<QUrl>& items)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(u"org.freedesktop.FileManager1"_s, u"/org/freedesktop/FileManager1"_s,
                                       u"org.freedesktop.FileManager1"_s, u"ShowItems"_s);
    QStringList uris;
    for (const QUrl& item : items)
        uris.append(QString::fromUtf8(item.toEncoded()));
    // The second argument is the start-up notification id, which a program without one leaves empty.
    message << uris << QString();
    return message;
}

void DesktopWorkspace::setBackend(Backend backend)
{
    g_backend = std::move(backend);
}

} // namespace corvantis
