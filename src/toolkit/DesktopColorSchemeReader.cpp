/*
 * Reads the desktop portal's colour-scheme setting over D-Bus and hands each answer to a sink
 * callback. The constructor first subscribes to the portal's SettingChanged signal and then starts
 * an asynchronous ReadOne call. If the portal rejects ReadOne as an unknown method, read() retries
 * once with the older Read. The call reply and the change signal both pass through
 * colorSchemeFromValue, which unwraps nested D-Bus variants and maps integer values to a scheme.
 * Only the connection's name is stored, so each call looks the connection up again by that name.
 */
#include "toolkit/DesktopColorSchemeReader.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace corvantis {

namespace {

QString latin1(const char* text)
{
    return QString::fromLatin1(text);
}

} // namespace

DesktopColorSchemeReader::DesktopColorSchemeReader(const QDBusConnection& connection, Sink sink,
                                                   QObject* parent)
    : QObject(parent)
    , m_connectionName(connection.name())
    , m_sink(std::move(sink))
{
    // QDBusConnection::connect is a non-const member, so a local copy of the const reference is
    // needed to subscribe.
    QDBusConnection bus(connection);
    // The slot's signature is matched by type names, which the variant type has only once registered.
    qRegisterMetaType<QDBusVariant>();
    // The subscription is made before the first read, so a change that happens while the initial
    // call is pending still reaches the sink.
    bus.connect(latin1(service), latin1(path), latin1(interface), QStringLiteral("SettingChanged"), this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
    read(QStringLiteral("ReadOne"));
}

void DesktopColorSchemeReader::followSessionBus(QObject* parent)
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus no reader is made, and the singleton keeps whatever scheme it already
    // had.
    if (!bus.isConnected())
        return;
    new DesktopColorSchemeReader(
        bus, [](DesktopColorScheme scheme) { MacOSVersion::singleton().setDesktopColorScheme(scheme); },
        parent);
}

DesktopColorScheme DesktopColorSchemeReader::colorSchemeFromValue(const QVariant& value)
{
    QVariant inner = value;
    // The older "Read" wraps the value in one more variant than "ReadOne" does.
    while (inner.metaType() == QMetaType::fromType<QDBusVariant>())
        inner = qvariant_cast<QDBusVariant>(inner).variant();
    // Only Int and UInt are accepted; a string, a double or an invalid variant left after
    // unwrapping yields noPreference.
    switch (inner.metaType().id()) {
    case QMetaType::UInt:
    case QMetaType::Int:
        break;
    default:
        return DesktopColorScheme::noPreference;
    }
    // Widening to qint64 lets signed and unsigned inputs be compared against the enum values the
    // same way.
    const qint64 number = inner.toLongLong();
    if (number == qint64(DesktopColorScheme::dark))
        return DesktopColorScheme::dark;
    if (number == qint64(DesktopColorScheme::light))
        return DesktopColorScheme::light;
    return DesktopColorScheme::noPreference;
}

void DesktopColorSchemeReader::read(const QString& method)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(latin1(service), latin1(path), latin1(interface), method);
    call << latin1(settingNamespace) << latin1(settingKey);
    // The watcher is a child of the reader, so it is deleted with the reader if the reader goes
    // first.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection(m_connectionName).asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, method](QDBusPendingCallWatcher* finished) {
                // deleteLater is used because the watcher is still inside its finished emission
                // when this runs.
                finished->deleteLater();
                const QDBusMessage reply = finished->reply();
                if (reply.type() == QDBusMessage::ErrorMessage) {
                    // Portals before version 2 know only "Read".
                    if (method == QLatin1String("ReadOne") &&
                        reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
                        read(QStringLiteral("Read"));
                    return;
                }
                // A reply with no arguments delivers nothing to the sink.
                if (!reply.arguments().isEmpty())
                    m_sink(colorSchemeFromValue(reply.arguments().constFirst()));
            });
}

void DesktopColorSchemeReader::settingChanged(const QString& changedNamespace, const QString& key,
                                              const QDBusVariant& value)
{
    // The portal reports changes to all its settings; only this namespace and key reach the sink.
    if (changedNamespace == latin1(settingNamespace) && key == latin1(settingKey))
        m_sink(colorSchemeFromValue(value.variant()));
}

} // namespace corvantis
