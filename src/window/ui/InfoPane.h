#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QTabBar;
class QTableView;
class QThreadPool;

namespace corvantis {

class FileMO;
class PathPopUpButton;
class TagLibraryHelper;
class TavinShootingDateHelper;

// One line of the info pane.
struct InfoPaneRow {
    QString name;
    QString description;
    friend bool operator==(const InfoPaneRow&, const InfoPaneRow&) = default;
};

// What the info pane shows, worked out afresh for every selection and tab change: on the first tab the
// path and the creation, modification and shooting dates of the single selected file (and the
// shooting-date sources while the Advanced Options step is selected), on the others the values of the
// tag library's visible tags of the tab's category. Without a single selection every value is "n/a".
class InfoPaneValuesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr const char* kTabIndexKey = "previewTabIndex";

    struct Sources {
        const TavinShootingDateHelper* shootingDates = nullptr;
        const TagLibraryHelper* tags = nullptr;
    };

    explicit InfoPaneValuesModel(QObject* parent = nullptr);

    void setSources(Sources sources) { m_sources = sources; }
    // The single selected record (its path and, for the tag tabs, the record), or none.
    void setFile(const QString& fullPath, std::shared_ptr<FileMO> record);
    void clearFile();
    void setAdvancedOptionsSelected(bool selected);
    void setTabIndex(int index);
    [[nodiscard]] int tabIndex() const { return m_tabIndex; }

    // "subclass_decides" for tab 0, then "image", "camera", "date", "music", "spotlight", "misc"; null
    // beyond.
    [[nodiscard]] static QString categoryStringFromTabIndex(int index);
    [[nodiscard]] static int widthOfFirstColumnForCategory(const QString& category);
    // The full date with the time to the second.
    [[nodiscard]] static QString formatDate(const QDateTime& date);

    [[nodiscard]] const QList<InfoPaneRow>& rows() const { return m_rows; }
    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void rebuild();
    [[nodiscard]] QList<InfoPaneRow> filteredArray() const;

    Sources m_sources;
    std::optional<QString> m_path;
    std::shared_ptr<FileMO> m_record;
    bool m_advancedOptionsSelected = false;
    int m_tabIndex = 0;
    QList<InfoPaneRow> m_rows;
};

// The picture of a file: a thumbnail from the shared thumbnail cache or decoded, scaled, on a
// one-thread pool where only the latest request is worked on; else the file type's icon; else a
// dashed outline of a page. A click asks for the larger preview.
class FilePreviewView : public QWidget {
    Q_OBJECT
public:
    explicit FilePreviewView(QWidget* parent = nullptr);
    ~FilePreviewView() override;

    void setPath(const QString& path); // empty for none
    [[nodiscard]] const QString& path() const { return m_path; }
    void setShowsThumbnails(bool shows) { m_showsThumbnails = shows; }
    void setLivesInsideOfPopOver(bool inside) { m_livesInsideOfPopOver = inside; }
    [[nodiscard]] bool hasThumbnail() const { return !m_thumbnail.isNull(); }

    // The cached thumbnail of `path` ("large" first, then "normal"), when it is current.
    [[nodiscard]] static QImage cachedThumbnail(const QString& path);

Q_SIGNALS:
    void clicked();
    void thumbnailArrived();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void requestThumbnail();

    QString m_path;
    QImage m_thumbnail;
    bool m_showsThumbnails = true;
    bool m_livesInsideOfPopOver = false;
    std::shared_ptr<std::atomic<quint64>> m_generation;
    QThreadPool* m_pool;
};

// The details pane below the preview table: the tab bar, the values, the picture and the path pop-up.
class InfoPane : public QWidget {
    Q_OBJECT
public:
    explicit InfoPane(QWidget* parent = nullptr);

    [[nodiscard]] InfoPaneValuesModel& values() const { return *m_values; }
    [[nodiscard]] FilePreviewView& picture() const { return *m_picture; }
    [[nodiscard]] PathPopUpButton& pathPopUp() const { return *m_pathPopUp; }
    // The preview's selection: one record shows its values and picture, anything else "n/a".
    void showSelection(const QStringList& fullPaths, std::shared_ptr<FileMO> singleRecord);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTabBar* m_tabs;
    QTableView* m_table;
    InfoPaneValuesModel* m_values;
    FilePreviewView* m_picture;
    PathPopUpButton* m_pathPopUp;
};

} // namespace corvantis
