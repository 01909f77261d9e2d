#pragma once

#include <QString>

namespace corvantis {

// The user's data folder ($XDG_DATA_HOME), where other systems keep "Application Support", and the
// configuration folder ($XDG_CONFIG_HOME), their "Preferences". Both follow the folders' override root
// in tests. Neither is created.
[[nodiscard]] QString userDataRoot();
[[nodiscard]] QString userConfigRoot();

// The news folder the maker's applications share: <data>/net.quorvel/appnews.
[[nodiscard]] QString defaultNewsFolderPath();

// The shared folder that stands for an application group's container: <data>/<group id>. Empty for an
// identifier that is empty or could leave the data folder.
[[nodiscard]] QString applicationGroupContainerPath(const QString& groupID);

} // namespace corvantis
