#include "presets/ui/PresetsPopUpMenu.h"

#include "platform/UserDefaults.h"
#include "presets/Preset.h"
#include "presets/PresetsManager.h"
#include "toolkit/BricksFactory.h"
#include "toolkit/Buttons.h"
#include "toolkit/PopUpButton.h"
#include "toolkit/stylekit/Appearance.h"
#include "toolkit/stylekit/CVTSVersion10StyleKit.h"
#include "toolkit/commons/StringHelpers.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace corvantis {

namespace {

const QString kConfirmationKey = QStringLiteral("shouldShowConfirmationDialogForPresetsMode");

// The list of rows in the place of the wall's stack: it asks for the rows' whole size, or, on a
// screen too short for them, for the height it is given and room for its scroll bar.
class PresetRowsScroller : public QScrollArea, public IntrinsicSizeProvider {
public:
    PresetRowsScroller()
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(true);
        // The rows answer the mouse only; the keyboard goes from the scope to "Continue".
        setFocusPolicy(Qt::NoFocus);
    }

    void setHeightLimit(std::optional<int> limit)
    {
        m_heightLimit = limit;
        setVerticalScrollBarPolicy(limit ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        updateGeometry();
    }

    [[nodiscard]] QSizeF intrinsicContentSize() const override
    {
        const QSize rows = widget() != nullptr ? widget()->sizeHint() : QSize(0, 0);
        if (!m_heightLimit) {
            return rows;
        }
        return {double(rows.width() + verticalScrollBar()->sizeHint().width()),
                double(std::min(*m_heightLimit, rows.height()))};
    }

private:
    std::optional<int> m_heightLimit;
};

} // namespace

PresetsPopUpMenuModalWindowWithFrameUpdateBlocking::PresetsPopUpMenuModalWindowWithFrameUpdateBlocking(
    QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
}

void PresetsPopUpMenuModalWindowWithFrameUpdateBlocking::reject()
{
    if (cancelOperationBlock) {
        cancelOperationBlock();
    } else {
        QDialog::reject();
    }
}

// A hairline round the borderless window, so that it stands apart from windows of the same colour.
void PresetsPopUpMenuModalWindowWithFrameUpdateBlocking::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Movable by its background, as the window has no title bar.
void PresetsPopUpMenuModalWindowWithFrameUpdateBlocking::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QDialog::mousePressEvent(event);
}

void PresetsPopUpMenuModalWindowWithFrameUpdateBlocking::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton) != 0) {
        move(event->globalPosition().toPoint() - m_dragOffset);
    }
    QDialog::mouseMoveEvent(event);
}

