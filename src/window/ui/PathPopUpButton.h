#pragma once

#include <QString>
#include <QStringList>
#include <QToolButton>

namespace corvantis {

// A file's path as a pop-up: the button names the file, its menu lists the file and every folder above
// it up to the root; choosing one asks for that item to be revealed. Without a path it is disabled.
class PathPopUpButton : public QToolButton {
    Q_OBJECT

public:
    explicit PathPopUpButton(QWidget* parent = nullptr);

    void setPath(const QString& path);
    [[nodiscard]] const QString& path() const { return m_path; }

    // The item's own path first, then each folder that holds it, ending with the root.
    [[nodiscard]] static QStringList componentPaths(const QString& path);

Q_SIGNALS:
    void revealRequested(const QString& componentPath);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showName();

    QString m_path;
    QString m_name;
};

} // namespace corvantis
