#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace corvantis {

class UserDefaults;

// What the news remembers across launches: impressions per item, the drawn variant of each test
// group, the last automatic presentation, seen items and drawn rollout dates.
class NewsImpressionStore {
public:
    virtual ~NewsImpressionStore() = default;

    [[nodiscard]] virtual qint64 impressionCount(const QString& itemID) = 0;
    // True only when the new count and date are durably stored.
    [[nodiscard]] virtual bool recordImpression(const QString& itemID) = 0;
    [[nodiscard]] virtual std::optional<QDateTime> lastImpressionDate(const QString& itemID) = 0;
    [[nodiscard]] virtual std::optional<QString> variantAssignment(const QString& groupID) = 0;
    virtual void setVariantAssignment(const QString& variantID, const QString& groupID) = 0;
    virtual void removeVariantAssignment(const QString& groupID) = 0;
    [[nodiscard]] virtual std::optional<QDateTime> lastAutomaticPresentationDate() = 0;
    [[nodiscard]] virtual bool recordAutomaticPresentation(const QDateTime& date) = 0;
    [[nodiscard]] virtual bool hasSeenItem(const QString& itemID) = 0;
    virtual void markItemSeen(const QString& itemID) = 0;
    [[nodiscard]] virtual std::optional<QDateTime> rolloutDate(const QString& itemID) = 0;
    virtual void setRolloutDate(const QDateTime& date, const QString& itemID) = 0;
};

struct ImpressionRecord {
    qint64 count = 0;
    QDateTime lastShown;
};

// The direct-sale store: six JSON files in the shared news folder.
class FileImpressionStore : public NewsImpressionStore {
public:
    // Without a folder, the shared news folder.
    explicit FileImpressionStore(const QString& folderPath = {});

    [[nodiscard]] QString fileURL() const { return m_fileURL; }
    [[nodiscard]] QString variantAssignmentsFileURL() const { return m_variantAssignmentsFileURL; }
    [[nodiscard]] QString legacyCategoryImpressionsFileURL() const
    {
        return m_legacyCategoryImpressionsFileURL;
    }
    [[nodiscard]] QString automaticPresentationFileURL() const { return m_automaticPresentationFileURL; }
    [[nodiscard]] QString seenItemsFileURL() const { return m_seenItemsFileURL; }
    [[nodiscard]] QString rolloutDatesFileURL() const { return m_rolloutDatesFileURL; }

    qint64 impressionCount(const QString& itemID) override;
    bool recordImpression(const QString& itemID) override;
    std::optional<QDateTime> lastImpressionDate(const QString& itemID) override;
    std::optional<QString> variantAssignment(const QString& groupID) override;
    void setVariantAssignment(const QString& variantID, const QString& groupID) override;
    void removeVariantAssignment(const QString& groupID) override;
    std::optional<QDateTime> lastAutomaticPresentationDate() override;
    bool recordAutomaticPresentation(const QDateTime& date) override;
    bool hasSeenItem(const QString& itemID) override;
    void markItemSeen(const QString& itemID) override;
    std::optional<QDateTime> rolloutDate(const QString& itemID) override;
    void setRolloutDate(const QDateTime& date, const QString& itemID) override;

private:
    void loadRecords();
    void loadVariantAssignments();
    void loadLegacyCategoryImpressions();
    void loadAutomaticPresentation();
    void loadSeenItems();
    void loadRolloutDates();
    bool saveRecords();
    void saveVariantAssignments();
    bool saveAutomaticPresentation();
    void saveSeenItems();
    void saveRolloutDates();

    QString m_fileURL;
    QString m_variantAssignmentsFileURL;
    QString m_legacyCategoryImpressionsFileURL;
    QString m_automaticPresentationFileURL;
    QString m_seenItemsFileURL;
    QString m_rolloutDatesFileURL;
    QHash<QString, ImpressionRecord> m_records;
    QHash<QString, QString> m_variantAssignments;
    QHash<QString, QDateTime> m_legacyCategoryImpressions;
    std::optional<QDateTime> m_lastAutomaticPresentation;
    QHash<QString, QDateTime> m_seenItems;
    QHash<QString, QDateTime> m_rolloutDates;
};

// The store edition's store: one key per fact in the application group's defaults suite.
class UserDefaultsImpressionStore : public NewsImpressionStore {
public:
    // None when the suite cannot be opened.
    [[nodiscard]] static std::unique_ptr<UserDefaultsImpressionStore> create(const QString& suiteName);
    explicit UserDefaultsImpressionStore(std::shared_ptr<UserDefaults> defaults);

    [[nodiscard]] UserDefaults& defaults() const { return *m_defaults; }

    qint64 impressionCount(const QString& itemID) override;
    bool recordImpression(const QString& itemID) override;
    std::optional<QDateTime> lastImpressionDate(const QString& itemID) override;
    std::optional<QString> variantAssignment(const QString& groupID) override;
    void setVariantAssignment(const QString& variantID, const QString& groupID) override;
    void removeVariantAssignment(const QString& groupID) override;
    std::optional<QDateTime> lastAutomaticPresentationDate() override;
    bool recordAutomaticPresentation(const QDateTime& date) override;
    bool hasSeenItem(const QString& itemID) override;
    void markItemSeen(const QString& itemID) override;
    std::optional<QDateTime> rolloutDate(const QString& itemID) override;
    void setRolloutDate(const QDateTime& date, const QString& itemID) override;

private:
    [[nodiscard]] std::optional<QDateTime> dateValue(const QString& key) const;

    std::shared_ptr<UserDefaults> m_defaults;
};

// Opens the defaults suite of an application group, kept in the group's shared folder; none for an
// unusable name or a folder that cannot be made.
[[nodiscard]] std::shared_ptr<UserDefaults> openDefaultsSuite(const QString& suiteName);

} // namespace corvantis
