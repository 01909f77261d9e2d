// The desktop's colour scheme: what the portal's values mean, how "system" follows them, and the
// reading itself against a stand-in portal on a private bus.
#include "toolkit/DesktopColorSchemeReader.h"
#include "toolkit/SystemAppearance.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace corvantis;

namespace {

// Wraps a value the way a D-Bus variant carries it; calling it twice gives a value wrapped twice,
// as the cases and the Read slot below need.
QVariant wrapped(const QVariant& value)
{
    return QVariant::fromValue(QDBusVariant(value));
}

// Each case pairs a raw value with the scheme colorSchemeFromValue must give after unwrapping;
// only an unsigned 1 or 2 is expected to name a scheme, and 0, 7, the text "1" and an empty
// QVariant all give noPreference.
TEST(DesktopColorScheme, PortalValuesMapToSchemesAndUnknownOnesMeanNoPreference)
{
    struct Case {
        const char* what;
        QVariant value;
        DesktopColorScheme expected;
    };
    const Case cases[] = {
        {"dark", QVariant(1u), DesktopColorScheme::dark},
        {"light", QVariant(2u), DesktopColorScheme::light},
        {"no preference", QVariant(0u), DesktopColorScheme::noPreference},
        {"a later value", QVariant(7u), DesktopColorScheme::noPreference},
        {"wrapped once (ReadOne)", wrapped(1u), DesktopColorScheme::dark},
        {"wrapped twice (Read)", wrapped(wrapped(2u)), DesktopColorScheme::light},
        {"a text", QVariant(QStringLiteral("1")), DesktopColorScheme::noPreference},
        {"nothing", QVariant(), DesktopColorScheme::noPreference},
    };
    // The case's label goes into the failure message, so a failing row can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(DesktopColorSchemeReader::colorSchemeFromValue(c.value), c.expected) << c.what;
}

// Captures the palette when created and, on destruction, puts the appearance setting, the desktop
// scheme and the palette back, so a failed assertion cannot leave the shared singleton changed for
// the tests that follow.
struct AppearanceRestorer {
    QPalette palette = QApplication::palette();
    ~AppearanceRestorer()
    {
        MacOSVersion& version = MacOSVersion::singleton();
        version.setAppearanceSetting(AppearanceSetting::system);
        version.setDesktopColorScheme(DesktopColorScheme::noPreference);
        QApplication::setPalette(palette);
    }
};

bool windowIsDark()
{
    // QColor lightness runs from 0 to 255, so anything below 128 counts the window colour as dark.
    return QApplication::palette().color(QPalette::Window).lightness() < 128;
}

TEST(DesktopColorScheme, SystemFollowsTheDesktopAndAChosenAppearanceStays)
{
    AppearanceRestorer restore;
    MacOSVersion& version = MacOSVersion::singleton();
    // Every value given to dark-mode listeners, in arrival order.
    std::vector<bool> heard;
    QEventLoop loop;
    QObject context;
    version.addDarkModeChangeListener(
        [&](bool dark) {
            heard.push_back(dark);
            // Ends the running loop, so each loop.exec() below returns once a notification has
            // arrived.
            loop.quit();
        },
        &context);
    version.setAppearanceSetting(AppearanceSetting::system);
    // Waits for the notification that setting system produces, giving a known start; it is then
    // dropped by clearing heard.
    loop.exec();
    ASSERT_FALSE(version.isInDarkMode()) << "the offscreen palette is light";
    heard.clear();

    QElapsedTimer clock;
    clock.start();
    version.setDesktopColorScheme(DesktopColorScheme::dark);
    // The mode and the palette follow the desktop at once, while the listener is heard only later:
    // the test expects at least 450 ms to pass before the loop ends.
    EXPECT_TRUE(version.isInDarkMode());
    EXPECT_TRUE(windowIsDark());
    loop.exec();
    EXPECT_GE(clock.elapsed(), 450);
    EXPECT_EQ(heard, std::vector<bool>{true});

    // Chosen by the user, the appearance no longer follows the desktop.
    version.setAppearanceSetting(AppearanceSetting::light);
    // Waits for the notification of the switch to light.
    loop.exec();
    version.setDesktopColorScheme(DesktopColorScheme::light);
    // Two desktop changes while light is chosen; neither may change the appearance.
    version.setDesktopColorScheme(DesktopColorScheme::dark);
    EXPECT_FALSE(version.isInDarkMode());
    EXPECT_FALSE(windowIsDark());

    // Back on "system" it follows the desktop again; with no preference stated, the palette decides.
    version.setAppearanceSetting(AppearanceSetting::system);
    // Back on system, the desktop's last value, dark, is taken up at once.
    EXPECT_TRUE(version.isInDarkMode());
    EXPECT_TRUE(windowIsDark());
    loop.exec();
    // With no preference stated, the light offscreen palette decides.
    version.setDesktopColorScheme(DesktopColorScheme::noPreference);
    EXPECT_FALSE(version.isInDarkMode());
    EXPECT_FALSE(windowIsDark());
    loop.exec();
    // Four notifications: dark from the desktop, light from the user's choice, dark on the return
    // to system, light on noPreference; the two desktop changes made while light was chosen add
    // none.
    EXPECT_EQ(heard, (std::vector<bool>{true, false, true, false}));
}

// A stand-in for the desktop portal's settings interface.
class FakePortalSettings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Returned only for the appearance namespace's color-scheme key; every other pair answers 0u.
    QVariant value;
    // Counts calls to either slot, so a test can check how often the reader asked.
    int reads = 0;

public Q_SLOTS:
    QDBusVariant Read(const QString& settingNamespace, const QString& key)
    {
        ++reads;
        // Read answers with one more level of wrapping than ReadOne, so a value read this way
        // arrives wrapped twice.
        return QDBusVariant(wrapped(valueFor(settingNamespace, key)));
    }

protected:
    QVariant valueFor(const QString& settingNamespace, const QString& key) const
    {
        return settingNamespace == QLatin1String("org.freedesktop.appearance") &&
                       key == QLatin1String("color-scheme")
                   ? value
                   : QVariant(0u);
    }
};

