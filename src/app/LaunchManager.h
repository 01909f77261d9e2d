#pragma once

#include <QString>

#include <functional>
#include <variant>
#include <vector>

namespace corvantis {

class DateProviderAPI;
class DefaultsStorageAPI;

// When an item of the launch list runs.
struct LaunchTrigger {
    struct AfterDays {
        qint64 days;
    };
    struct AfterLaunches {
        qint64 launches;
    };
    struct UntilDefaultsKeyIsSet {
        QString key;
    };
    struct FirstLaunch {};
    struct EveryTime {};
    std::variant<AfterDays, AfterLaunches, UntilDefaultsKeyIsSet, FirstLaunch, EveryTime> condition;
};

struct LaunchListItem {
    LaunchTrigger trigger;
    std::function<void()> function;
};

// Runs functions at start-up under conditions on the launch history, which it keeps in user defaults
// under keys that begin with `defaultsKeyRoot`.
class LaunchManager {
public:
    LaunchManager(QString defaultsKeyRoot, std::vector<LaunchListItem> launchList,
                  DefaultsStorageAPI& defaults, const DateProviderAPI& dateProvider);

    [[nodiscard]] const QString& defaultsKeyRoot() const { return m_defaultsKeyRoot; }
    [[nodiscard]] const std::vector<LaunchListItem>& launchList() const { return m_launchList; }
    [[nodiscard]] bool isFirstLaunch() const;
    // Seconds since the first launch.
    [[nodiscard]] double timeSinceFirstLaunch() const;
    void run();

private:
    [[nodiscard]] QString key(const char* word) const;

    QString m_defaultsKeyRoot;
    std::vector<LaunchListItem> m_launchList;
    DefaultsStorageAPI& m_defaults;
    const DateProviderAPI& m_dateProvider;
};

} // namespace corvantis
