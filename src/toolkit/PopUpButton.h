#pragma once

#include "toolkit/BuildDirectives.h"
#include "toolkit/Buttons.h"
#include "toolkit/CommonUIElements.h"
#include "toolkit/commons/AnyVariable.h"
#include "toolkit/commons/RawRepresentable.h"

#include "platform/Log.h"
#include "toolkit/BuildTrace.h"

#include <QAbstractButton>
#include <QMenu>

#include <optional>

namespace corvantis {

// A button drawn in the combo-box style that opens a menu of actions. A pop-up shows its selected item
// and the menu selects; a pull-down shows its first item as its face and lists the others.
class MenuButton : public QAbstractButton {
    Q_OBJECT
public:
    MenuButton(bool pullsDown, QWidget* parent);

    [[nodiscard]] QMenu* menu() const { return m_menu; }
    [[nodiscard]] bool pullsDown() const { return m_pullsDown; }
    // Without a border the button shows only its face image, centred.
    [[nodiscard]] bool isBordered() const { return m_bordered; }
    void setBordered(bool bordered);

    // Actions carry their tag in their data.
    static void setTag(QAction* item, qint64 tag);
    [[nodiscard]] static qint64 tag(const QAction* item);
    [[nodiscard]] QAction* itemWithTag(qint64 tag) const;
    // Selects the item with the tag; with none, the selection stays.
    void selectItemWithTag(qint64 tag);
    void selectItem(QAction* item);
    [[nodiscard]] QAction* selectedItem() const { return m_selected; }
    [[nodiscard]] QString titleOfSelectedItem() const;
    // The face's title as drawn in the current width: cut short with an ellipsis when it does not fit.
    [[nodiscard]] QString shownTitle() const;

    // Runs before the menu shows (update-before-display of the items).
    virtual void menuWillOpen() {}
    // Opens the menu under the button and waits for the choice.
    void showMenu();

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Up and Down on a focused pop-up choose the previous or next item, as in a combo box.
    void keyPressEvent(QKeyEvent* event) override;
    // An opened pop-up menu starts on the chosen item.
    bool eventFilter(QObject* watched, QEvent* event) override;
    [[nodiscard]] virtual QString faceTitle() const;
    [[nodiscard]] virtual QIcon faceIcon() const;

private:
    // Chooses the nearest item in the direction that the user could choose in the menu.
    void stepChoice(int direction);

    QMenu* m_menu;
    bool m_pullsDown;
    bool m_bordered = true;
    QPointer<QAction> m_selected;
};

class PopUpButtonBrick : public MenuButton, public BrickType {
    Q_OBJECT
public:
    explicit PopUpButtonBrick(QWidget* parent = nullptr);

    std::function<void()> buttonPressFunction;
    PopUpButtonBrick& small() override;
    PopUpButtonBrick& mini() override;
    void updateMenuBeforeDisplay(QMenu* menu);
    void menuWillOpen() override { updateMenuBeforeDisplay(menu()); }
};

class PullDownButtonBrick : public MenuButton, public BrickType {
    Q_OBJECT
public:
    explicit PullDownButtonBrick(const QString& title, QWidget* parent = nullptr);
    explicit PullDownButtonBrick(const QIcon& image, QWidget* parent = nullptr);

    std::function<void()> buttonPressFunction;
    // Calls the press function for the menu and for every submenu, before its items update.
    void updateMenuBeforeDisplay(QMenu* menu);
    PullDownButtonBrick& small() override;
    PullDownButtonBrick& mini() override;
    PullDownButtonBrick& regular();
    void menuWillOpen() override { updateMenuBeforeDisplay(menu()); }
};

// A push button that pops up its own menu at the button and reports the chosen item's title.
class FakeComboBoxButtonBrick : public PushButtonBrick {
    Q_OBJECT
public:
    explicit FakeComboBoxButtonBrick(QWidget* parent = nullptr);

    std::function<void(const QString& title, QAction* item)> menuItemFunc;
    [[nodiscard]] QMenu* itemMenu() const { return m_menu; }

