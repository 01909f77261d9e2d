#pragma once

#include "actions/ActionContext.h"
#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"

#include <QString>
#include <QVariantMap>

#include <array>

namespace corvantis {

// Where a numbering action puts a file's sequence element.
enum class SequencePlace { AtStart, AtEnd, InFrontOfExistingText, AfterExistingText, AtPosition };
inline constexpr std::size_t kSequencePlaceCount = 5;

// The registry name and the English description of one placement. The description has one
// placeholder (the start-step-padding phrase) at the ends; the occurrence phrase, the search text and
// that phrase by an occurrence; that phrase and the position phrase at a position.
struct SequencePlacementTexts {
    const char16_t* actionName;
    const char* descriptionFormat;
};
using SequencePlacementTextTable = std::array<SequencePlacementTexts, kSequencePlaceCount>;

// A numbering action that puts the sequence element of a file (its number, roman numeral or letter
// code, from `Element`) into the name: at the start, at the end, in front of or after an occurrence of
// "searchTerm" picked by the occurrence "mode", or at "position" counted from the start ("mode" 0) or
// the end. A file without an element, a missing occurrence or a position beyond the end leave the
// name unchanged and unmarked.
//
// `Element` gives `sequenceElement(input)` (none when the file has no element),
// `incompleteUserDescription()` (the start-step-padding phrase) and `kPlacementTexts`, indexed by place.
template <class Element, SequencePlace Place> class SequencePlacementAction : public Element {
public:
    [[nodiscard]] QString actionName() const override { return QString::fromUtf16(texts().actionName); }

    [[nodiscard]] QVariantMap defaultParameters() const override
    {
        QVariantMap parameters = Element::defaultParameters();
        if constexpr (kByOccurrence) {
            parameters.insert(QStringLiteral("searchTerm"), QString());
            parameters.insert(QStringLiteral("mode"), qint64(0));
            parameters.insert(QStringLiteral("ignoreCase"), qint64(1));
        } else if constexpr (Place == SequencePlace::AtPosition) {
            parameters.insert(QStringLiteral("position"), qint64(0));
            parameters.insert(QStringLiteral("mode"), qint64(0));
            // Kept with the step's parameters; nothing reads them.
            parameters.insert(QStringLiteral("prefix"), QString());
            parameters.insert(QStringLiteral("suffix"), QString());
        }
        return parameters;
    }

    [[nodiscard]] QString processName(const QString& fragment, const QString&, InputContext& input,
                                      OutputContext& output) override
    {
        this->ensureParametersPrepared();
        const std::optional<QString> element = this->sequenceElement(input);
        if (!element)
            return fragment;
        if constexpr (Place == SequencePlace::AtStart) {
            RenameActionHelper::addRangeToResultNameChangeScriptInContext(0, element->size(), output);
            return *element + fragment;
        } else if constexpr (Place == SequencePlace::AtEnd) {
            RenameActionHelper::addRangeToResultNameChangeScriptInContext(fragment.size(), element->size(),
                                                                          output);
            return fragment + *element;
        } else if constexpr (Place == SequencePlace::InFrontOfExistingText) {
            return RenameActionHelper::insertIntoInFrontOfExistingText(
                element, composedForm(fragment), m_paramSearchTerm, m_paramMode, m_paramMask, output);
        } else if constexpr (Place == SequencePlace::AfterExistingText) {
            // Only this placement's marks may remain.
            RenameActionHelper::flushSourceNameChangeScriptInContext(output);
            RenameActionHelper::flushResultNameChangeScriptInContext(output);
            return RenameActionHelper::insertIntoAfterExistingText(
                element, composedForm(fragment), m_paramSearchTerm, m_paramMode, m_paramMask, output);
        } else {
            return RenameActionHelper::insertIntoAtPosition(element, fragment, m_paramPosition, m_paramMode,
                                                            output);
        }
    }

    [[nodiscard]] QString userDescription2() override
    {
        this->ensureParametersPrepared();
        const QString format = ActionStrings::localized(texts().descriptionFormat);
        const QString sequence = this->incompleteUserDescription();
        if constexpr (Place == SequencePlace::AtStart || Place == SequencePlace::AtEnd) {
            return ActionStrings::format(format, {sequence});
        } else if constexpr (Place == SequencePlace::AtPosition) {
            return ActionStrings::format(
                format, {sequence, RenameActionHelper::descriptionForPosition(m_paramPosition, m_paramMode)});
        } else {
            QString description = ActionStrings::format(
                format, {RenameActionHelper::descriptionForOccurrenceSearchMode(m_paramMode),
                         m_paramSearchTerm, sequence});
            if (m_paramMask == 1)
                description += ActionStrings::localized(", while ignoring case");
            return description + u'.';
        }
    }

protected:
    void prepareParameters() override
    {
        Element::prepareParameters();
        if constexpr (kByOccurrence) {
            m_paramSearchTerm = composedForm(this->getParamString(QStringLiteral("searchTerm")));
            m_paramMask = this->getParamInt(QStringLiteral("ignoreCase"), 0) == 1 ? 1u : 0u;
        }
        m_paramMode = this->getParamInt(QStringLiteral("mode"), 0);
        m_paramPosition = this->getParamInt(QStringLiteral("position"), 0);
    }

private:
    static constexpr bool kByOccurrence =
        Place == SequencePlace::InFrontOfExistingText || Place == SequencePlace::AfterExistingText;

    [[nodiscard]] static const SequencePlacementTexts& texts()
    {
        return Element::kPlacementTexts[std::size_t(Place)];
    }

    QString m_paramSearchTerm;
    qint64 m_paramMode = 0;
    quint32 m_paramMask = 0;
    qint64 m_paramPosition = 0;
};

} // namespace corvantis
