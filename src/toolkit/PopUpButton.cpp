/*
 * Implements buttons backed by a menu. MenuButton owns a QMenu and either keeps a selected action
 * (pop-up) or shows the menu's first action as its face (pull-down). FakeComboBoxButtonBrick is a
 * push button with its own menu. A selection is marked by making the chosen action checkable and
 * checked, and tags stored in each action's data let bindings find an item by value. Bindings link
 * the two sides: an item's function writes its tag or title to the variable, and a hot listener on
 * the variable selects the item with the matching tag.
 */
#include "toolkit/PopUpButton.h"
#include "platform/Log.h"
#include "toolkit/BuildTrace.h"

#include "toolkit/ConstraintLayout.h"
#include "toolkit/ProgramStyle.h"

#include <QKeyEvent>
#include <QStyleOptionComboBox>
#include <QPainter>
#include <QStylePainter>

namespace corvantis {

MenuButton::MenuButton(bool pullsDown, QWidget* parent)
    : QAbstractButton(parent)
    , m_menu(new QMenu(this))
    , m_pullsDown(pullsDown)
{
    setTranslatesAutoresizingMaskIntoConstraints(this, false);
    setFocusPolicy(Qt::StrongFocus);
    // A pop-up's items are its choices; a pull-down's are commands.
    m_menu->setProperty(kPlainMenuTitlesProperty, !pullsDown);
    // The menu opens on press, not on release, and showMenu blocks until the menu closes.
    connect(this, &QAbstractButton::pressed, this, [this] { showMenu(); });
    connect(m_menu, &QMenu::triggered, this, [this](QAction* action) {
        // Only a pop-up changes its selection when an item is triggered. A pull-down's items are
        // commands and leave its face alone.
        if (!m_pullsDown && !action->isSeparator())
            selectItem(action);
    });
    connect(m_menu, &QMenu::aboutToShow, this, [this] { menuWillOpen(); });
    m_menu->installEventFilter(this);
}

void MenuButton::setTag(QAction* item, qint64 tag)
{
    item->setData(QVariant::fromValue(tag));
}

qint64 MenuButton::tag(const QAction* item)
{
    // An action without data counts as tag 0, so itemWithTag(0) can match an untagged item.
    return item->data().isValid() ? item->data().toLongLong() : 0;
}

QAction* MenuButton::itemWithTag(qint64 tag) const
{
    // The first match wins when tags repeat. Separators are skipped, so the -1 tag that
    // PopUpButtonBrickBinding gives separators never matches.
    for (QAction* action : m_menu->actions())
        if (!action->isSeparator() && MenuButton::tag(action) == tag)
            return action;
    return nullptr;
}

void MenuButton::selectItemWithTag(qint64 tag)
{
    if (QAction* item = itemWithTag(tag))
        selectItem(item);
}

void MenuButton::selectItem(QAction* item)
{
    // Only the current selection stays checkable, so at most one item shows a check. Passing
    // nullptr clears the selection.
    if (m_selected)
        m_selected->setCheckable(false);
    m_selected = item;
    if (item) {
        item->setCheckable(true);
        item->setChecked(true);
    }
    // The face icon may change with the selection, and sizeHint adds room for an icon.
    updateGeometry();
    update();
}

QString MenuButton::titleOfSelectedItem() const
{
    return m_selected ? m_selected->text() : QString();
}

QString MenuButton::faceTitle() const
{
    if (m_pullsDown) {
        const QList<QAction*> actions = m_menu->actions();
        // The face item stays first even while it is hidden in the open menu.
        return actions.isEmpty() ? QString() : actions.first()->text();
    }
    return titleOfSelectedItem();
}

QIcon MenuButton::faceIcon() const
{
    if (m_pullsDown) {
        const QList<QAction*> actions = m_menu->actions();
        return actions.isEmpty() ? QIcon() : actions.first()->icon();
    }
    return m_selected ? m_selected->icon() : QIcon();
}

void MenuButton::showMenu()
{
    const QList<QAction*> actions = m_menu->actions();
    // The face item of a pull-down is not one of its commands.
    if (m_pullsDown && !actions.isEmpty())
        actions.first()->setVisible(false);
    // The menu is never narrower than its button.
    m_menu->setMinimumWidth(width());
    const QPoint at = mapToGlobal(QPoint(0, height()));
    if (!m_pullsDown && m_selected && isVisible())
        m_menu->exec(mapToGlobal(QPoint(0, 0)), m_selected);
    else
        m_menu->exec(at);
    // Releases the button once the menu has closed, so it is not drawn pressed afterwards.
    setDown(false);
}

void MenuButton::keyPressEvent(QKeyEvent* event)
{
    const bool step = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    // Only a bare Up or Down on a pop-up steps the choice; Shift+Down, for example, goes to the
    // base class.
    if (m_pullsDown || !step || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QAbstractButton::keyPressEvent(event);
        return;
    }
    stepChoice(event->key() == Qt::Key_Down ? 1 : -1);
    event->accept();
}

bool MenuButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_menu && event->type() == QEvent::Show && !m_pullsDown && m_selected)
        m_menu->setActiveAction(m_selected);
    // The filter only marks the active item and never consumes the menu's events.
    return QAbstractButton::eventFilter(watched, event);
}

