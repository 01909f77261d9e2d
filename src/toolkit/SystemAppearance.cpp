/*
 * A single MacOSVersion object holds the appearance state and the reported macOS version. It
 * combines an explicit setting, the desktop colour scheme and the last palette seen from outside,
 * and effectiveDark decides light or dark from them in that order of priority. applyPalette
 * installs one of two fixed palettes and stores the result in the atomic m_dark. Changes then
 * reach the listeners through a delayed notification in internalDarkModeHasChanged. An event
 * filter on the application picks up palette changes made from outside. An emulated version must
 * be set before the first call to singleton(), because only the constructor reads it.
 */
#include "toolkit/SystemAppearance.h"

#include "platform/UserDefaults.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

namespace corvantis {

namespace {

std::optional<std::pair<int, int>>& emulatedVersion()
{
    // This stays empty until setEmulatedSystemVersion is called.
    static std::optional<std::pair<int, int>> version;
    return version;
}

bool isDarkPalette(const QPalette& palette)
{
    // Integer lightness below 128, the same split as ProgramStyle's test at 0.5.
    return palette.color(QPalette::Window).lightness() < 128;
}

} // namespace

MacOSVersionType versionTypeFor(int major, int minor)
{
    // For 10.9 to 10.14, position 0 to 5 gives the enumerator values 9 to 14; 10.12, for example,
    // gives 12. Every other 10.x minor returns catalina.
    if (major == 10) {
        const int position = minor - 9;
        if (position >= 0 && position <= 5)
            return static_cast<MacOSVersionType>(9 + position);
        return MacOSVersionType::catalina;
    }
    // Majors 11 to 17 map to values 16 to 22; 13, for example, gives 18. Any other major returns
    // asYetUnknownLaterVersion.
    if (major >= 11 && major <= 17)
        return static_cast<MacOSVersionType>(16 + major - 11);
    return MacOSVersionType::asYetUnknownLaterVersion;
}

// Every text at least 4.5:1 against the surfaces it is drawn on, disabled text included.
QPalette lightPalette()
{
    // Starts from a default QPalette, so any role not set here keeps its default value.
    QPalette p;
    const QColor window(0xec, 0xec, 0xec);
    const QColor text(0x1d, 0x1d, 0x1f);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xf4, 0xf5, 0xf5));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0xf6, 0xf6, 0xf6));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(0x6e, 0x6e, 0x73));
    p.setColor(QPalette::Highlight, QColor(0x1a, 0x6f, 0xe0));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x15, 0x60, 0xc8));
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, QColor(0xe3, 0xe3, 0xe3));
    p.setColor(QPalette::Mid, QColor(0xb8, 0xb8, 0xb8));
    p.setColor(QPalette::Dark, QColor(0x9a, 0x9a, 0x9a));
    p.setColor(QPalette::Shadow, QColor(0x76, 0x76, 0x76));
    p.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xe1));
    p.setColor(QPalette::ToolTipText, text);
    // Only these three text roles get a separate disabled colour. Every other disabled role keeps
    // whatever the default palette gives it.
    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x67, 0x67, 0x6c));
    return p;
}

QPalette darkPalette()
{
    QPalette p;
    // Fields are lighter than the window, so their edges stay visible.
    const QColor window(0x2b, 0x2b, 0x2d);
    const QColor text(0xe6, 0xe6, 0xe6);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, QColor(0x3c, 0x3c, 0x3f));
    p.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x36));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x44, 0x44, 0x47));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(0xa8, 0xa8, 0xad));
    p.setColor(QPalette::Highlight, QColor(0x0b, 0x66, 0xcc));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x6c, 0xb4, 0xff));
    p.setColor(QPalette::Light, QColor(0x5a, 0x5a, 0x5e));
    p.setColor(QPalette::Midlight, QColor(0x48, 0x48, 0x4a));
    p.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x32));
    p.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x1a));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::ToolTipBase, QColor(0x3c, 0x3c, 0x3f));
    p.setColor(QPalette::ToolTipText, text);
    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0xb6, 0xb6, 0xba));
    return p;
}

void MacOSVersion::setEmulatedSystemVersion(int major, int minor)
{
    emulatedVersion() = std::make_pair(major, minor);
}

MacOSVersion& MacOSVersion::singleton()
{
    // Created on first use and never destroyed.
    static MacOSVersion* instance = new MacOSVersion();
    return *instance;
}

MacOSVersion::MacOSVersion()
{
    // Without an emulated version, currentVersion keeps its initial value.
    if (const auto& version = emulatedVersion())
        currentVersion = versionTypeFor(version->first, version->second);
    // Without an application object, no system palette is captured and no filter is installed, so
    // effectiveDark falls back to a default-constructed palette.
    if (qApp) {
        m_systemPalette = QApplication::palette();
        qApp->installEventFilter(this);
    }
    m_dark.store(effectiveDark(), std::memory_order_release);
}

bool MacOSVersion::effectiveDark() const
{
    // An explicit light or dark setting wins, then a stated desktop scheme, and only then the
    // lightness of the system palette.
    switch (m_setting) {
    case AppearanceSetting::light:
        return false;
    case AppearanceSetting::dark:
        return true;
    case AppearanceSetting::system:
        break;
    }
    switch (m_desktopScheme) {
    case DesktopColorScheme::dark:
        return true;
    case DesktopColorScheme::light:
        return false;
    case DesktopColorScheme::noPreference:
        break;
    }
    return isDarkPalette(m_systemPalette);
}

