/*
 * A tool button that names the file at a path and opens a menu of that path and each folder above
 * it, emitting revealRequested with the chosen entry. setPath rebuilds the menu, icon, tooltip and
 * enabled state. showName fits the name to the button's current width, and resizeEvent repeats
 * that fit whenever the size changes.
 */
#include "window/ui/PathPopUpButton.h"

#include "toolkit/commons/StringHelpers.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionToolButton>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

QString componentTitle(const QString& componentPath)
{
    // As the table shows the names: as the disk holds them.
    const QString name = QFileInfo(componentPath).fileName();
    // A path with no file-name part, such as the root "/", is shown whole.
    return displayedText(name.isEmpty() ? componentPath : name);
}

} // namespace

PathPopUpButton::PathPopUpButton(QWidget* parent)
    : QToolButton(parent)
{
    // A click opens the menu directly; the button has no action of its own.
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    // An ignored horizontal policy lets the layout give any width, and showName elides the name to
    // whatever width it gets.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setMenu(new QMenu(this));
    // The button stays disabled until setPath gives it a path.
    setEnabled(false);
}

QStringList PathPopUpButton::componentPaths(const QString& path)
{
    QStringList paths;
    if (path.isEmpty())
        return paths;
    // Relative paths are made absolute and "." or ".." removed first, so the walk ends at the
    // root. For example, "/a/b/c.txt" gives "/a/b/c.txt", "/a/b", "/a", "/".
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (!current.isEmpty()) {
        paths.append(current);
        // The root's parent is the root itself, so the loop needs this stop to end.
        if (current == u"/")
            break;
        current = QFileInfo(current).path();
    }
    return paths;
}

void PathPopUpButton::setPath(const QString& path)
{
    // An unchanged path keeps the existing menu and its connections.
    if (path == m_path)
        return;
    m_path = path;
    QMenu* components = menu();
    components->clear();
    const QStringList paths = componentPaths(path);
    const QFileIconProvider icons;
    for (const QString& component : paths) {
        // Names come from the disk: an "&" in one is shown, never taken for a mnemonic.
        QAction* item = components->addAction(icons.icon(QFileInfo(component)),
                                              menuTitleFromData(componentTitle(component)));
        connect(item, &QAction::triggered, this, [this, component] { Q_EMIT revealRequested(component); });
    }
    // The first component is the item itself.
    m_name = paths.isEmpty() ? QString() : componentTitle(paths.first());
    setIcon(paths.isEmpty() ? QIcon() : icons.icon(QFileInfo(paths.first())));
    setToolTip(plainToolTip(displayedText(path)));
    setEnabled(!paths.isEmpty());
    // Called last so the width computation sees the new icon.
    showName();
}

void PathPopUpButton::resizeEvent(QResizeEvent* event)
{
    QToolButton::resizeEvent(event);
    showName();
}

void PathPopUpButton::showName()
{
    // The name is shortened in its middle to the room the button leaves beside its icon and the arrow
    // drawn in its corner.
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The icon's width plus 4 points of spacing, or nothing without an icon.
    const int content = icon().isNull() ? 0 : iconSize().width() + 4;
    // chrome is the style's size around that content plus the menu arrow, so width() minus chrome
    // is the room for text. A negative room is clamped to 0, which gives an empty name.
    const int chrome =
        style()
            ->sizeFromContents(QStyle::CT_ToolButton, &option, QSize(content, iconSize().height()), this)
            .width() +
        style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this);
    // The elided name goes through the same mnemonic-safe conversion as the menu items.
    setText(
        menuTitleFromData(fontMetrics().elidedText(m_name, Qt::ElideMiddle, std::max(0, width() - chrome))));
}

} // namespace corvantis
