#pragma once

#include <QString>

#include <optional>

namespace corvantis {

// The plain text the clipboard held when the application started, the same for the whole run. The
// interface layer reads the clipboard at launch and hands the text in; headless runs have none.
class ClipboardContentsAtLaunchHelper {
public:
    static void captureContents(const std::optional<QString>& text);
    [[nodiscard]] static std::optional<QString> contentAsString();
};

} // namespace corvantis
