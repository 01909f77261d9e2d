#pragma once

#include "store/Predicate.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <optional>
#include <utility>
#include <vector>

class QDialog;
class QWidget;

namespace corvantis {

class Action;
class MainController;
class MainWindow;
class UserDefaults;

// The preview: the delayed request to the engine after every change that can alter the new names, the
// table's rows in the order the settings and the selected step ask for, the statistics line, the
// details pane and the larger picture of the selected file, and the switch between automatic and
// manual sorting.
// It touches the preview table, its details pane and picture, the "Auto" switch and the statistics
// line, and shows the preview tab of the space under the table, which it shares with the run's
// progress; the engine, the store and the settings it reaches through the main controller.
class PreviewController : public QObject {
    Q_OBJECT

public:
    static constexpr int kPreviewDelayMs = 300;

    PreviewController(MainController& main, MainWindow& window, UserDefaults& defaults);
    ~PreviewController() override;

    // Asks for a preview when the settings change, once they are loaded.
    void observeSettings();

    void initiateDelayedPreviewUpdate();
    void cancelPendingPreview() { m_previewTimer.stop(); }
    void updatePreview();
    void showPreview();
    void refreshPreview();
    [[nodiscard]] std::optional<FetchRequest> previewRowsRequest();
    void showPreviewRows(const FetchRequest& rows, std::vector<qint64> ids);
    void showStats();
    void reloadPreview();
    [[nodiscard]] bool isPreviewPending() const { return m_previewTimer.isActive(); }
    [[nodiscard]] int previewRequestCount() const { return m_previewRequests; }
    [[nodiscard]] QString statsText() const { return m_statsText; }
    [[nodiscard]] bool isPreviewEmpty() const;
    [[nodiscard]] QList<int> selectedPreviewRows() const;
    // The same rows as spans [first, last], in order, apart and not touching.
    [[nodiscard]] std::vector<std::pair<int, int>> selectedPreviewSpans() const;
    // An empty table, before the list is cleared.
    void showEmptyList();

    void togglePreviewPane();
    void showPreviewPopOver(QWidget* callingView);
    void showPreviewPopOverWithCallingView(QWidget* callingView, const QString& path);
    void dismissPreviewPopOver();
    [[nodiscard]] QWidget* previewPopOver() const { return m_previewPopOver; }

    // The steps were replaced: the order of the step previewed last no longer counts.
    void stepsReplaced();
    // A parameter of a step changed; a new sort order of the selected step is applied by the next
    // refresh.
    void stepParameterChanged(const QString& key);
    // The preview's cells, row height and intermediate column follow the selected step.
    void updatePreviewStepState();

private:
    void observePreviewTable();
    [[nodiscard]] bool showsIntermediateColumn() const;
    void updateInfoPane();
    void automaticSortingChanged(bool wasOn, bool isOn);
    // The preview table's rows as the settings and the selected step order them; notes the order
    // chosen.
    [[nodiscard]] FetchRequest previewRowsFetchRequest();
    // The table's state after its rows were read: the step columns and the hint of an empty table.
    void previewRowsShown();
    // The status line: how many of the selected items need renaming and how many the rename refuses.
    [[nodiscard]] static QString statsLine(quint64 total, quint64 needed, quint64 refused);
    void setStatsText(const QString& text);

    MainController& m_main;
    MainWindow& m_window;
    UserDefaults& m_defaults;
    QString m_statsText;
    // Counts the status lines asked for: a worker's late count is dropped once a newer line was asked.
    quint64 m_statsGeneration = 0;
    // The step whose sort order the preview last applied; compared only, never used.
    Action* m_lastActionThatWasPreviewed = nullptr;
    bool m_lastActionWasSorting = false;
    QPointer<QWidget> m_previewPopOver;
    // The counter values the preview last followed.
    QVariantMap m_countersSeen;
    int m_previewRequests = 0;
    QTimer m_previewTimer;
};

} // namespace corvantis
