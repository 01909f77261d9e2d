#pragma once

#include <QDialog>

class QCheckBox;
class QTabWidget;

namespace corvantis {

// The small window that asks how a file list is to be written: one tab per format, and whether only
// the files whose name changes go in. Closing it any other way than by its buttons counts as Cancel.
class SaveListWindowController : public QDialog {
    Q_OBJECT

public:
    enum Choice { None = 0, Save = 1, Cancel = 2, Help = 3 };
    // The formats, in the order of the tabs.
    enum Format { CurrentAndNewNameFormat = 0, NewNameFormat = 1, PathAndNewNameFormat = 2 };

    explicit SaveListWindowController(QWidget* parent = nullptr);

    // Runs the window modally; the button that ended it.
    int run();
    [[nodiscard]] int getFormatChoice() const;
    [[nodiscard]] int shouldIncludeOnlyAffectedFiles() const;
    [[nodiscard]] int choice() const { return m_choice; }

    [[nodiscard]] QTabWidget* tab() const { return m_tab; }
    [[nodiscard]] QCheckBox* checkbox() const { return m_checkbox; }

    void save();
    void cancel();
    void help();
    // Escape and the window's close button.
    void reject() override;

private:
    void finishWith(int choice);

    QTabWidget* m_tab;
    QCheckBox* m_checkbox;
    int m_choice = None;
};

} // namespace corvantis