PresetsMenuItemWall::PresetsMenuItemWall(PresetsPopUpMenuController& controller,
                                         std::shared_ptr<Preset> preset, QWidget* parent)
    : Wall(parent)
    , m_controller(controller)
    , m_preset(std::move(preset))
{
    using A = LayoutAttribute;
    addLayoutConstraints(this, [](LayoutConstraintMaker& m) { m.widthAtLeast(220).heightEqual(24); });
    // The stack of rows gives a row its width; its height is its own.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The name is read again at each drawing, so that a renamed preset shows its new name.
    backgroundDrawingFunc = [this](QPainter& painter, const QRectF& frame) {
        if (m_preset) {
            m_label->setText(displayedText(m_preset->name()));
        }
        if (m_mouseIsOver) {
            CVTSVersion10StyleKit::drawPresetMenuItemHighlightedWithFrame(painter, frame);
        } else if (isInDarkMode()) {
            CVTSVersion10StyleKit::drawPresetMenuItemDarkModeWithFrame(painter, frame);
        } else {
            CVTSVersion10StyleKit::drawPresetMenuItemWithFrame(painter, frame);
        }
    };
    m_label = factory()->label(m_preset ? displayedText(m_preset->name()) : QStringLiteral("Preset Menu Item"),
                               [](LayoutConstraintMaker& m) {
                                   m.superview().align(A::Left, A::Left, 28).align(A::Right, A::Right, -8);
                                   m.superview().align(A::Top, A::Top, 4);
                               });
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

void PresetsMenuItemWall::enterEvent(QEnterEvent* event)
{
    m_mouseIsOver = true;
    // The highlight is light blue in both appearances: the name is dark on it.
    QPalette dark;
    dark.setColor(QPalette::WindowText, CVTSVersion10StyleKit::actionTableTextMainColor());
    m_label->setPalette(dark);
    update();
    QWidget::enterEvent(event);
}

void PresetsMenuItemWall::leaveEvent(QEvent* event)
{
    m_mouseIsOver = false;
    m_label->setPalette(QPalette());
    update();
    QWidget::leaveEvent(event);
}

void PresetsMenuItemWall::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_preset && event->button() == Qt::LeftButton) {
        m_controller.presetWasChosen(m_preset->path());
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

PresetsPopUpMenuController::PresetsPopUpMenuController(PresetsManager& store, QObject* parent)
    : QObject(parent)
    , m_store(store)
{
    m_continueTimer = new QTimer(this);
    m_continueTimer->setInterval(1000);
    connect(m_continueTimer, &QTimer::timeout, this, &PresetsPopUpMenuController::countdownTick);
}

PresetsPopUpMenuController::~PresetsPopUpMenuController()
{
    delete m_window;
}

PresetsPopUpMenuController* PresetsPopUpMenuController::sharedInstance()
{
    static PresetsPopUpMenuController* instance = nullptr;
    if (instance == nullptr && PresetsManager::sharedInstance() != nullptr) {
        instance = new PresetsPopUpMenuController(*PresetsManager::sharedInstance(), qApp);
    }
    return instance;
}

QList<PresetsMenuItemWall*> PresetsPopUpMenuController::rows() const
{
    return m_mainWall ? m_mainWall->findChildren<PresetsMenuItemWall*>() : QList<PresetsMenuItemWall*>();
}

bool PresetsPopUpMenuController::isCountingDown() const
{
    return m_continueTimer->isActive();
}

void PresetsPopUpMenuController::build()
{
    using D = SmartLayoutDirectionsType;
    auto* wall = new Wall();
    wall->setObjectName(QStringLiteral("presetsPopUp"));
    m_mainWall = wall;
    BricksFactory& bricks = *wall->factory();

    QLabel* title = bricks.label(tr("Apply Preset:", "label"), [](LayoutConstraintMaker& m) {
        m.superview().smartAlign(D::top).smartAlign(D::centerX);
    });

    m_store.loadPresets();
    auto* stack = new QWidget();
    m_stackView = new QVBoxLayout(stack);
    m_stackView->setContentsMargins(0, 0, 0, 0);
    m_stackView->setSpacing(2);
    for (const auto& preset : m_store.presetArray()) {
        m_stackView->addWidget(new PresetsMenuItemWall(*this, preset, stack));
    }
    m_stackView->addStretch(1);
    auto* scroller = new PresetRowsScroller();
    scroller->setWidget(stack);
    m_rowsScroller = scroller;
    bricks.place(scroller, [title](LayoutConstraintMaker& m) {
        m.superview().smartAlign(D::left).smartAlign(D::right);
        m.relation(title).smartAlign(D::below);
    });
    // An empty list shows nothing between the title and the scope.
    scroller->setHidden(m_store.presetArray().empty());

    bricks.label(tr("Process:", "label"),
                 [](LayoutConstraintMaker& m) { m.superview().smartAlign(D::left); });
    m_scopePopup = bricks.popUpButton([scroller](LayoutConstraintMaker& m) {
        m.relation(scroller).smartAlign(D::below);
        m.previous().smartAlign(D::after).smartAlign(D::centerY);
    });
    m_scopePopup->setObjectName(QStringLiteral("scopePopup"));
    const QString items[] = {tr("Only files", "processing scope popup item"),
                             tr("Files and folders", "processing scope popup item"),
                             tr("Only folders", "processing scope popup item")};
    for (int index = 0; index < 3; ++index) {
        MenuButton::setTag(m_scopePopup->menu()->addAction(items[index]), index);
    }
    m_subfoldersCheckbox = bricks.checkBox(
        tr("Subfolders and their contents", "checkbox title"), [this](bool) { restartContinueCountdown(); },
        [](LayoutConstraintMaker& m) {
            m.previous().smartAlign(D::after).smartAlign(D::centerY);
            m.superview().smartAlign(D::right);
        });
    // A window wider than the scope row (a long preset name) widens the box, never the pop-up.
    setContentHuggingPriority(m_subfoldersCheckbox, Qt::Horizontal, LayoutPriority::defaultLow - 1);
    m_interactiveCheckbox = bricks.checkBox(
        tr("Show Confirmation Dialog", "checkbox title"),
        [this](bool on) { shouldShowConfirmationDialog = on; },
        [](LayoutConstraintMaker& m) {
            m.superview().smartAlign(D::centerX);
            m.previous().smartAlign(D::below);
        });
    m_continueButton = bricks.pushButton(
        tr("Continue", "button title"), [this] { continueAndClose(); },
        [](LayoutConstraintMaker& m) {
            m.previous().smartAlign(D::below);
            m.superview().smartAlign(D::left).smartAlign(D::right).smartAlign(D::bottom);
        });
    // Return and Enter both continue.
    m_continueButton->asDefaultButton();

    const Scope scope = readScope ? readScope() : Scope{};
    m_scopePopup->selectItemWithTag((scope.processFolders ? 1 : 0) - (scope.processFiles ? 1 : 0) + 1);
    m_subfoldersCheckbox->setChecked(scope.processSubfolders);
    m_interactiveCheckbox->setChecked(shouldShowConfirmationDialog);
    // Every choice, the one shown included, starts the countdown again.
    connect(m_scopePopup->menu(), &QMenu::triggered, this, [this] { restartContinueCountdown(); });
}

QPoint PresetsPopUpMenuController::placement(const QPoint& pointer, const QSize& size, const QRect& visible)
{
    // The top edge 48 points above the pointer, the left edge 22 points left of it.
    int x = pointer.x() - 22;
    int y = pointer.y() - 48;
    if (visible.isValid()) {
        x = std::max(x, visible.left());
        y = std::min(y, visible.bottom() + 1 - size.height());
        if (x + size.width() > visible.right() + 1) {
            x = visible.right() + 1 - size.width();
        }
        if (y < visible.top()) {
            y = visible.top();
        }
    }
    return {x, y};
}

void PresetsPopUpMenuController::prepareDisplay()
{
    // A choice belongs to one showing only: a later request must not rename without one.
    shouldContinueExecutingInPresetsMode = false;
    shouldShowConfirmationDialog = UserDefaults::standard().boolValue(kConfirmationKey, false);
    delete m_window;
    m_window = new PresetsPopUpMenuModalWindowWithFrameUpdateBlocking();
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->cancelOperationBlock = [this] { continueAndClose(); };
    build();
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_mainWall);

    const QPoint pointer = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(pointer);
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    const QRect visible = screen ? screen->availableGeometry() : QRect();
    fitRowsInto(visible);
    // Placed once per process, as the pop-up is; later showings keep the window manager's place.
    if (!m_wasAlreadyShownOnce) {
        m_window->move(placement(pointer, m_window->size(), visible));
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
        m_wasAlreadyShownOnce = true;
    }
    restartContinueCountdown();
    m_window->block = true;
}

