#pragma once

#include "platform/Prompter.h"

#include <QPointer>
#include <QPoint>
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
    // A question of a series: one size whatever its texts, at the place the last one of the series
    // was left.
    int runSeriesQuestion(const AlertRequest& request);

    QPointer<QWidget> m_parent;
    QString m_series;
    QPoint m_seriesPlace;
    bool m_seriesPlaced = false;
};

} // namespace corvantis
