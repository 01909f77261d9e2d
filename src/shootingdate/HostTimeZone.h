#pragma once

#include <QString>

namespace corvantis {

// The computer's time zone as the date code sees it during one pipeline run. ICU keeps the zone it
// found first for the whole process, so the zone is detected again at the start of every run and
// kept here; a user who travels gets the new zone at the next preview.
class HostTimeZone {
public:
    // Detects the zone again (the TZ variable, then the system setting) and keeps it; returns its id.
    static QString refresh();
    // The zone kept by the last refresh; detected at the first call when there was none.
    [[nodiscard]] static QString currentId();
    // Tests: a fixed zone ("UTC", "Europe/Berlin") in place of detection; empty detects again.
    static void setOverrideForTesting(const QString& zoneId);
};

} // namespace corvantis
