#pragma once

#include <QString>

namespace corvantis {

class UserDefaults;

// Decides at every start whether this is the first start of this major version; on that start the
// application's stored settings are wiped and the version is marked as seen.
class FirstLaunchManager {
public:
    static constexpr qint64 kFirstLaunchVersion = 80001;

    FirstLaunchManager(UserDefaults& defaults, QString applicationPath);

    void doIt();
    [[nodiscard]] bool isFirstLaunch() const { return m_isFirstLaunch; }
    [[nodiscard]] bool callOnlyOnceIsFirstLaunch() const;
    void registerDefaults() {}
    void rememberLocation();

private:
    UserDefaults& m_defaults;
    QString m_applicationPath;
    bool m_isFirstLaunch = false;
};

} // namespace corvantis
