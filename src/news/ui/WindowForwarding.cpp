#include "news/ui/WindowForwarding.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace corvantis {
namespace {

constexpr int kRefocusGraceMs = 1000;

// Raises the window after the events of the closing are served, unless another dialog is up by then.
void raiseAfter(QWidget* window, const QPointer<QWidget>& closed)
{
    // The window is the timer's context: the call is dropped when the window goes first.
    QTimer::singleShot(0, window, [window, closed] {
        if (!window->isVisible())
            return;
        // Another dialog may have opened meanwhile: wait for that one too.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window && modal != closed) {
            comeForwardAfterModal(window, modal);
            return;
        }
        window->raise();
        window->activateWindow();
        // The window manager may hand the focus back to the dialog's parent only after this: the
        // window takes it once more when that happens soon after.
        auto refocus = std::make_shared<QMetaObject::Connection>();
        *refocus = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, window,
                                    [window, refocus](QWindow* focused) {
                                        if (!focused || focused == window->windowHandle())
                                            return;
                                        QObject::disconnect(*refocus);
                                        if (QApplication::activeModalWidget())
                                            return;
                                        window->raise();
                                        window->activateWindow();
                                    });
        QTimer::singleShot(kRefocusGraceMs, window, [refocus] { QObject::disconnect(*refocus); });
    });
}

// Waits for the modal dialog to hide or go, then raises the window once.
class ForwardAfterModal : public QObject {
public:
    ForwardAfterModal(QWidget* window, QWidget* modal)
        : QObject(window)
        , m_window(window)
        , m_modal(modal)
    {
        modal->installEventFilter(this);
        connect(modal, &QObject::destroyed, this, [this] { bringForward(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_modal && event->type() == QEvent::Hide)
            bringForward();
        return false;
    }

private:
    void bringForward()
    {
        if (m_done)
            return;
        m_done = true;
        if (m_modal)
            m_modal->removeEventFilter(this);
        deleteLater();
        if (m_window)
            raiseAfter(m_window.data(), m_modal);
    }

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_modal;
    bool m_done = false;
};

// Notes the first modal window shown while it is installed.
class ModalWatch : public QObject {
public:
    ModalWatch() { qApp->installEventFilter(this); }
    ~ModalWatch() override { qApp->removeEventFilter(this); }
    ModalWatch(const ModalWatch&) = delete;
    ModalWatch& operator=(const ModalWatch&) = delete;

    [[nodiscard]] bool sawModal() const { return m_sawModal; }
    // The modal window, while it still exists.
    [[nodiscard]] QWidget* modal() const { return m_modal; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !m_sawModal) {
            if (auto* widget = qobject_cast<QWidget*>(watched);
                widget && widget->isWindow() && widget->isModal()) {
                m_sawModal = true;
                m_modal = widget;
            }
        }
        return false;
    }

private:
    bool m_sawModal = false;
    QPointer<QWidget> m_modal;
};

} // namespace

void comeForwardAfterModal(QWidget* window, QWidget* modal)
{
    new ForwardAfterModal(window, modal);
}

void stayInFrontAcross(QWidget* window, const std::function<void()>& handOn)
{
    const QPointer<QWidget> self(window);
    QPointer<QWidget> modal;
    bool sawModal = false;
    {
        const ModalWatch watch;
        handOn();
        sawModal = watch.sawModal();
        modal = watch.modal();
    }
    // Nothing was shown when a browser took the link: the browser's window stays in front.
    if (!sawModal || !self)
        return;
    QWidget* const stillUp = modal.data();
    if (stillUp != nullptr && stillUp->isVisible())
        comeForwardAfterModal(self.data(), stillUp);
    else
        raiseAfter(self.data(), modal);
}

} // namespace corvantis
