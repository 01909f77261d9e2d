#pragma once

#include "actions/ActionContext.h"
#include "actions/ActionStrings.h"

#include <QString>
#include <QVariantMap>

namespace corvantis {

// The registry name, the English start of the description and the default "prefix" of a produced list.
struct ProducedListTexts {
    const char16_t* actionName;
    const char* firstWords;
    const char16_t* defaultPrefix;
};

// A numbering action that replaces the selected fragment with "prefix", the file's sequence element
// (from `Element`, as for `SequencePlacementAction`) and "suffix", turning a batch into a plain list.
// A file without an element keeps its name. It records no change-script marks of its own.
// `Element` gives `kProducedListTexts`.
template <class Element> class ProducedListAction : public Element {
public:
    [[nodiscard]] QString actionName() const override
    {
        return QString::fromUtf16(Element::kProducedListTexts.actionName);
    }

    [[nodiscard]] QVariantMap defaultParameters() const override
    {
        QVariantMap parameters = Element::defaultParameters();
        parameters.insert(QStringLiteral("prefix"),
                          QString::fromUtf16(Element::kProducedListTexts.defaultPrefix));
        parameters.insert(QStringLiteral("suffix"), QString());
        return parameters;
    }

    [[nodiscard]] QString processNameWithPathWithInputContext(const QString& fragment, const QString&,
                                                              InputContext& input) override
    {
        this->ensureParametersPrepared();
        const std::optional<QString> element = this->sequenceElement(input);
        if (!element)
            return fragment;
        return m_paramPrefix + *element + m_paramSuffix;
    }

    [[nodiscard]] QString userDescription2() override
    {
        this->ensureParametersPrepared();
        QString description = ActionStrings::localized(Element::kProducedListTexts.firstWords);
        if (!m_paramPrefix.isEmpty())
            description +=
                ActionStrings::format(ActionStrings::localized(" with prefix '%@'"), {m_paramPrefix});
        if (!m_paramSuffix.isEmpty())
            description += ActionStrings::format(
                ActionStrings::localized(m_paramPrefix.isEmpty() ? " with suffix '%@'" : " and suffix '%@'"),
                {m_paramSuffix});
        return description + this->incompleteUserDescription() + u'.';
    }

protected:
    void prepareParameters() override
    {
        Element::prepareParameters();
        m_paramPrefix = this->getParamString(QStringLiteral("prefix"));
        m_paramSuffix = this->getParamString(QStringLiteral("suffix"));
    }

private:
    QString m_paramPrefix;
    QString m_paramSuffix;
};

} // namespace corvantis
