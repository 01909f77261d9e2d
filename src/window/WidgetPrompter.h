#pragma once

#include "platform/Prompter.h"

#include <QPointer>
#include <QWidget>

namespace corvantis {

// The prompter of the running program: message boxes and file dialogs, shown as sheets of the main
// window when there is one.
class WidgetPrompter : public Prompter {
public:
    void setParentWindow(QWidget* window) { m_parent = window; }

    int runAlert(const AlertRequest& request) override;
    std::optional<QStringList> runOpenPanel(const OpenPanelRequest& request) override;
    std::optional<QString> runSavePanel(const SavePanelRequest& request) override;

private:
    QPointer<QWidget> m_parent;
};

} // namespace corvantis
