#pragma once

#include "actions/modern/ModernAction.h"
#include "dates/DateOptions.h"
#include "dates/DateParams.h"

#include <QDateTime>

#include <memory>
#include <optional>

namespace corvantis {

class DateCalendar;

// "Rename to date": replaces the selected fragment of each name with a date of the file (created,
// modified, shot, or today) written by the Simple, Custom or Night Mode pattern. Also the base of the
// actions that insert the date into the name.
//
// A file without the chosen date keeps its fragment. Dates are split in the computer's zone as the
// run found it.
class ModernDateAction : public ModernAction {
public:
    ModernDateAction();
    ~ModernDateAction() override;

    [[nodiscard]] QString baseActionName() const override;
    // The action's seven keys and both groups' keys; "active" and "fragmentSelection" are not among them.
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QVariantMap ownParameterList() const override;
    void setParameterList(const QVariantMap& parameters) override;
    void observeParameterVariables() override;
    [[nodiscard]] QString userDescription2() override;
    [[nodiscard]] QString transform(const QString& fragment, const QString& inputPath, InputContext& input,
                                    OutputContext& output) override;
    // A pattern without a date and a time part writes nothing: when that would leave no name at all,
    // the name stays as it is and the step says why.
    void executeWithInputContext(InputContext& input, OutputContext& output) override;

    // The file's date as the chosen pane writes it, or none when the file has no such date.
    [[nodiscard]] std::optional<QString> dateText(const QString& fragment, const QString& inputPath,
                                                  InputContext& input, OutputContext& output);
    [[nodiscard]] std::optional<QString>
    formatDateWithPattern(const QDateTime& date, const DateParams::DatePatternSnapshot& pattern);
    [[nodiscard]] QString simplePatternDescription() const;
    [[nodiscard]] static QString customPatternDescription(const DateParams::DatePatternSnapshot& pattern);

    // The two texts every date action's description is made of: the phrase of the date source and
    // the description of the pattern of the chosen pane.
    [[nodiscard]] QString whichDatePhrase() const;
    [[nodiscard]] QString chosenPatternDescription() const;

    // 1904-01-01 00:00:00 UTC: a creation or modification date equal to it is no date.
    [[nodiscard]] static QDateTime fileSystemNullDate();

    const std::shared_ptr<DateParams::AdvancedParameters> advanced;
    const std::shared_ptr<DateParams::NightModeParameters> nightMode;
    const DateParams::Variable<DatePanelMainSelectionEnum> panelOption;
    const DateParams::Variable<DatePatternEnum> datePatternIndex;
    const DateParams::Variable<TimePatternEnum> timePatternIndex;
    const DateParams::Variable<DateFormatSeparatorModeEnum> separatorMode;
    const DateParams::Variable<bool> uppercaseAmPm;
    const DateParams::Variable<qint64> version;
    const DateParams::Variable<WhichDateEnum> mode;

protected:
    // The calendar of the run's zone, made again when the zone changed.
    [[nodiscard]] DateCalendar& calendar();

private:
    // The date source of the chosen pane.
    [[nodiscard]] WhichDateEnum chosenSource() const;
    [[nodiscard]] std::optional<QDateTime> dateOfFile(WhichDateEnum which, const QString& inputPath,
                                                      const InputContext& input) const;

    std::unique_ptr<DateCalendar> m_calendar;
};

} // namespace corvantis
