#pragma once

#include "shootingdate/ShootingDatePriority.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <mutex>
#include <optional>

namespace corvantis {

class DateTimeOriginalParser;
class MetadataStorage;
class ShootingDatePriorityManager;

// Tells when a photo or video was taken: walks the order of date sources that the current pipeline
// run chose and returns the first date that a source's text in the metadata cache gives.
//
// The order, the time-zone behaviour and the zone for texts without an offset are chosen once at the
// start of each run; between runs they keep the last run's choice. Until the first run the order is
// empty and no file has a shooting date. Safe from any thread (the information pane asks on the main
// thread while a run works on a worker).
class TavinShootingDateHelper {
public:
    // One row of the information pane.
    struct InfoPaneRow {
        QString name;
        QString value;
        friend bool operator==(const InfoPaneRow&, const InfoPaneRow&) = default;
    };

    TavinShootingDateHelper(const MetadataStorage& storage, const ShootingDatePriorityManager& manager);
    ~TavinShootingDateHelper();
    TavinShootingDateHelper(const TavinShootingDateHelper&) = delete;
    TavinShootingDateHelper& operator=(const TavinShootingDateHelper&) = delete;

    // Reads the shared metadata cache and priority manager.
    [[nodiscard]] static TavinShootingDateHelper& shared();

    [[nodiscard]] std::shared_ptr<const ShootingDatePriorityOrder>
    currentCachedShootingPriorityOrderSetByPipeline() const;
    void setCurrentCachedShootingPriorityOrderSetByPipeline(ShootingDatePriorityOrder order);
    [[nodiscard]] TimezoneBehaviour currentTimezoneMode() const;
    void setCurrentTimezoneMode(TimezoneBehaviour mode);

    // Run start. The priority switches also take the zone that `HostTimeZone` holds for the run.
    void switchToDefaultTimezoneBehaviour();
    // The advanced-options step's "timezoneBehaviour"; a missing or unknown value is `cameraTime`.
    void switchToCustomTimezoneBehaviour(const QVariantMap& advancedOptionsParameters);
    void switchToDefaultPriorityOrder();
    // A snapshot of the manager's custom order: later edits apply from the next run.
    void switchToCustomPriorityOrder();

    // The first source of the order whose text reads as a date, completed with the source's fractions
    // of a second and offset. A text that cannot be read (the camera placeholder
    // "0000:00:00 00:00:00", an impossible date, an offset beyond a day) does not hide a later source.
    [[nodiscard]] std::optional<QDateTime> getBestDate(const QString& fullPath) const;

    // Every date text, then every fraction and every offset the order's sources hold for the path.
    [[nodiscard]] QList<InfoPaneRow> nameValuePairsPreparedForInfoPane(const QString& fullPath) const;

    // The date a source's completed text stands for under a time-zone behaviour, or none.
    [[nodiscard]] static std::optional<QDateTime> dateFromCompletedText(QString text, TimezoneBehaviour mode,
                                                                        const DateTimeOriginalParser& parser);

private:
    struct RunChoice;

    [[nodiscard]] std::shared_ptr<const RunChoice> runChoice() const;
    void choose(const std::shared_ptr<const ShootingDatePriorityOrder>* order,
                const std::optional<TimezoneBehaviour>& mode);
    [[nodiscard]] std::optional<QString> text(const QString& fullPath, const QString& key,
                                              MetadataSource source) const;

    const MetadataStorage& m_storage;
    const ShootingDatePriorityManager& m_manager;
    mutable std::mutex m_mutex;
    std::shared_ptr<const RunChoice> m_choice;
};

} // namespace corvantis