void MenuButton::stepChoice(int direction)
{
    const QList<QAction*> actions = m_menu->actions();
    const auto choosable = [](const QAction* item) {
        return !item->isSeparator() && item->isVisible() && item->isEnabled() && !item->menu() &&
               !qobject_cast<const SectionHeaderMenuItem*>(item);
    };
    // For actions [A, separator, B] with A selected and direction 1, the index goes 0 → 1
    // (skipped) → 2 and triggers B. With no selection, Down starts at index 0 and Up starts at the
    // last index. At either end nothing happens; the choice does not wrap.
    qsizetype at = m_selected ? actions.indexOf(m_selected.data()) : -1;
    if (at < 0 && direction < 0)
        at = actions.size();
    for (at += direction; at >= 0 && at < actions.size(); at += direction) {
        if (choosable(actions[at])) {
            // Triggered as a choice in the menu would be: the item's function and the selection follow.
            actions[at]->trigger();
            return;
        }
    }
}

QSize MenuButton::sizeHint() const
{
    QStyleOptionComboBox option;
    option.initFrom(this);
    int width = 0;
    // Every action's text counts, including the hidden face item and separators, so the width does
    // not change with the selection.
    for (QAction* action : m_menu->actions())
        width = std::max(width, fontMetrics().horizontalAdvance(action->text()));
    QSize content(width, fontMetrics().height());
    if (!faceIcon().isNull())
        content.rwidth() += 20;
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, content, this);
}

QSize MenuButton::minimumSizeHint() const
{
    // The button never shrinks below the width its widest item needs.
    return sizeHint();
}

void MenuButton::setBordered(bool bordered)
{
    m_bordered = bordered;
    update();
}

QString MenuButton::shownTitle() const
{
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = false;
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The label leaves a point on each side, and the image's width and a gap before the text.
    const int room = field.width() - 2 - (faceIcon().isNull() ? 0 : 16 + 4);
    return fontMetrics().elidedText(faceTitle(), Qt::ElideRight, std::max(room, 0));
}