void MacOSVersion::addDarkModeChangeListener(DarkModeListener listener, QObject* context)
{
    // hasContext records that a context was given. A listener whose context has since become null
    // can then be told apart from one that never had a context.
    m_darkModeChangeListeners.push_back({std::move(listener), context, context != nullptr});
}

void MacOSVersion::addDarkModeChangeListenerCallingNow(DarkModeListener listener, QObject* context)
{
    // The listener is called at once with the current state and only then registered, so this
    // first call is not delayed.
    listener(isInDarkMode());
    addDarkModeChangeListener(std::move(listener), context);
}

void MacOSVersion::internalDarkModeHasChanged()
{
    // Each change schedules its own shot, so two quick changes notify twice. The dark state is
    // read when the timer fires, not when it is scheduled.
    QTimer::singleShot(changeDelayMilliseconds, this, [this] {
        const bool dark = isInDarkMode();
        // Listeners whose context has gone are removed for good before the notification.
        std::erase_if(m_darkModeChangeListeners, [](const Listener& l) { return l.hasContext && !l.context; });
        // Listeners are called from a copy, so a callback that adds listeners does not disturb the
        // loop.
        const std::vector<Listener> listeners = m_darkModeChangeListeners;
        for (const Listener& listener : listeners)
            if (listener.reference && (!listener.hasContext || listener.context))
                listener.reference(dark);
    });
}

// These static checks all compare against the single instance's currentVersion.
bool MacOSVersion::isAtLeast(MacOSVersionType version)
{
    return singleton().currentVersion >= version;
}

bool MacOSVersion::isExactly(MacOSVersionType version)
{
    return singleton().currentVersion == version;
}

bool MacOSVersion::isEarlierThan(MacOSVersionType version)
{
    return singleton().currentVersion < version;
}

void MacOSVersion::setAppearanceSetting(AppearanceSetting setting)
{
    // Notifies even when the setting is the same as before.
    m_setting = setting;
    applyPalette();
    internalDarkModeHasChanged();
}

void MacOSVersion::applyStoredAppearance()
{
    const qint64 stored = UserDefaults::standard().integer(QString::fromLatin1(appearanceKey), 0);
    // A stored 1 means light and 2 means dark. Anything else, the default 0 included, means
    // system.
    const auto setting = stored == 1 ? AppearanceSetting::light
                         : stored == 2 ? AppearanceSetting::dark
                                       : AppearanceSetting::system;
    m_setting = setting;
    // Unlike setAppearanceSetting, this sends no notification to listeners.
    applyPalette();
}

void MacOSVersion::storeAppearanceSetting(AppearanceSetting setting)
{
    // Stores the enumerator's integer value. Reading it back works only if light and dark convert
    // to the 1 and 2 that applyStoredAppearance expects.
    UserDefaults::standard().setObject(QString::fromLatin1(appearanceKey), QVariant(qint64(setting)));
    setAppearanceSetting(setting);
}

void MacOSVersion::setDesktopColorScheme(DesktopColorScheme scheme)
{
    // An unchanged scheme does nothing.
    if (scheme == m_desktopScheme)
        return;
    const bool wasDark = effectiveDark();
    m_desktopScheme = scheme;
    // Only a change that actually flips the result while following the system reapplies the
    // palette and notifies. With an explicit setting, the scheme is only recorded.
    if (m_setting != AppearanceSetting::system || effectiveDark() == wasDark)
        return;
    applyPalette();
    internalDarkModeHasChanged();
}

void MacOSVersion::applyPalette()
{
    // m_dark is updated even when no application object exists to take a palette.
    m_dark.store(effectiveDark(), std::memory_order_release);
    if (!qApp)
        return;
    // The flag makes eventFilter ignore a palette-change event delivered during setPalette itself.
    m_applyingPalette = true;
    switch (m_setting) {
    case AppearanceSetting::light:
        QApplication::setPalette(lightPalette());
        break;
    case AppearanceSetting::dark:
        QApplication::setPalette(darkPalette());
        break;
    case AppearanceSetting::system:
        QApplication::setPalette(effectiveDark() ? darkPalette() : lightPalette());
        break;
    }
    // The installed palette is kept so eventFilter can recognise its own change if that arrives
    // later.
    m_appliedPalette = QApplication::palette();
    m_applyingPalette = false;
}

bool MacOSVersion::eventFilter(QObject* watched, QEvent* event)
{
    // A palette change from outside (the desktop's theme) while following the system. The change our
    // own palette makes may arrive later than the call that made it, so it is told apart by its colours.
    if (event->type() == QEvent::ApplicationPaletteChange && watched == qApp && !m_applyingPalette &&
        m_setting == AppearanceSetting::system && QApplication::palette() != m_appliedPalette) {
        // The outside palette becomes the new system palette. When the desktop scheme states no
        // preference, its lightness decides the result.
        m_systemPalette = QApplication::palette();
        applyPalette();
        internalDarkModeHasChanged();
    }
    // The event is never consumed, so other receivers still get the palette change.
    return QObject::eventFilter(watched, event);
}

} // namespace corvantis