class FakeNewerPortalSettings : public FakePortalSettings {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public Q_SLOTS:
    // Adds ReadOne under the same interface name; its value is wrapped once. With both slots
    // published, the test below expects exactly one read.
    QDBusVariant ReadOne(const QString& settingNamespace, const QString& key)
    {
        ++reads;
        return QDBusVariant(valueFor(settingNamespace, key));
    }
};

// A session bus of the test's own, ended with the test.
class PrivateBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        // dbus-daemon is started with --print-address=1, which writes the bus address on standard
        // output; the first line read is that address.
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed (scripts/setup installs it)";
        m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        ASSERT_TRUE(m_daemon.waitForStarted());
        while (!m_daemon.canReadLine())
            ASSERT_TRUE(m_daemon.waitForReadyRead(10000));
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
        // Two named connections to the same private bus: one publishes the portal object, the
        // other is handed to the reader.
        portal = QDBusConnection::connectToBus(m_address, QStringLiteral("fake-portal"));
        client = QDBusConnection::connectToBus(m_address, QStringLiteral("program"));
        ASSERT_TRUE(portal.isConnected());
        ASSERT_TRUE(client.isConnected());
    }

    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
        // When SetUp skipped before starting the daemon, it is not running and nothing is stopped.
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished();
        }
    }

    void publish(FakePortalSettings& settings)
    {
        // An ASSERT in this helper returns only from the helper, so a failed registration lets the
        // calling test go on.
        ASSERT_TRUE(portal.registerObject(QString::fromLatin1(DesktopColorSchemeReader::path), &settings,
                                          QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(portal.registerService(QString::fromLatin1(DesktopColorSchemeReader::service)));
    }

    void change(const char* settingNamespace, const QVariant& value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            QString::fromLatin1(DesktopColorSchemeReader::path),
            QString::fromLatin1(DesktopColorSchemeReader::interface), QStringLiteral("SettingChanged"));
        // The signal carries the namespace, the reader's setting key and the value wrapped once.
        signal << QString::fromLatin1(settingNamespace)
               << QString::fromLatin1(DesktopColorSchemeReader::settingKey) << wrapped(value);
        ASSERT_TRUE(portal.send(signal));
    }

    // Serves the event loop until `count` answers have arrived (a guard ends a test that hangs).
    bool waitForAnswers(size_t count, std::function<void()> meanwhile = {})
    {
        // Each pass runs meanwhile, then waits up to 50 ms for events; the 10-second deadline ends
        // a hanging test, and the result says whether enough answers arrived.
        const QDeadlineTimer deadline(10000);
        while (answers.size() < count && !deadline.hasExpired()) {
            if (meanwhile)
                meanwhile();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return answers.size() >= count;
    }

    // The reader subscribes to changes without waiting for the bus, so a change sent at once may come
    // before the subscription: changes are sent until one is heard.
    bool changeUntilHeard(size_t count, const QVariant& value, const char* otherNamespace = nullptr)
    {
        // Each pass first sends, if asked, a change of another namespace to 1 (dark), then the
        // real change, until count answers have arrived.
        return waitForAnswers(count, [&] {
            if (otherNamespace)
                change(otherNamespace, QVariant(1u));
            change("org.freedesktop.appearance", value);
        });
    }

    [[nodiscard]] bool allAnswersFrom(size_t first, DesktopColorScheme scheme) const
    {
        // True when every answer from index first onward equals scheme, and also when that range
        // is empty.
        return std::all_of(answers.begin() + qsizetype(first), answers.end(),
                           [scheme](DesktopColorScheme answer) { return answer == scheme; });
    }

    DesktopColorSchemeReader::Sink sink()
    {
        // Each reported scheme is appended to answers, in the order the reader reports them.
        return [this](DesktopColorScheme scheme) { answers.push_back(scheme); };
    }

    // Made with an empty name; SetUp replaces both with real connections.
    QDBusConnection portal{QString()};
    QDBusConnection client{QString()};
    std::vector<DesktopColorScheme> answers;

private:
    QProcess m_daemon;
    QString m_address;
};

TEST_F(PrivateBus, ReadsThePortalsSchemeAndFollowsItsChanges)
{
    FakeNewerPortalSettings settings;
    // Value 1 means dark.
    settings.value = 1u;
    publish(settings);
    DesktopColorSchemeReader reader(client, sink());
    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_EQ(answers.front(), DesktopColorScheme::dark);
    // One read on start, although both Read and ReadOne are published.
    EXPECT_EQ(settings.reads, 1);

    // Another setting's change (to 1, dark) is not the colour scheme's.
    ASSERT_TRUE(changeUntilHeard(2, 2u, "org.freedesktop.other"));
    // Every answer after the first is light, so none of the other namespace's changes to 1 was
    // taken as the scheme; repeated sends may give more than one light answer.
    EXPECT_TRUE(allAnswersFrom(1, DesktopColorScheme::light));
}

TEST_F(PrivateBus, AnOlderPortalIsReadThroughRead)
{
    FakePortalSettings settings;
    // Only Read is published here; 2 means light.
    settings.value = 2u;
    publish(settings);
    DesktopColorSchemeReader reader(client, sink());
    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_EQ(answers, std::vector{DesktopColorScheme::light});
}

TEST_F(PrivateBus, WithoutAPortalNothingArrives)
{
    // No portal is published, so the reader's first question has no answer.
    DesktopColorSchemeReader reader(client, sink());
    // The bus answers in order: once this returns, the reader's question has found no portal.
    client.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
    // Handles anything already queued before checking that nothing was reported.
    QCoreApplication::processEvents();
    EXPECT_TRUE(answers.empty());
    // A portal that starts later is still heard: the program follows its first change.
    FakeNewerPortalSettings settings;
    // The portal now reads 0, yet every answer must be dark: a later read giving noPreference is
    // not expected, only the change to 1.
    settings.value = 0u;
    publish(settings);
    ASSERT_TRUE(changeUntilHeard(1, 1u));
    EXPECT_TRUE(allAnswersFrom(0, DesktopColorScheme::dark));
}

} // namespace

#include "DesktopColorSchemeTest.moc"
