#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

namespace corvantis {

// The state of the filter's condition editor: the two header choices and one line per condition, with
// the menus each line offers. The editor's view shows it and sends the user's choices here; every
// choice counts as an edit and is reported through `somethingChangedFunc`. Main thread only.
class DynamicConditionEditorModel {
public:
    // One condition line.
    struct Line {
        QString currentSelector = QStringLiteral("FileName");
        QString subSelector = QStringLiteral("Contains");
        QString text;

        // {"selector", "subSelector", "text"}, all texts.
        [[nodiscard]] QVariantMap conditionDictionary() const;
        // Takes the three values when all are texts; otherwise the line keeps what it has.
        void setCondition(const QVariantMap& condition);
    };

    // --- The menus
    // The condition types in menu order: "FileName", "FileExtension", "ShootingDate", "ImageUserComment".
    [[nodiscard]] static const QStringList& typeSelectorKeys();
    [[nodiscard]] static QStringList typeSelectorLabels();
    // The operators a type offers, in menu order; none for an unknown type.
    [[nodiscard]] static QStringList operatorKeys(const QString& selector);
    [[nodiscard]] static QStringList operatorLabels(const QString& selector);
    // The text field's placeholder; none when the type has no text field (dates, unknown types).
    [[nodiscard]] static std::optional<QString> textPlaceholder(const QString& selector);
    // The operator a line gets when the user picks the type.
    [[nodiscard]] static QString firstSubSelector(const QString& selector);
    // Header menus: "Files", "Folders", "Both" and "Any", "All", with their titles.
    [[nodiscard]] static const QStringList& filesFoldersOrBothValues();
    [[nodiscard]] static QStringList filesFoldersOrBothLabels();
    [[nodiscard]] static const QStringList& anyOrAllValues();
    [[nodiscard]] static QStringList anyOrAllLabels();

    // One default line.
    DynamicConditionEditorModel();

    [[nodiscard]] const QString& anyOrAll() const { return m_anyOrAll; }
    [[nodiscard]] const QString& filesFoldersOrBoth() const { return m_filesFoldersOrBoth; }
    [[nodiscard]] const std::vector<Line>& items() const { return m_items; }
    // The header items shown: 0 for "Any", else 1; 0 "Files", 1 "Folders", 2 anything else.
    [[nodiscard]] int selectedAnyOrAllItem() const;
    [[nodiscard]] int selectedFilesFoldersOrBothItem() const;
    // The type item of a line, or none for a type the menu lacks (the view then shows the first).
    [[nodiscard]] std::optional<int> selectedTypeItem(int line) const;
    // The operator item of a line: the last whose key is the line's operator, else the first.
    [[nodiscard]] int selectedOperatorItem(int line) const;

    // Loads a filter's parameters. Texts for the header choices are taken, other types leave them.
    // A "conditions" value that is not a list of dictionaries of texts gives one default line, so a
    // damaged filter can still be edited. Loading reports no edit.
    void setParameters(const QVariantMap& parameters);
    // {"conditions", "anyOrAll", "filesFoldersOrBoth"}; never "active".
    [[nodiscard]] QVariantMap parameters() const;

    void setSomethingChangedFunc(std::function<void()> func) { m_somethingChangedFunc = std::move(func); }

    // --- The user's choices; each reports an edit, also when the value was already chosen.
    void chooseAnyOrAllItem(int item);
    void chooseFilesFoldersOrBothItem(int item);
    // Sets the type and its first operator; the typed text stays.
    void chooseTypeItem(int line, int item);
    void chooseOperatorItem(int line, int item);
    void setText(int line, const QString& text);
    // A default line right after `line`; the edit is reported also when `line` is not a line.
    void addLineItemAfter(int line);
    // The last line cannot be removed: then nothing happens and nothing is reported.
    void removeLineItem(int line);

private:
    void somethingChanged();
    [[nodiscard]] bool isLine(int line) const { return line >= 0 && line < int(m_items.size()); }

    QString m_anyOrAll = QStringLiteral("Any");
    QString m_filesFoldersOrBoth = QStringLiteral("Both");
    std::vector<Line> m_items;
    std::function<void()> m_somethingChangedFunc;
};

} // namespace corvantis
