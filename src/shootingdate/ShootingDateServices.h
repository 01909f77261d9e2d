#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace corvantis {

// What the engine and the file record need of the shooting dates: the caching counter that every
// pipeline run raises, the run's choice of order and time-zone behaviour, the best shooting date of
// a path and the sub-second padding. Tests install their own; otherwise the shared priority manager,
// shooting-date helper and sub-second helper answer.
class ShootingDateServices {
public:
    virtual ~ShootingDateServices() = default;

    [[nodiscard]] virtual qint64 cachingCounter() = 0;
    virtual void incrementCachingCounter() = 0;
    // Called at the start of every run: the advanced options' custom order and time-zone behaviour
    // (given their stored parameters) while that step is active and asks for them, the defaults
    // otherwise.
    virtual void switchToCustomPriorityOrder() {}
    virtual void switchToCustomTimezoneBehaviour(const QVariantMap& advancedOptionsParameters)
    {
        (void)advancedOptionsParameters;
    }
    virtual void switchToDefaultPriorityOrder() {}
    virtual void switchToDefaultTimezoneBehaviour() {}
    [[nodiscard]] virtual std::optional<QDateTime> getBestDate(const QString& path) = 0;
    [[nodiscard]] virtual std::optional<QString> padToTwoDigitsWithRawString(const QString& raw) = 0;
    [[nodiscard]] virtual std::optional<QString> padToThreeDigitsWithRawString(const QString& raw) = 0;

    // The installed services, or the shared helpers. Safe from any thread.
    [[nodiscard]] static std::shared_ptr<ShootingDateServices> shared();
    // None goes back to the shared helpers.
    static void install(std::shared_ptr<ShootingDateServices> services);
};

// The shared priority manager, shooting-date helper and sub-second helper.
class SharedShootingDateServices final : public ShootingDateServices {
public:
    qint64 cachingCounter() override;
    void incrementCachingCounter() override;
    void switchToCustomPriorityOrder() override;
    void switchToCustomTimezoneBehaviour(const QVariantMap& advancedOptionsParameters) override;
    void switchToDefaultPriorityOrder() override;
    void switchToDefaultTimezoneBehaviour() override;
    std::optional<QDateTime> getBestDate(const QString& path) override;
    std::optional<QString> padToTwoDigitsWithRawString(const QString& raw) override;
    std::optional<QString> padToThreeDigitsWithRawString(const QString& raw) override;
};

} // namespace corvantis
