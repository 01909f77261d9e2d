#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QTableView>
#include <QWidget>

#include <functional>
#include <memory>

class QMenu;

namespace corvantis {

class Preset;
class PresetTableCellView;
class PresetsManager;
class PresetsTableViewController;
class PushButtonBrick;

// The one-column table of presets; each row in sight shows a cell view.
class PresetsTableView : public QTableView {
    Q_OBJECT
public:
    explicit PresetsTableView(QWidget* parent = nullptr);
    using QTableView::edit;

    // The row whose name is being edited, or -1.
    [[nodiscard]] int editedRow() const;

    // Runs when a drag started here has ended, dropped or not.
    std::function<void()> dragEnded;
    // Starts editing the row's name in its cell view; false when the row has none.
    std::function<bool(int row)> editRequested;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    // The name is edited in the row's cell view, not in an editor of the view's own.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
};

// The store's list as rows, with renaming and reordering by drag and drop.
class PresetsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PresetsTableModel(PresetsTableViewController& controller);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    [[nodiscard]] Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    [[nodiscard]] Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    [[nodiscard]] QStringList mimeTypes() const override;
    [[nodiscard]] QMimeData* mimeData(const QModelIndexList& indexes) const override;
    [[nodiscard]] bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                       const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    void reload();

private:
    PresetsTableViewController& m_controller;
};

// The presets tab's table: one row per preset of the store, in its order. Main thread only.
class PresetsTableViewController : public QObject {
    Q_OBJECT
public:
    explicit PresetsTableViewController(PresetsManager& store, QObject* parent = nullptr);
    ~PresetsTableViewController() override;

    // The instance over the shared store; null while there is none.
    [[nodiscard]] static PresetsTableViewController* sharedInstance();

    [[nodiscard]] QWidget* mainWall() const { return m_mainWall; }
    [[nodiscard]] PresetsTableView* tableView() const { return m_tableView; }
    [[nodiscard]] PresetsManager& presetManager() const { return m_store; }
    [[nodiscard]] static QString presetPasteboardType() { return QStringLiteral("application/x-cvts-preset"); }

    // The selected rows that exist in the list now, ascending: a reload never leaves rows past the end.
    [[nodiscard]] QList<int> selectionIndexes() const;
    void setSelectionIndexes(const QList<int>& rows);

    void applyCurrentPreset();
    void deleteSelectedPresets();
    void confirmAndDeletePreset(const QString& path);
    // Keeps the view below the top, left and right of `container`, 23 points above its bottom.
    void installIn(QWidget* container);
    void reload();

    // Renames the preset of `row` from what the user typed; false when nothing was moved.
    bool renamePreset(int row, const QString& typed);
    // Starts editing the name of `row`.
    void editName(int row);
    // The row's menu: load, save into, edit name, delete.
    [[nodiscard]] QMenu* makeRowMenu(int row, QWidget* parent);
    // The cell view of `row`, while the row is in sight.
    [[nodiscard]] PresetTableCellView* cellView(int row) const;

    // The rows of the drag now running from this table; empty outside one.
    [[nodiscard]] const QSet<qsizetype>& draggedIndices() const { return m_draggedIndices; }
    void setDraggedIndices(const QSet<qsizetype>& rows) { m_draggedIndices = rows; }
    // The token that marks drags of this table, so that drops from elsewhere are refused.
    [[nodiscard]] QByteArray dragToken() const { return m_dragToken; }
    bool acceptDrop(int row);

Q_SIGNALS:
    void selectionIndexesChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] bool confirmDelete() const;
    void addRowMenuItems(QMenu* menu, const std::shared_ptr<Preset>& preset);
    void makeVisibleCellViews();
    void updateCellSelection();
    void rememberSelectedPaths();

    PresetsManager& m_store;
    QPointer<QWidget> m_mainWall;
    PresetsTableView* m_tableView = nullptr;
    PresetsTableModel* m_model = nullptr;
    QSet<qsizetype> m_draggedIndices;
    QByteArray m_dragToken;
    // The paths of the selected presets, so that the selection follows them across reloads.
    QSet<QString> m_selectedPaths;
};

// The strip of the presets tab under the table: new, delete, import and export.
class PresetsSideBarViewController : public QObject {
    Q_OBJECT
public:
    PresetsSideBarViewController(PresetsTableViewController& table, QObject* parent = nullptr);
    ~PresetsSideBarViewController() override;

    [[nodiscard]] static PresetsSideBarViewController* sharedInstance();

    [[nodiscard]] QWidget* mainWall() const { return m_mainWall; }
    [[nodiscard]] PushButtonBrick* newButton() const { return m_newButton; }
    [[nodiscard]] PushButtonBrick* deleteButton() const { return m_deleteButton; }
    [[nodiscard]] PushButtonBrick* importButton() const { return m_importButton; }
    [[nodiscard]] PushButtonBrick* exportButton() const { return m_exportButton; }
    [[nodiscard]] QWidget* controlWall() const { return m_controlWall; }

    // Fills `container` with the strip's view.
    void installIn(QWidget* container);
    // A preset "Untitled" (made unique) from the current actions, first in the list and in editing.
    void newPreset();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateButtons();
    // The symbols in the text colour of the moment.
    void drawSymbols();

    PresetsTableViewController& m_table;
    QPointer<QWidget> m_mainWall;
    PushButtonBrick* m_newButton = nullptr;
    PushButtonBrick* m_deleteButton = nullptr;
    PushButtonBrick* m_importButton = nullptr;
    PushButtonBrick* m_exportButton = nullptr;
    QWidget* m_controlWall = nullptr;
};

// The line the main window draws through its side bar's tabs.
class LineThroughTabsView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace corvantis
