#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <optional>

namespace corvantis {

// What the engine and the file record need of the shooting-date helpers: the caching counter that
// every pipeline run raises, the best shooting date of a path (from the metadata cache only) and the
// sub-second padding. The dates subsystem installs the real helpers; until then the stand-in below
// answers.
class ShootingDateServices {
public:
    virtual ~ShootingDateServices() = default;

    // `ShootingDatePriorityManager`: 0 when made; the pipeline adds one at the start of every run.
    [[nodiscard]] virtual qint64 cachingCounter() = 0;
    virtual void incrementCachingCounter() = 0;
    // `TavinShootingDateHelper`: which sources rank first and how time zones are applied. The pipeline
    // switches at the start of every run, to the advanced options' custom order (given their stored
    // parameters) or back to the defaults. The stand-in has only the defaults.
    virtual void switchToCustomPriorityOrder() {}
    virtual void switchToCustomTimezoneBehaviour(const QVariantMap& advancedOptionsParameters)
    {
        (void)advancedOptionsParameters;
    }
    virtual void switchToDefaultPriorityOrder() {}
    virtual void switchToDefaultTimezoneBehaviour() {}
    // `TavinShootingDateHelper getBestDate:`.
    [[nodiscard]] virtual std::optional<QDateTime> getBestDate(const QString& path) = 0;
    // `SubSecondHelper`: the two or three digits of a raw sub-second text, none when it rounds up to
    // a whole second.
    [[nodiscard]] virtual std::optional<QString> padToTwoDigitsWithRawString(const QString& raw) = 0;
    [[nodiscard]] virtual std::optional<QString> padToThreeDigitsWithRawString(const QString& raw) = 0;

    // The installed helpers, or a stand-in. Safe from any thread.
    [[nodiscard]] static std::shared_ptr<ShootingDateServices> shared();
    // None restores a fresh stand-in.
    static void install(std::shared_ptr<ShootingDateServices> services);
};

// Stand-in until the dates subsystem is built: a working caching counter, no shooting dates at all,
// and the sub-second padding rule.
class ShootingDateStandIn final : public ShootingDateServices {
public:
    qint64 cachingCounter() override { return m_cachingCounter.load(); }
    void incrementCachingCounter() override { ++m_cachingCounter; }
    std::optional<QDateTime> getBestDate(const QString&) override { return std::nullopt; }
    std::optional<QString> padToTwoDigitsWithRawString(const QString& raw) override { return pad(raw, 2); }
    std::optional<QString> padToThreeDigitsWithRawString(const QString& raw) override { return pad(raw, 3); }

    // "0." followed by the raw text read as a number, formatted with `digits` decimals; the digits
    // after "0.", or none when the number rounded up to 1. A raw text that is no number reads as 0.
    [[nodiscard]] static std::optional<QString> pad(const QString& raw, int digits);

private:
    std::atomic<qint64> m_cachingCounter{0};
};

} // namespace corvantis
