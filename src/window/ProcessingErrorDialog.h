#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QTableWidget;

namespace corvantis {

class StoreContext;

// Lists the problems of the last run (title, message, path), as they were when it opened: those it
// showed one by one while it ran, then those it recorded; above them, how many names it changed.
class ProcessingErrorDialog : public QDialog {
    Q_OBJECT

public:
    struct Problem {
        QString title;
        QString message;
        QString path;
    };

    explicit ProcessingErrorDialog(StoreContext& context, QWidget* parent = nullptr,
                                   QList<Problem> shown = {});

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
