#pragma once

#include "toolkit/Walls.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace corvantis {

class CheckBoxBrick;
class PopUpButtonBrick;
class Preset;
class PushButtonBrick;
class PresetsManager;
class PresetsPopUpMenuController;

// The borderless window of the pop-up: Escape and the cancel command run `cancelOperationBlock`.
class PresetsPopUpMenuModalWindowWithFrameUpdateBlocking : public QDialog {
    Q_OBJECT
public:
    explicit PresetsPopUpMenuModalWindowWithFrameUpdateBlocking(QWidget* parent = nullptr);

    bool block = false;
    std::function<void()> cancelOperationBlock;

    // Escape and closing the window both continue, like the cancel command.
    void reject() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPoint m_dragOffset;
    bool m_dragging = false;
};

// One row of the pop-up's list: the preset's name over the drawing kit's menu-item background, which
// is highlighted while the pointer is over the row. A click chooses the preset.
class PresetsMenuItemWall : public Wall {
    Q_OBJECT
public:
    PresetsMenuItemWall(PresetsPopUpMenuController& controller, std::shared_ptr<Preset> preset,
                        QWidget* parent = nullptr);

    [[nodiscard]] const std::shared_ptr<Preset>& preset() const { return m_preset; }
    [[nodiscard]] QLabel* label() const { return m_label; }
    [[nodiscard]] bool mouseIsOver() const { return m_mouseIsOver; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    PresetsPopUpMenuController& m_controller;
    std::shared_ptr<Preset> m_preset;
    QLabel* m_label = nullptr;
    bool m_mouseIsOver = false;
};

// The pop-up offered when files arrive just after launch: choose a preset to rename at once, or
// continue (also after a countdown of 10 seconds, or with Escape) into the main window.
class PresetsPopUpMenuController : public QObject {
    Q_OBJECT
public:
    // The processing scope of the global settings, read when the pop-up is built and written back when
    // it closes.
    struct Scope {
        bool processFiles = true;
        bool processFolders = false;
        bool processSubfolders = false;
    };

    explicit PresetsPopUpMenuController(PresetsManager& store, QObject* parent = nullptr);
    ~PresetsPopUpMenuController() override;

    [[nodiscard]] static PresetsPopUpMenuController* sharedInstance();

    // The main window's global settings.
    std::function<Scope()> readScope;
    std::function<void(const Scope&)> writeScope;

    static constexpr int kCountdownSeconds = 10;

    // Shows the pop-up at the pointer and returns when it has closed.
    void display();
    // The steps of `display` before the modal loop: build, place, show, start the countdown.
    void prepareDisplay();
    void restartContinueCountdown();
    // One second of the countdown.
    void countdownTick();
    void presetWasChosen(const QString& path);
    void continueAndClose();

    [[nodiscard]] PresetsPopUpMenuModalWindowWithFrameUpdateBlocking* window() const { return m_window; }
    [[nodiscard]] Wall* mainWall() const { return m_mainWall; }
    // The rows scroll when there are more than the screen can hold.
    [[nodiscard]] QScrollArea* rowsScroller() const { return m_rowsScroller; }
    [[nodiscard]] PushButtonBrick* continueButton() const { return m_continueButton; }
    [[nodiscard]] CheckBoxBrick* interactiveCheckbox() const { return m_interactiveCheckbox; }
    // Its items carry the scope's index as their tag: 0 only files, 1 files and folders, 2 only folders.
    [[nodiscard]] PopUpButtonBrick* scopePopup() const { return m_scopePopup; }
    [[nodiscard]] CheckBoxBrick* subfoldersCheckbox() const { return m_subfoldersCheckbox; }
    [[nodiscard]] QList<PresetsMenuItemWall*> rows() const;
    [[nodiscard]] int continueCountdownSeconds() const { return m_continueCountdownSeconds; }
    [[nodiscard]] bool isCountingDown() const;
    [[nodiscard]] bool wasAlreadyShownOnce() const { return m_wasAlreadyShownOnce; }

    bool shouldContinueExecutingInPresetsMode = false;
    bool shouldShowConfirmationDialog = true;

    // Where a window of `size` opens for the pointer at `pointer`, kept inside `visible` when there is one.
    [[nodiscard]] static QPoint placement(const QPoint& pointer, const QSize& size, const QRect& visible);

private:
    void build();
    // Gives the rows all the height they need, or as much as keeps the window within `visible`.
    void fitRowsInto(const QRect& visible);

    PresetsManager& m_store;
    QPointer<PresetsPopUpMenuModalWindowWithFrameUpdateBlocking> m_window;
    QPointer<Wall> m_mainWall;
    QVBoxLayout* m_stackView = nullptr;
    QScrollArea* m_rowsScroller = nullptr;
    PushButtonBrick* m_continueButton = nullptr;
    QTimer* m_continueTimer = nullptr;
    int m_continueCountdownSeconds = kCountdownSeconds;
    CheckBoxBrick* m_interactiveCheckbox = nullptr;
    PopUpButtonBrick* m_scopePopup = nullptr;
    CheckBoxBrick* m_subfoldersCheckbox = nullptr;
    bool m_wasAlreadyShownOnce = false;
};

} // namespace corvantis