    void showMenu();
    void resetMenu();
    SmartMenuItem* addMenuItem(const QString& title, std::function<void()> action = {});
    void addSectionHeader(const QString& title);
    void menuItemChosen(const QString& title, QAction* item);

private:
    QPointer<QMenu> m_menu;
};

template <RawRepresentableEnum E> class PopUpButtonBrickBinding;

template <RawRepresentableEnum E> class EnumPopupButtonConfigurator {
public:
    virtual ~EnumPopupButtonConfigurator() = default;
    virtual void addItems(PopUpButtonBrickBinding<E>&) {}
};

// Ties a pop-up to an enumeration variable; everything it installs reaches brick and variable through
// the binding at the time of the call, so unbind stops both directions.
template <RawRepresentableEnum E>
class PopUpButtonBrickBinding : public Binding,
                                public Unbindable,
                                public std::enable_shared_from_this<PopUpButtonBrickBinding<E>> {
public:
    PopUpButtonBrickBinding(PopUpButtonBrick* b, AnyReadWriteVariable<E> v)
        : brick(b)
        , variable(std::move(v))
    {
    }
    QPointer<PopUpButtonBrick> brick;
    std::optional<AnyReadWriteVariable<E>> variable;

    PopUpButtonBrickBinding& activate() override
    {
        if (variable) {
            const std::weak_ptr<PopUpButtonBrickBinding> self = this->weak_from_this();
            variable->addHotListener(
                [self](const E& value) {
                    if (const auto binding = self.lock(); binding && binding->brick)
                        binding->brick->selectItemWithTag(rawValue(value));
                },
                brick);
        }
        return *this;
    }

    void unbind() override
    {
        brick = nullptr;
        variable.reset();
    }

    void configure(EnumPopupButtonConfigurator<E>& configurator) { configurator.addItems(*this); }

    SmartMenuItem* addItem(const QString& title, E value)
    {
        if (!brick || !brick->menu())
            return nullptr;
        const std::weak_ptr<PopUpButtonBrickBinding> self = this->weak_from_this();
        auto* item = new SmartMenuItem(title, [self, value] {
            if (const auto binding = self.lock(); binding && binding->variable)
                binding->variable->setValue(value);
        }, {}, brick->menu());
        MenuButton::setTag(item, rawValue(value));
        brick->menu()->addAction(item);
        return item;
    }

    QAction* addSeparator()
    {
        if (!brick || !brick->menu())
            return nullptr;
        QAction* separator = brick->menu()->addSeparator();
        MenuButton::setTag(separator, -1);
        return separator;
    }
};

class PopUpButtonBrickSimpleIntBinding : public Binding,
                                         public Unbindable,
                                         public std::enable_shared_from_this<PopUpButtonBrickSimpleIntBinding> {
public:
    PopUpButtonBrickSimpleIntBinding(PopUpButtonBrick* brick, AnyReadWriteVariable<qint64> variable);
    QPointer<PopUpButtonBrick> brick;
    std::optional<AnyReadWriteVariable<qint64>> variable;
    PopUpButtonBrickSimpleIntBinding& activate() override;
    void unbind() override;
    SmartMenuItem* addItem(const QString& title, qint64 tag);
};

class FakeComboBoxButtonBrickStringBinding : public Binding, public Unbindable {
public:
    FakeComboBoxButtonBrickStringBinding(FakeComboBoxButtonBrick* brick, AnyReadWriteVariable<QString> variable);
    QPointer<FakeComboBoxButtonBrick> brick;
    std::optional<AnyReadWriteVariable<QString>> variable;
    FakeComboBoxButtonBrickStringBinding& activate() override;
    void unbind() override;
};

namespace BuildDirectivesNamespace {

template <RawRepresentableEnum E>
class PopupButtonWithEnum : public TypedDirective<PopUpButtonBrick, PopUpButtonBrickBinding<E>> {
public:
    PopupButtonWithEnum(AnyReadWriteVariable<E> variable,
                        std::shared_ptr<EnumPopupButtonConfigurator<E>> configurator = nullptr)
        : TypedDirective<PopUpButtonBrick, PopUpButtonBrickBinding<E>>(makeNode(
              "PopupButtonWithEnum", false,
              [variable, configurator] {
                  traceLine(lcToolkitBuild(), "PopupButtonWithEnum buildLeaf %@", QStringLiteral("PopupButtonWithEnum"));
                  auto* brick = new PopUpButtonBrick();
                  auto binding = std::make_shared<PopUpButtonBrickBinding<E>>(brick, variable);
                  if (configurator)
                      binding->configure(*configurator);
                  return std::pair<QWidget*, std::shared_ptr<Binding>>(brick, binding);
              },
              {}))
    {
        traceLine(lcToolkitBuild(), "PopupButtonWithEnum init [start] %@ %@", QStringLiteral("AnyReadWriteVariable"),
                configurator ? QStringLiteral("EnumPopupButtonConfigurator") : QStringLiteral("nil"));
        traceLine(lcToolkitBuild(), "PopupButtonWithEnum init [end]");
    }
};

class PopupButton : public TypedDirective<PopUpButtonBrick, PopUpButtonBrickSimpleIntBinding> {
public:
    explicit PopupButton(AnyReadWriteVariable<qint64> variable);
};

class PullDownButton : public TypedDirective<PullDownButtonBrick, NullBinding> {
public:
    PullDownButton();
};

class FakeComboBoxButton : public TypedDirective<FakeComboBoxButtonBrick, FakeComboBoxButtonBrickStringBinding> {
public:
    explicit FakeComboBoxButton(AnyReadWriteVariable<QString> variable);
};

} // namespace BuildDirectivesNamespace

} // namespace corvantis
