#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>

namespace corvantis {

// The progress of the running pipeline, carried from the worker to the interface. Workers update it
// freely (once per file is fine): texts and the item number are only stored, without waiting for the
// main thread, and a 0.1 s timer publishes what changed. The rarer state changes (indeterminate, done,
// number of items) are published as soon as the main thread runs, in the order they were made.
//
// Created on the main thread, whose event loop drives the timer; one model serves every run.
class ProgressInfo : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString stageText READ stageText NOTIFY stageTextChanged)
    Q_PROPERTY(
        QString currentActionDescription READ currentActionDescription NOTIFY currentActionDescriptionChanged)
    Q_PROPERTY(quint64 currentItemNumber READ currentItemNumber NOTIFY currentItemNumberChanged)
    Q_PROPERTY(quint64 numberOfItems READ numberOfItems NOTIFY numberOfItemsChanged)
    Q_PROPERTY(QString itemText READ itemText NOTIFY itemTextChanged)
    Q_PROPERTY(bool isIndeterminate READ isIndeterminate NOTIFY isIndeterminateChanged)
    Q_PROPERTY(bool isDone READ isDone NOTIFY isDoneChanged)

public:
    // How long a run must take before the shell shows progress for it.
    static constexpr double kLongRunSeconds = 3.0;
    // `signalQuickSwitchToLongProcessingMode` moves the start this far back.
    static constexpr double kQuickSwitchSeconds = 2.8;
    static constexpr int kPublishIntervalMs = 100;

    explicit ProgressInfo(QObject* parent = nullptr);
    ~ProgressInfo() override;

    // --- Any thread (the worker).
    void updateStageText(const QString& text);
    void updateCurrentActionDescription(const QString& text);
    // The same for a text made of a format with one or two "%@": it is put together only when
    // something reads it, so a stage may report every item it passes.
    void updateCurrentActionDescription(const QString& format, const QString& argument);
    void updateCurrentActionDescription(const QString& format, const QString& argument,
                                        const QString& secondArgument);
    void updateCurrentItemNumber(quint64 number);
    void updateIsIndeterminate(bool indeterminate);
    // NO starts a run (and its clock), YES ends it.
    void updateIsDone(bool done);
    void setNumberOfItems(quint64 count);
    // For stages that know at their start that they will take long: the run counts as long 0.2 s later.
    void signalQuickSwitchToLongProcessingMode();

    // --- Main thread: the published values.
    [[nodiscard]] QString stageText() const;
    [[nodiscard]] QString currentActionDescription() const;
    [[nodiscard]] quint64 currentItemNumber() const;
    [[nodiscard]] quint64 numberOfItems() const;
    // Empty while indeterminate, otherwise "%lu out of %lu items".
    [[nodiscard]] QString itemText();
    [[nodiscard]] bool isIndeterminate() const;
    [[nodiscard]] bool isDone() const;
    // NO while done; otherwise whether more than three seconds passed since the run began.
    [[nodiscard]] bool isLong() const;

    // The timer's action: publishes the texts and the item number that changed since the last tick.
    void fireBindings();
    // Publishes at once (the shell calls it when it hides the progress view).
    void forceUpdate() { fireBindings(); }

    // Any thread: the latest values a worker stored, published or not (for headless progress output).
    [[nodiscard]] QString pendingStageText() const;
    [[nodiscard]] QString pendingCurrentActionDescription() const;

    // The clock `isLong` measures with (seconds since 2001-01-01); the system clock unless replaced.
    void setTimeSource(std::function<double()> now);

Q_SIGNALS:
    void stageTextChanged();
    void currentActionDescriptionChanged();
    void currentItemNumberChanged();
    void numberOfItemsChanged();
    void itemTextChanged();
    void isIndeterminateChanged();
    void isDoneChanged();

private:
    void publishState();
    [[nodiscard]] double now() const;
    // Puts a stored format and argument together into the pending text; under the lock.
    void composePendingDescriptionLocked() const;

    std::function<double()> m_timeSource;

    mutable QMutex m_mutex;
    // Stored by the worker.
    QString m_stageTextNew;
    mutable QString m_currentActionDescriptionNew;
    // A format and its argument stored in place of the text; null when the text is stored.
    mutable QString m_actionDescriptionFormat;
    mutable QString m_actionDescriptionArgument;
    mutable QString m_actionDescriptionSecondArgument;
    mutable bool m_actionDescriptionHasSecondArgument = false;
    quint64 m_stageTextSerial = 0;
    quint64 m_actionDescriptionSerial = 0;
    std::atomic<quint64> m_currentItemNumberNew{0};
    std::atomic<double> m_lastStartTime;
    bool m_isIndeterminateNew = false;
    bool m_isDoneNew = false;
    quint64 m_numberOfItemsNew = 0;

    // Published on the main thread.
    QString m_stageTextOld;
    QString m_currentActionDescriptionOld;
    quint64 m_stageTextSerialOld = 0;
    quint64 m_actionDescriptionSerialOld = 0;
    quint64 m_currentItemNumber = 0;
    quint64 m_numberOfItems = 0;
    bool m_isIndeterminate = false;
    bool m_isDone = false;
    QString m_computedItemText;

    QTimer m_updateTimer;
};

} // namespace corvantis
