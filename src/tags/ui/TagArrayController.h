#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTableView>
#include <QWidget>

#include <memory>
#include <vector>

class QTabBar;

namespace corvantis {

class TagItem;

// The rows of a tag library panel: the library's visible tags of the tab that the user defaults
// remember, in library order. The tab is kept under `tabIndexDefaultsKey`; a change of that default
// (the user picks another tab) refills the rows. A row can be dragged out: its tag name travels as
// plain text. Nothing can be dropped onto it and no cell can be edited.
class TagArrayController : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, DescriptionColumn, ColumnCount };

    explicit TagArrayController(QObject* parent = nullptr);

    // The table the rows fill; its first column gets the category's width.
    void setTableView(QTableView* table);
    [[nodiscard]] QTableView* myTableView() const { return m_table; }
    // Observes the tab's default and fills the rows; call once the table is set.
    void awakeFromNib();

    [[nodiscard]] virtual QString tabIndexDefaultsKey() const;
    // "all", "image", "camera", "date", "music", "spotlight", "misc" for 0 to 6; a null text beyond.
    [[nodiscard]] virtual QString categoryStringFromTabIndex(qint64 index) const;
    [[nodiscard]] virtual int widthOfFirstColumnForCategory(const QString& category) const;
    [[nodiscard]] virtual bool shouldRegisterAsDragSource() const { return true; }

    // The tab stored under `tabIndexDefaultsKey`, 0 when nothing is stored.
    [[nodiscard]] qint64 tabIndex() const;
    [[nodiscard]] QString currentCategory() const;
    [[nodiscard]] QList<const TagItem*> filteredArray() const;
    [[nodiscard]] const std::vector<TagItem>& getAvailableTags() const;
    [[nodiscard]] const QList<const TagItem*>& content() const { return m_content; }

    void updateTableData();
    void resizeFirstColumnAppropriately();

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    [[nodiscard]] QStringList mimeTypes() const override;
    // The name of the first dragged row only, as UTF-8 plain text; none when dragging is off.
    [[nodiscard]] QMimeData* mimeData(const QModelIndexList& indexes) const override;
    [[nodiscard]] Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    [[nodiscard]] Qt::DropActions supportedDropActions() const override { return Qt::IgnoreAction; }
    [[nodiscard]] bool canDropMimeData(const QMimeData*, Qt::DropAction, int, int, const QModelIndex&) const override
    {
        return false;
    }
    bool dropMimeData(const QMimeData*, Qt::DropAction, int, int, const QModelIndex&) override { return false; }

protected:
    void registerAsObserver();

private:
    QPointer<QTableView> m_table;
    QList<const TagItem*> m_content;
    bool m_observing = false;
};

// The music-tag panel's rows: the same, with a tab of its own.
class MP3TagArrayController : public TagArrayController {
    Q_OBJECT
public:
    using TagArrayController::TagArrayController;
    [[nodiscard]] QString tabIndexDefaultsKey() const override;
};

// The table of a tag library panel: no selection highlight, and a dragged row shows only its left
// 190 pixels and copies its tag wherever it is dropped.
class TagTableView : public QTableView {
    Q_OBJECT
public:
    explicit TagTableView(QWidget* parent = nullptr);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};

// A tag library panel: the category tabs above the table of tags. The tabs follow the controller's
// user default both ways.
class TagLibraryPanel : public QWidget {
    Q_OBJECT
public:
    explicit TagLibraryPanel(std::unique_ptr<TagArrayController> controller, QWidget* parent = nullptr);
    ~TagLibraryPanel() override;

    // The panel of the tag actions and the one of the music-tag actions.
    [[nodiscard]] static std::unique_ptr<TagLibraryPanel> makeTagLibraryView();
    [[nodiscard]] static std::unique_ptr<TagLibraryPanel> makeMP3TagLibraryView();

    [[nodiscard]] TagArrayController& controller() const { return *m_controller; }
    [[nodiscard]] QTabBar* tabBar() const { return m_tabs; }
    [[nodiscard]] TagTableView* tableView() const { return m_table; }

private:
    void showStoredTab();

    std::unique_ptr<TagArrayController> m_controller;
    QTabBar* m_tabs;
    TagTableView* m_table;
};

} // namespace corvantis
