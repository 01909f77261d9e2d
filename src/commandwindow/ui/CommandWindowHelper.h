#pragma once

#include "commandwindow/ui/CommandPopUpWindow.h"

#include <functional>

class QAbstractButton;

namespace corvantis {

class CommandWindowHost;

// The application's rows: 40-point symbols, a 13-point title and an 11-point category line.
class CVTSMatchingLineFragmentFactory : public MatchingLineFragmentFactory {
public:
    [[nodiscard]] MatchingLineFragment* makeFragment() override;
};

// The application's colours and its 32-point search strip.
class CVTSPopUpWindowContentViewControllerDelegate : public PopUpWindowContentViewControllerDelegate {
public:
    [[nodiscard]] std::optional<QColor> searchTextColor() const override;
    [[nodiscard]] std::optional<QColor> placeholderTextColor() const override;
    [[nodiscard]] std::optional<QColor> drillDownLabelTextColor() const override;
    [[nodiscard]] std::optional<double> searchAreaHeight() const override;
};

// The command window of the application: every rename action, found by typing, put into the selected
// step of the main window's action list. Made once and kept; each opening re-reads the actions.
class CVTSCommandWindowHelper {
public:
    using HostProvider = std::function<CommandWindowHost*()>;

    // The host is asked when an action is chosen; the main window need not exist yet.
    explicit CVTSCommandWindowHelper(HostProvider hostProvider);
    ~CVTSCommandWindowHelper();
    CVTSCommandWindowHelper(const CVTSCommandWindowHelper&) = delete;
    CVTSCommandWindowHelper& operator=(const CVTSCommandWindowHelper&) = delete;

    // The process-wide instance; the first call gives it its host.
    static CVTSCommandWindowHelper& shared(HostProvider hostProvider = {});

    [[nodiscard]] CommandPopUpWindow* commandWindow() const { return m_commandWindow; }
    // Opens the pop-up under the search button; again while open and active, it opens afresh. Nothing
    // is shown when the button is in no window.
    void show(QAbstractButton* searchButton);

private:
    CommandPopUpWindow* m_commandWindow = nullptr;
};

} // namespace corvantis
