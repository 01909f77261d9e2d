#pragma once

#include "dates/DateOptions.h"
#include "shootingdate/ShootingDatePriority.h"

#include <QString>

#include <optional>
#include <vector>

namespace corvantis {

// One entry of a date pop-up or segmented control: a title and the case it stands for, or a
// separator line (no title, no case).
template <typename E> struct ConfiguratorItem {
    QString title;
    std::optional<E> value;

    friend bool operator==(const ConfiguratorItem&, const ConfiguratorItem&) = default;
};

// The entries the date panel offers for each option, in display order; the panel's pop-ups fill
// themselves from these. Titles meant for translation are looked up with their English text as key.
struct WhichDateConfigurator {
    [[nodiscard]] static std::vector<ConfiguratorItem<WhichDateEnum>> items();
};
struct DatePanelOptionsConfigurator {
    [[nodiscard]] static std::vector<ConfiguratorItem<DatePanelMainSelectionEnum>> items();
};
struct WhenDoesDayEndConfigurator {
    [[nodiscard]] static std::vector<ConfiguratorItem<WhenDoesDayEnd>> items();
};
struct TimeZoneAdjustmentChoiceConfigurator {
    [[nodiscard]] static std::vector<ConfiguratorItem<TimeZoneAdjustmentChoiceEnum>> items();
};
struct TimeZoneAdjustmentFileExtensionModeConfigurator {
    [[nodiscard]] static std::vector<ConfiguratorItem<TimeZoneAdjustmentFileExtensionMode>> items();
};
struct MonthsAsNumbersConfigurator {
    [[nodiscard]] static std::vector<ConfiguratorItem<MonthAsNumbers>> items();
};
struct ClockModeConfigurator {
    [[nodiscard]] static std::vector<ConfiguratorItem<ClockModeEnum>> items();
};
struct DateFormatSeparatorConfigurator {
    [[nodiscard]] static std::vector<ConfiguratorItem<DateFormatSeparatorModeEnum>> items();
};
struct TokenOptionsConfigurator {
    [[nodiscard]] static std::vector<ConfiguratorItem<TokenOption>> items();
};
// The Night Mode pane's tokens: dates only.
struct TokenOptionsWithoutTimeConfigurator {
    [[nodiscard]] static std::vector<ConfiguratorItem<TokenOption>> items();
};
struct DatePatternConfigurator {
    [[nodiscard]] static std::vector<ConfiguratorItem<DatePatternEnum>> items();
};
struct TimePatternConfigurator {
    [[nodiscard]] static std::vector<ConfiguratorItem<TimePatternEnum>> items();
};

// How the shooting dates read an offset from UTC, offered by the options panel.
struct TimeZoneBehaviourConfigurator {
    [[nodiscard]] static std::vector<ConfiguratorItem<TimezoneBehaviour>> items();
};

} // namespace corvantis
