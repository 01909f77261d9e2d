#pragma once

#include "platform/Prompter.h"

#include <QList>

#include <deque>

namespace corvantis::test {

// Answers alerts and open panels from a script and keeps what was asked. An alert without a scripted
// answer takes the first button; a panel without one is cancelled.
class ScriptedPrompter : public Prompter {
public:
    std::deque<int> alertAnswers;
    std::deque<QStringList> panelAnswers; // an empty list cancels
    QList<AlertRequest> alerts;
    QList<OpenPanelRequest> panels;
    std::deque<QString> savePanelAnswers; // an empty path cancels
    QList<SavePanelRequest> savePanels;

    int runAlert(const AlertRequest& request) override
    {
        alerts.append(request);
        if (alertAnswers.empty()) {
            return 0;
        }
        const int answer = alertAnswers.front();
        alertAnswers.pop_front();
        return answer;
    }

    std::optional<QStringList> runOpenPanel(const OpenPanelRequest& request) override
    {
        panels.append(request);
        if (panelAnswers.empty()) {
            return std::nullopt;
        }
        QStringList answer = std::move(panelAnswers.front());
        panelAnswers.pop_front();
        if (answer.isEmpty()) {
            return std::nullopt;
        }
        return answer;
    }

    std::optional<QString> runSavePanel(const SavePanelRequest& request) override
    {
        savePanels.append(request);
        if (savePanelAnswers.empty())
            return std::nullopt;
        QString answer = std::move(savePanelAnswers.front());
        savePanelAnswers.pop_front();
        if (answer.isEmpty())
            return std::nullopt;
        return answer;
    }
};

} // namespace corvantis::test