void PresetsPopUpMenuController::fitRowsInto(const QRect& visible)
{
    auto* scroller = static_cast<PresetRowsScroller*>(m_rowsScroller);
    scroller->setHeightLimit(std::nullopt);
    // Not shown yet, the window's layout is not told of the wall's new size.
    m_mainWall->updateGeometry();
    m_window->layout()->invalidate();
    const int rows = scroller->widget()->sizeHint().height();
    const int excess = visible.isValid() ? m_window->sizeHint().height() - visible.height() : 0;
    if (excess > 0) {
        // A long list scrolls, so that Continue and the boxes below it stay on the screen.
        constexpr int kFewestRowsHeight = 3 * 26;
        scroller->setHeightLimit(std::max(kFewestRowsHeight, rows - excess));
        m_mainWall->updateGeometry();
        m_window->layout()->invalidate();
    }
    m_window->adjustSize();
}

void PresetsPopUpMenuController::display()
{
    prepareDisplay();
    m_window->exec();
}

void PresetsPopUpMenuController::restartContinueCountdown()
{
    m_continueTimer->stop();
    m_continueCountdownSeconds = kCountdownSeconds;
    if (m_continueButton != nullptr) {
        m_continueButton->setText(tr("Continue", "button title"));
    }
    m_continueTimer->start();
}

void PresetsPopUpMenuController::countdownTick()
{
    --m_continueCountdownSeconds;
    if (m_continueCountdownSeconds > 0) {
        m_continueButton->setText(tr("Continue (%1 seconds)", "count down to opening in interactive mode")
                                      .arg(m_continueCountdownSeconds));
        return;
    }
    m_continueTimer->stop();
    continueAndClose();
}

void PresetsPopUpMenuController::presetWasChosen(const QString& path)
{
    // The countdown must not close the pop-up under the alert of a preset that cannot be applied.
    m_continueTimer->stop();
    // Only a preset that was applied may rename without the main window; otherwise the batch would run
    // with whatever actions were there before. A refused one opens the window as Continue does.
    shouldContinueExecutingInPresetsMode = m_store.applyPresetAtPath(path);
    continueAndClose();
}

void PresetsPopUpMenuController::continueAndClose()
{
    m_continueTimer->stop();
    UserDefaults::standard().setObject(kConfirmationKey, shouldShowConfirmationDialog);
    if (m_scopePopup != nullptr && writeScope) {
        Scope scope = readScope ? readScope() : Scope{};
        const QAction* chosen = m_scopePopup->selectedItem();
        switch (chosen != nullptr ? MenuButton::tag(chosen) : -1) {
        case 0:
            scope.processFiles = true;
            scope.processFolders = false;
            break;
        case 1:
            scope.processFiles = true;
            scope.processFolders = true;
            break;
        case 2:
            scope.processFiles = false;
            scope.processFolders = true;
            break;
        default:
            break;
        }
        scope.processSubfolders = m_subfoldersCheckbox->isChecked();
        writeScope(scope);
    }
    if (m_window != nullptr) {
        m_window->block = false;
        m_window->done(QDialog::Accepted);
        m_window->hide();
    }
}

} // namespace corvantis