void MenuButton::paintEvent(QPaintEvent*)
{
    if (!m_bordered) {
        QPainter painter(this);
        const QIcon face = faceIcon();
        if (face.isNull()) {
            // Without an image of its own the face shows the menu's arrow, so it never looks empty.
            QStyleOption arrow;
            arrow.initFrom(this);
            // For a 30 × 20 button the arrow's side is min(30, 20, 12) = 12, placed at (9, 4).
            const int side = std::min({width(), height(), 12});
            arrow.rect = QRect((width() - side) / 2, (height() - side) / 2, side, side);
            style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);
            return;
        }
        const QSize size = iconSize();
        const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        face.paint(&painter, target, Qt::AlignCenter, isDown() ? QIcon::Active : QIcon::Normal);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = false;
    option.currentText = shownTitle();
    option.currentIcon = faceIcon();
    option.iconSize = QSize(16, 16);
    if (isDown())
        option.state |= QStyle::State_Sunken;
    // The frame and arrow are drawn first, then the elided title and icon over them.
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

PopUpButtonBrick::PopUpButtonBrick(QWidget* parent)
    : MenuButton(false, parent)
{
}

PopUpButtonBrick& PopUpButtonBrick::small()
{
    setControlSize(this, ControlSize::small);
    // The menu takes the button's font after the size change, so its items match the button.
    menu()->setFont(font());
    return *this;
}

PopUpButtonBrick& PopUpButtonBrick::mini()
{
    setControlSize(this, ControlSize::mini);
    menu()->setFont(font());
    return *this;
}

void PopUpButtonBrick::updateMenuBeforeDisplay(QMenu* target)
{
    updateSmartItemsBeforeDisplay(target, false, buttonPressFunction);
}

PullDownButtonBrick::PullDownButtonBrick(const QString& title, QWidget* parent)
    : MenuButton(true, parent)
{
    // The title becomes the first action, which serves as the face and is hidden when the menu
    // opens.
    menu()->addAction(title);
}

PullDownButtonBrick::PullDownButtonBrick(const QIcon& image, QWidget* parent)
    : MenuButton(true, parent)
{
    // An untitled first action carries the face image, which paintEvent draws centred when the
    // button has no border.
    QAction* face = menu()->addAction(QString());
    face->setIcon(image);
}

void PullDownButtonBrick::updateMenuBeforeDisplay(QMenu* target)
{
    updateSmartItemsBeforeDisplay(target, true, buttonPressFunction);
}

PullDownButtonBrick& PullDownButtonBrick::small()
{
    setControlSize(this, ControlSize::small);
    return *this;
}

PullDownButtonBrick& PullDownButtonBrick::mini()
{
    setControlSize(this, ControlSize::mini);
    return *this;
}

PullDownButtonBrick& PullDownButtonBrick::regular()
{
    setControlSize(this, ControlSize::regular);
    return *this;
}

FakeComboBoxButtonBrick::FakeComboBoxButtonBrick(QWidget* parent)
    : PushButtonBrick(parent)
    , m_menu(new QMenu(this))
{
    m_menu->setProperty(kPlainMenuTitlesProperty, true);
    // A click opens the menu instead of calling the press function.
    buttonPressFunction = [this] { showMenu(); };
    setText(QString());
    setBezelStyle(BezelStyle::pushDisclosure);
}

void FakeComboBoxButtonBrick::showMenu()
{
    if (!m_menu || !isVisible())
        return;
    // popup does not block, unlike MenuButton::showMenu. The menu opens at the button's top-left
    // corner.
    m_menu->popup(mapToGlobal(QPoint(0, 0)));
}

void FakeComboBoxButtonBrick::resetMenu()
{
    // The old menu is deleted only when control returns to the event loop. Items added to it go
    // with it, and later items go into the new menu.
    if (m_menu)
        m_menu->deleteLater();
    m_menu = new QMenu(this);
    m_menu->setProperty(kPlainMenuTitlesProperty, true);
}

SmartMenuItem* FakeComboBoxButtonBrick::addMenuItem(const QString& title, std::function<void()> action)
{
    // The item starts with an empty function, which is replaced below once the choice of function
    // is known.
    auto* item = new SmartMenuItem(title, [] {}, {}, m_menu);
    const ControlSize size = controlSize(this);
    if (size != ControlSize::regular) {
        QFont f = item->font();
        f.setPixelSize(systemFontPixelSize(size));
        item->setFont(f);
    }
    if (action) {
        item->actionFunc = std::move(action);
    } else {
        // If the item is deleted, the QPointer turns null and menuItemChosen receives nullptr for
        // it.
        QPointer<SmartMenuItem> chosen = item;
        item->actionFunc = [this, title, chosen] { menuItemChosen(title, chosen); };
    }
    if (m_menu)
        m_menu->addAction(item);
    return item;
}

void FakeComboBoxButtonBrick::addSectionHeader(const QString& title)
{
    if (m_menu)
        m_menu->addAction(new SectionHeaderMenuItem(title, ControlSize::small, m_menu));
}

void FakeComboBoxButtonBrick::menuItemChosen(const QString& title, QAction* item)
{
    if (menuItemFunc)
        menuItemFunc(title, item);
}

PopUpButtonBrickSimpleIntBinding::PopUpButtonBrickSimpleIntBinding(PopUpButtonBrick* b, AnyReadWriteVariable<qint64> v)
    : brick(b)
    , variable(std::move(v))
{
}

PopUpButtonBrickSimpleIntBinding& PopUpButtonBrickSimpleIntBinding::activate()
{
    if (variable) {
        // The listener holds only a weak reference, so it does not keep the binding alive. After
        // unbind, the null brick makes it do nothing. The binding must already be owned by a
        // shared_ptr, as the directive makes it, or weak_from_this is empty and self never locks.
        const std::weak_ptr<PopUpButtonBrickSimpleIntBinding> self = weak_from_this();
        variable->addHotListener(
            [self](const qint64& value) {
                if (const auto binding = self.lock(); binding && binding->brick)
                    binding->brick->selectItemWithTag(value);
            },
            brick);
    }
    return *this;
}

void PopUpButtonBrickSimpleIntBinding::unbind()
{
    brick = nullptr;
    variable.reset();
}

SmartMenuItem* PopUpButtonBrickSimpleIntBinding::addItem(const QString& title, qint64 tag)
{
    if (!brick || !brick->menu())
        return nullptr;
    const std::weak_ptr<PopUpButtonBrickSimpleIntBinding> self = weak_from_this();
    // Choosing the item writes its tag to the variable, whose listener then selects the item by
    // that same tag.
    auto* item = new SmartMenuItem(title, [self, tag] {
        if (const auto binding = self.lock(); binding && binding->variable)
            binding->variable->setValue(tag);
    }, {}, brick->menu());
    MenuButton::setTag(item, tag);
    brick->menu()->addAction(item);
    return item;
}

FakeComboBoxButtonBrickStringBinding::FakeComboBoxButtonBrickStringBinding(FakeComboBoxButtonBrick* b,
                                                                           AnyReadWriteVariable<QString> v)
    : brick(b)
    , variable(std::move(v))
{
}

FakeComboBoxButtonBrickStringBinding& FakeComboBoxButtonBrickStringBinding::activate()
{
    if (brick && variable) {
        AnyReadWriteVariable<QString> var = *variable;
        // The function holds its own copy of the variable and writes the chosen item's title.
        brick->menuItemFunc = [var](const QString& title, QAction*) mutable { var.setValue(title); };
    }
    return *this;
}

void FakeComboBoxButtonBrickStringBinding::unbind()
{
    brick = nullptr;
    variable.reset();
}

namespace BuildDirectivesNamespace {

using Made = std::pair<QWidget*, std::shared_ptr<Binding>>;

PopupButton::PopupButton(AnyReadWriteVariable<qint64> variable)
    : TypedDirective(makeNode("PopupButton", false,
                              [variable] {
                                  traceLine(lcToolkitBuild(), "PopupButton buildLeaf");
                                  auto* brick = new PopUpButtonBrick();
                                  // The brick starts without items; they are added through the
                                  // binding's addItem.
                                  return Made(brick, std::make_shared<PopUpButtonBrickSimpleIntBinding>(brick, variable));
                              },
                              {}))
{
}

PullDownButton::PullDownButton()
    : TypedDirective(makeNode("PullDownButton", false,
                              [] { return Made(new PullDownButtonBrick(QString()), nullptr); }, {}))
{
}

FakeComboBoxButton::FakeComboBoxButton(AnyReadWriteVariable<QString> variable)
    : TypedDirective(makeNode("FakeComboBoxButton", false,
                              [variable] {
                                  auto* brick = new FakeComboBoxButtonBrick();
                                  return Made(brick,
                                              std::make_shared<FakeComboBoxButtonBrickStringBinding>(brick, variable));
                              },
                              {}))
{
}

} // namespace BuildDirectivesNamespace

} // namespace corvantis
