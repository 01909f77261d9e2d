#pragma once

#include <functional>

class QWidget;

namespace corvantis {

// Brings `window` forward once the modal dialog `modal` has closed. The window manager hands the focus
// back to the dialog's parent when the dialog goes, which would leave the window behind it.
void comeForwardAfterModal(QWidget* window, QWidget* modal);

// Runs `handOn`, which may show a modal alert on its way (no browser could take a link): once that
// alert has gone, `window` is in front again, not behind the window the alert belonged to.
void stayInFrontAcross(QWidget* window, const std::function<void()>& handOn);

} // namespace corvantis
