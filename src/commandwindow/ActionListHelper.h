#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace corvantis {

// The search words and the weight of every action, by action name, read from the table that ships
// with the program ("commandwindow/actionSearchTerms.json"). The words go through the translation
// lookup, so a loaded translation replaces them; without one the English words are used.
class ActionListHelper {
public:
    // Reads the shipped table; a missing or unreadable table leaves both tables empty.
    ActionListHelper();
    // Reads the given table (for tests).
    explicit ActionListHelper(const QString& tablePath);

    // Built at first use, once per process.
    [[nodiscard]] static const ActionListHelper& shared();

    [[nodiscard]] const QHash<QString, QStringList>& nameToAdditionalSearchTerms() const
    {
        return m_nameToAdditionalSearchTerms;
    }
    void setNameToAdditionalSearchTerms(QHash<QString, QStringList> table)
    {
        m_nameToAdditionalSearchTerms = std::move(table);
    }
    [[nodiscard]] const QHash<QString, double>& nameToIntrinsicSearchValue() const
    {
        return m_nameToIntrinsicSearchValue;
    }
    void setNameToIntrinsicSearchValue(QHash<QString, double> table)
    {
        m_nameToIntrinsicSearchValue = std::move(table);
    }

    [[nodiscard]] bool isEmpty() const { return m_nameToIntrinsicSearchValue.isEmpty(); }

private:
    void load(const QString& tablePath);

    QHash<QString, QStringList> m_nameToAdditionalSearchTerms;
    QHash<QString, double> m_nameToIntrinsicSearchValue;
};

} // namespace corvantis
