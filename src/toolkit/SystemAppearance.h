#pragma once

#include "toolkit/commons/RawRepresentable.h"

#include <QObject>
#include <QPalette>
#include <QPointer>

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace corvantis {

// Named releases in the order of comparison. There is no such release to read on this system: the
// running one is emulated, later than every named one unless set otherwise.
enum class MacOSVersionType : qint32 {
    mavericks = 9,
    yosemite,
    elCapitan,
    sierra,
    highSierra,
    mojave,
    catalina,
    bigSur,
    monterey,
    ventura,
    sonoma,
    sequoia,
    tahoe,
    goldenGate,
    asYetUnknownLaterVersion
};

template <> struct RawRepresentation<MacOSVersionType> {
    static constexpr std::array cases{
        MacOSVersionType::mavericks,  MacOSVersionType::yosemite, MacOSVersionType::elCapitan,
        MacOSVersionType::sierra,     MacOSVersionType::highSierra, MacOSVersionType::mojave,
        MacOSVersionType::catalina,   MacOSVersionType::bigSur,   MacOSVersionType::monterey,
        MacOSVersionType::ventura,    MacOSVersionType::sonoma,   MacOSVersionType::sequoia,
        MacOSVersionType::tahoe,      MacOSVersionType::goldenGate,
        MacOSVersionType::asYetUnknownLaterVersion};
};

// The release for a system version (major, minor).
[[nodiscard]] MacOSVersionType versionTypeFor(int major, int minor);

// How the program looks: following the desktop, or always light or dark.
enum class AppearanceSetting { system = 0, light = 1, dark = 2 };

// What the desktop asks of programs, as its freedesktop "color-scheme" setting states it.
enum class DesktopColorScheme { noPreference = 0, dark = 1, light = 2 };

[[nodiscard]] QPalette lightPalette();
[[nodiscard]] QPalette darkPalette();

// The running release and the dark appearance. Created on first use on the main thread; the release
// is fixed then. The dark flag is kept on the main thread and read from any thread without waiting.
class MacOSVersion : public QObject {
    Q_OBJECT
public:
    using DarkModeListener = std::function<void(bool dark)>;

    [[nodiscard]] static MacOSVersion& singleton();
    // The system version the singleton reports; takes effect only before the singleton exists.
    static void setEmulatedSystemVersion(int major, int minor);

    MacOSVersionType currentVersion = MacOSVersionType::asYetUnknownLaterVersion;

    [[nodiscard]] bool isInDarkMode() const { return m_dark.load(std::memory_order_acquire); }
    // A listener with a context is dropped once the context is gone.
    void addDarkModeChangeListener(DarkModeListener listener, QObject* context = nullptr);
    void addDarkModeChangeListenerCallingNow(DarkModeListener listener, QObject* context = nullptr);
    // A change of appearance was seen: the listeners hear the appearance as it is half a second later.
    void internalDarkModeHasChanged();

    [[nodiscard]] static bool isAtLeast(MacOSVersionType version);
    [[nodiscard]] static bool isExactly(MacOSVersionType version);
    [[nodiscard]] static bool isEarlierThan(MacOSVersionType version);

    // The appearance setting; `apply` sets the matching palette on the application.
    [[nodiscard]] AppearanceSetting appearanceSetting() const { return m_setting; }
    void setAppearanceSetting(AppearanceSetting setting);
    // Reads the stored setting (user defaults key "appearance") and applies it.
    void applyStoredAppearance();
    // Stores the setting under that key and applies it.
    void storeAppearanceSetting(AppearanceSetting setting);
    // The desktop's preference, which "system" follows; with none stated it follows the palette the
    // program started with.
    [[nodiscard]] DesktopColorScheme desktopColorScheme() const { return m_desktopScheme; }
    void setDesktopColorScheme(DesktopColorScheme scheme);
    static constexpr const char* appearanceKey = "appearance";

    // The delay between a change and the listeners' call, in milliseconds.
    int changeDelayMilliseconds = 500;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MacOSVersion();
    void applyPalette();
    [[nodiscard]] bool effectiveDark() const;

    struct Listener {
        DarkModeListener reference;
        QPointer<QObject> context;
        bool hasContext = false;
    };
    std::vector<Listener> m_darkModeChangeListeners;
    std::atomic<bool> m_dark{false};
    AppearanceSetting m_setting = AppearanceSetting::system;
    DesktopColorScheme m_desktopScheme = DesktopColorScheme::noPreference;
    QPalette m_systemPalette;
    QPalette m_appliedPalette;
    bool m_applyingPalette = false;
};

} // namespace corvantis
