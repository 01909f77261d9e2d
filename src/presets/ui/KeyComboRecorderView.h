#pragma once

#include "presets/KeyCombo.h"
#include "toolkit/BrickType.h"
#include "toolkit/Walls.h"
#include "toolkit/commons/AnyVariable.h"

#include <QMetaObject>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <memory>
#include <optional>

class QToolButton;

namespace corvantis {

class LocalEventMonitor;
template <typename T> class StraightVariable;

// The box of the recorder: the wall behind it draws it; the button only takes clicks and focus.
class KeyComboRecorderButton : public QPushButton {
    Q_OBJECT
public:
    explicit KeyComboRecorderButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A control that records a keyboard shortcut. A click on its box starts recording; while recording it
// watches the application's key and mouse events, shows the modifiers held, and ends with the first
// valid combination. Escape, a click elsewhere or the window losing focus end it and keep the
// combination there was; only the delete button removes it.
class KeyComboRecorderView : public Wall {
    Q_OBJECT
public:
    enum class RecorderState {
        recordingNoKeyPressedPreviousShortcutDoesNotExist,
        recordingNoKeyPressedPreviousShortcutExists,
        recordingModifiersDownWaitingForKeyPress,
        notRecordingPreviousShortcutDoesNotExist,
        notRecordingPreviousShortcutExists,
    };
    enum class Size { regular, small };

    explicit KeyComboRecorderView(Size size = Size::regular, QWidget* parent = nullptr);
    ~KeyComboRecorderView() override;

    [[nodiscard]] Size size() const { return m_size; }

    // Told the result of every recording and deletion.
    std::function<void(const std::optional<KeyCombo>&)> keyComboChangeClientHandler;
    // The owner's own test of a combination.
    std::function<bool(const KeyCombo&)> keyComboValidClientHandler;
    // Lets combinations of the main menu through.
    bool acceptKeyCombosAlreadyUsedInMenu = false;

    // True while recording.
    [[nodiscard]] const std::shared_ptr<StraightVariable<bool>>& isRecording() const { return m_isRecording; }

    [[nodiscard]] KeyComboRecorderButton* keyComboButtonBrick() const { return m_keyComboButtonBrick; }
    [[nodiscard]] QToolButton* deleteButtonBrick() const { return m_deleteButtonBrick; }
    [[nodiscard]] QToolButton* undoButtonBrick() const { return m_undoButtonBrick; }

    [[nodiscard]] RecorderState recorderState() const { return m_recorderState; }
    void setRecorderState(RecorderState state);
    [[nodiscard]] const QString& displayTitle() const { return m_displayTitle; }
    void setDisplayTitle(const QString& title);
    [[nodiscard]] bool isRecorderEnabled() const { return m_isEnabled; }
    // A disabled recorder neither starts recording nor shows its buttons; a recording goes on.
    void setRecorderEnabled(bool enabled);

    [[nodiscard]] const std::optional<KeyCombo>& currentKeyCombo() const { return m_currentKeyCombo; }
    // Does not tell the change handler.
    void setCurrentKeyCombo(const std::optional<KeyCombo>& keyCombo);

    void toggleRecorderState();
    void updateButtonVisibility(RecorderState state);
    void undo();
    void deleteKeyCombo();
    void startRecordingSession();
    void endRecordingSession(const std::optional<KeyCombo>& keyCombo);
    void notifyKeyComboChange(const std::optional<KeyCombo>& keyCombo);
    [[nodiscard]] bool isValid(const KeyCombo& keyCombo) const;
    // Every watched event while recording; answers true: the event goes no further.
    bool handle(QObject* receiver, QEvent* event);

    // The title and its colour the box shows in the current state; no title when nothing is drawn.
    [[nodiscard]] std::optional<QString> title() const;
    [[nodiscard]] QColor titleColor() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    [[nodiscard]] bool isRecordingState() const;
    void handleModifiers(Qt::KeyboardModifiers held);
    void draw(QPainter& painter, const QRectF& bounds) const;

    Size m_size;
    std::unique_ptr<LocalEventMonitor> m_localEventMonitor;
    std::shared_ptr<StraightVariable<bool>> m_isRecording;
    KeyComboRecorderButton* m_keyComboButtonBrick;
    QToolButton* m_deleteButtonBrick;
    QToolButton* m_undoButtonBrick;
    RecorderState m_recorderState = RecorderState::notRecordingPreviousShortcutDoesNotExist;
    QString m_displayTitle;
    bool m_isEnabled = true;
    std::optional<KeyCombo> m_currentKeyCombo;
    QMetaObject::Connection m_observerToBeRemoved;
};

// Ties a recorder to a variable of an optional combination: the variable's value shows in the recorder,
// and what the user records is written into the variable.
class KeyComboRecorderViewBinding : public Binding, public Unbindable {
public:
    KeyComboRecorderViewBinding(KeyComboRecorderView* brick,
                                AnyReadWriteVariable<std::optional<KeyCombo>> variable);

    KeyComboRecorderViewBinding& bind();
    Binding& activate() override { return bind(); }
    void unbind() override {}

private:
    QPointer<KeyComboRecorderView> m_brick;
    AnyReadWriteVariable<std::optional<KeyCombo>> m_variable;
};

} // namespace corvantis
