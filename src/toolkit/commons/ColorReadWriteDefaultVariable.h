#pragma once

#include "platform/UserDefaults.h"
#include "toolkit/commons/VariableType.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>
#include <utility>

namespace corvantis {

// How a colour is archived as data in user defaults. The interface layer specialises it for its
// colour type; the model knows no colour type of its own.
//
//     template <> struct ColorArchiving<QColor> {
//         static QByteArray archive(const QColor& color);
//         static std::optional<QColor> unarchive(const QByteArray& data);
//     };
template <typename Color> struct ColorArchiving;

// An in-memory colour variable that takes its colour from user defaults once, at creation, and writes
// the archived colour back on every set, after its listeners ran. It registers no default and does
// not watch the key: later changes by others are not seen. Data that does not unarchive keeps the
// initial colour.
template <typename Color> class ColorReadWriteDefaultVariable : public ReadWriteVariableType<Color> {
public:
    using typename ReadOnlyVariableType<Color>::Listener;

    ColorReadWriteDefaultVariable(QString storageKey, Color initialValue)
        : m_storageKey(std::move(storageKey))
        , m_privateValue(std::move(initialValue))
    {
        const QVariant stored = UserDefaults::standard().object(m_storageKey);
        if (stored.typeId() == QMetaType::QByteArray) {
            if (std::optional<Color> color = ColorArchiving<Color>::unarchive(stored.toByteArray()))
                m_privateValue = std::move(*color);
        }
    }
    ColorReadWriteDefaultVariable(const ColorReadWriteDefaultVariable&) = delete;
    ColorReadWriteDefaultVariable& operator=(const ColorReadWriteDefaultVariable&) = delete;

    [[nodiscard]] const QString& storageKey() const { return m_storageKey; }
    [[nodiscard]] Color value() const override { return m_privateValue; }

    void setValue(const Color& value) override
    {
        m_privateValue = value;
        m_changeListeners.notify(m_privateValue);
        const QByteArray data = ColorArchiving<Color>::archive(m_privateValue);
        if (!data.isEmpty())
            UserDefaults::standard().setObject(m_storageKey, data);
    }

    void addHotListener(Listener listener, QObject* context = nullptr) override
    {
        m_changeListeners.addHot(std::move(listener), context, value());
    }
    void addColdListener(Listener listener, QObject* context = nullptr) override
    {
        m_changeListeners.add(std::move(listener), context);
    }

private:
    QString m_storageKey;
    ChangeListeners<Color> m_changeListeners;
    Color m_privateValue;
};

} // namespace corvantis
