#pragma once

#include <QDialog>

class QTableWidget;

namespace corvantis {

class StoreContext;

// Lists the problems the last run recorded (title, message, path), as they were when it opened.
class ProcessingErrorDialog : public QDialog {
    Q_OBJECT

public:
    explicit ProcessingErrorDialog(StoreContext& context, QWidget* parent = nullptr);

    // Shows the window modally, centred on its parent; returns when it closes.
    void run();
    void ok();
    // 1 once OK was pressed, 0 when the window was closed otherwise.
    [[nodiscard]] int choice() const { return m_choice; }
    [[nodiscard]] QTableWidget* table() const { return m_table; }

private:
    QTableWidget* m_table;
    int m_choice = 0;
};

} // namespace corvantis
