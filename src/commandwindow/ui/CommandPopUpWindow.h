#pragma once

#include "toolkit/Walls.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QKeyEvent;
class QLabel;
class QMouseEvent;

namespace corvantis {

class Debouncer;
class MatchingItemList;
class MatchingLineFragment;
class PopUpWindowContentViewController;
class SingleLineLabel;
class Wall;

// Customises the pop-up: colours and the height of a separate search strip. The base answers none.
class PopUpWindowContentViewControllerDelegate {
public:
    virtual ~PopUpWindowContentViewControllerDelegate() = default;

    PopUpWindowContentViewController* controller = nullptr;

    virtual void popUpWillRun() {}
    [[nodiscard]] virtual std::optional<QColor> searchTextColor() const { return std::nullopt; }
    [[nodiscard]] virtual std::optional<QColor> placeholderTextColor() const { return std::nullopt; }
    [[nodiscard]] virtual std::optional<QColor> drillDownLabelTextColor() const { return std::nullopt; }
    [[nodiscard]] virtual std::optional<double> searchAreaHeight() const { return std::nullopt; }
};

// Makes the pop-up's rows.
class MatchingLineFragmentFactory {
public:
    virtual ~MatchingLineFragmentFactory() = default;
    [[nodiscard]] virtual MatchingLineFragment* makeFragment();
};

// The type-to-search pop-up: a search line, a page of rows, a line of the groups drilled into and two
// paging arrows, driven by a matching item list. While it is up it sees every key press and left click
// of the application first.
class PopUpWindowContentViewController : public QObject {
    Q_OBJECT
public:
    explicit PopUpWindowContentViewController(QObject* parent = nullptr);
    ~PopUpWindowContentViewController() override;

    bool autoHideApp = true;
    std::shared_ptr<PopUpWindowContentViewControllerDelegate> delegate;
    QPointer<Wall> contentWall;
    std::shared_ptr<MatchingLineFragmentFactory> matchingFragmentFactory;
    std::shared_ptr<MatchingItemList> matchingItemList;
    QString placeholderText = QStringLiteral("Actions");
    QFont placeholderFont;
    QFont actionFont;

    [[nodiscard]] QLabel* searchField() const { return m_searchField; }
    [[nodiscard]] SingleLineLabel* drillDownLabel() const { return m_drillDownLabel; }
    [[nodiscard]] QAbstractButton* upArrow() const { return m_upArrow; }
    [[nodiscard]] QAbstractButton* downArrow() const { return m_downArrow; }
    [[nodiscard]] const std::vector<MatchingLineFragment*>& matchingFragments() const
    {
        return m_matchingFragments;
    }
    [[nodiscard]] bool isRunning() const { return m_isRunning; }
    [[nodiscard]] bool continuousTypingIntervalHasExpired() const { return m_continuousTypingIntervalHasExpired; }
    [[nodiscard]] QAbstractButton* hostingButton() const { return m_hostingButton; }
    // The window that shows the content wall; set by CommandPopUpWindow::make.
    [[nodiscard]] QWidget* window() const { return m_window; }
    void setWindow(QWidget* window) { m_window = window; }

    // A pause in typing this long starts a new search with the next key.
    void setCustomKeystrokeDebouncerInterval(double seconds);

    void build();
    // Shows the pop-up under the hosting button (asPopUp) or centred high on the screen, or closes it
    // when it is toggled off.
    void run(bool asPopUp, QAbstractButton* hostingButton, bool bringToFrontIfNecessary);
    void refreshDisplay();
    // True consumes the event.
    bool handleMonitoredEvent(QObject* receiver, QEvent* event);
    void close();
    void windowDidBecomeKey();
    void windowDidResignKey();
    // The window went away without close() (a click outside a popup closes it by itself).
    void windowDidHide();

private:
    bool handleKeyDown(QKeyEvent* event);
    bool handleMouseDown(QMouseEvent* event);
    void startMonitor();
    void stopMonitor();
    void passShortcutOn(const QKeyEvent& event);
    void executeSelected(bool shiftPressed);

    QLabel* m_searchField = nullptr;
    SingleLineLabel* m_drillDownLabel = nullptr;
    QAbstractButton* m_upArrow = nullptr;
    QAbstractButton* m_downArrow = nullptr;
    std::vector<MatchingLineFragment*> m_matchingFragments;
    std::unique_ptr<Debouncer> m_keystrokeDebouncer;
    std::unique_ptr<Debouncer> m_updateSubscriptionDebouncer;
    std::unique_ptr<QObject> m_localEventMonitor;
    bool m_continuousTypingIntervalHasExpired = false;
    bool m_isRunning = false;
    bool m_asPopUp = false;
    QPointer<QAbstractButton> m_hostingButton;
    QPointer<QWidget> m_window;
};

// The frameless window of the pop-up; it takes the keyboard although it has no frame.
class CommandPopUpWindow : public QWidget {
    Q_OBJECT
public:
    [[nodiscard]] static CommandPopUpWindow*
    make(Wall* contentWall, std::shared_ptr<MatchingLineFragmentFactory> fragmentFactory,
         std::shared_ptr<MatchingItemList> matchingItemList,
         std::shared_ptr<PopUpWindowContentViewControllerDelegate> delegate);

    [[nodiscard]] PopUpWindowContentViewController* popUpContentViewController() const { return m_controller; }

protected:
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    CommandPopUpWindow();
    PopUpWindowContentViewController* m_controller = nullptr;
};

} // namespace corvantis
