#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvantis {

// Formats a date with one pattern from the date list and one from the time list, joined by one of
// twelve separator modes. Shared by the date actions; safe to call from any thread.
class CVTSCustomDateFormatter {
public:
    // The shared formatter: pattern lists from the "datePatterns" and "timePatterns" tables, the
    // system's time zone and the user's locale.
    [[nodiscard]] static CVTSCustomDateFormatter& instance();

    // The shipped pattern lists with a chosen time zone ("Europe/Berlin") and locale ("en_US"); empty
    // means the system's zone and the user's locale.
    explicit CVTSCustomDateFormatter(const QString& timeZoneId = {}, const QString& localeId = {});
    CVTSCustomDateFormatter(QStringList datePatterns, QStringList timePatterns,
                            const QString& timeZoneId = {}, const QString& localeId = {});
    CVTSCustomDateFormatter(const CVTSCustomDateFormatter&) = delete;
    CVTSCustomDateFormatter& operator=(const CVTSCustomDateFormatter&) = delete;

    // Patterns in the ICU date-pattern language; entry 0 of each list stands for "no part".
    [[nodiscard]] const QStringList& timePatternsArray() const { return m_timePatternsArray; }
    [[nodiscard]] const QStringList& datePatternsArray() const { return m_datePatternsArray; }

    // Index 0, or an index outside its list, leaves that part out; both left out give "". The time
    // part is lower-cased ("pm") unless `uppercase`. Modes 0-5 join date and time with " ", "", "-",
    // "_", "/", "."; modes 6-11 the same with the time first; any other mode gives nothing when both
    // parts are present.
    [[nodiscard]] std::optional<QString> formatDate(const QDateTime& date, int dateIndex, int timeIndex,
                                                    int separatorMode, bool uppercase) const;

private:
    [[nodiscard]] QString format(const QDateTime& date, const QString& pattern) const;

    QStringList m_timePatternsArray;
    QStringList m_datePatternsArray;
    QString m_timeZoneId;
    QString m_localeId;
    quint64 m_id = 0;
};

} // namespace corvantis
