#pragma once

#include "toolkit/SystemAppearance.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

class QDBusConnection;
class QDBusVariant;

namespace corvantis {

// Reads the desktop's colour-scheme preference from the desktop portal's settings on a D-Bus
// connection, and hears of its changes. Without a portal nothing arrives and the palette decides.
class DesktopColorSchemeReader : public QObject {
    Q_OBJECT
public:
    using Sink = std::function<void(DesktopColorScheme)>;

    // Asks once (without waiting: a portal that starts slowly never holds up the window) and then
    // follows the portal's change signal; every answer goes to `sink`.
    DesktopColorSchemeReader(const QDBusConnection& connection, Sink sink, QObject* parent = nullptr);

    // Follows the session bus's portal into the appearance singleton; nothing without a session bus.
    static void followSessionBus(QObject* parent);

    // The scheme of a setting's value as the portal sends it (a number, possibly wrapped in
    // variants); values it does not know mean no preference.
    [[nodiscard]] static DesktopColorScheme colorSchemeFromValue(const QVariant& value);

    static constexpr const char* service = "org.freedesktop.portal.Desktop";
    static constexpr const char* path = "/org/freedesktop/portal/desktop";
    static constexpr const char* interface = "org.freedesktop.portal.Settings";
    static constexpr const char* settingNamespace = "org.freedesktop.appearance";
    static constexpr const char* settingKey = "color-scheme";

private Q_SLOTS:
    void settingChanged(const QString& settingNamespace, const QString& key, const QDBusVariant& value);

private:
    void read(const QString& method);

    QString m_connectionName;
    Sink m_sink;
};

} // namespace corvantis
