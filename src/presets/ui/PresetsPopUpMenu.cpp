#include "presets/ui/PresetsPopUpMenu.h"

#include "platform/UserDefaults.h"
#include "presets/Preset.h"
#include "presets/PresetsManager.h"
#include "toolkit/stylekit/Appearance.h"
#include "toolkit/stylekit/CVTSVersion10StyleKit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace corvantis {

namespace {
const QString kConfirmationKey = QStringLiteral("shouldShowConfirmationDialogForPresetsMode");
constexpr int kInset = 8;
} // namespace

PresetsPopUpMenuModalWindowWithFrameUpdateBlocking::PresetsPopUpMenuModalWindowWithFrameUpdateBlocking(QWidget* parent)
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

PresetsMenuItemWall::PresetsMenuItemWall(PresetsPopUpMenuController& controller, std::shared_ptr<Preset> preset,
                                         QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_preset(std::move(preset))
{
    setMinimumWidth(220);
    setFixedHeight(24);
    m_label = new QLabel(m_preset ? m_preset->name() : QStringLiteral("Preset Menu Item"), this);
    m_label->setTextFormat(Qt::PlainText);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(28, 4, 8, 4);
    layout->addWidget(m_label);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

void PresetsMenuItemWall::enterEvent(QEnterEvent* event)
{
    m_mouseIsOver = true;
    update();
    QWidget::enterEvent(event);
}

void PresetsMenuItemWall::leaveEvent(QEvent* event)
{
    m_mouseIsOver = false;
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

void PresetsMenuItemWall::paintEvent(QPaintEvent*)
{
    if (m_preset) {
        m_label->setText(m_preset->name());
    }
    QPainter painter(this);
    const QRectF frame(rect());
    if (m_mouseIsOver) {
        CVTSVersion10StyleKit::drawPresetMenuItemHighlightedWithFrame(painter, frame);
    } else if (isInDarkMode()) {
        CVTSVersion10StyleKit::drawPresetMenuItemDarkModeWithFrame(painter, frame);
    } else {
        CVTSVersion10StyleKit::drawPresetMenuItemWithFrame(painter, frame);
    }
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
    m_mainWall = new QWidget();
    auto* grid = new QVBoxLayout(m_mainWall);
    grid->setContentsMargins(kInset, kInset, kInset, kInset);
    grid->setSpacing(kInset);

    auto* title = new QLabel(tr("Apply Preset:", "label"), m_mainWall);
    grid->addWidget(title, 0, Qt::AlignHCenter);

    m_store.loadPresets();
    m_rowsScroller = new QScrollArea(m_mainWall);
    m_rowsScroller->setFrameShape(QFrame::NoFrame);
    m_rowsScroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rowsScroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rowsScroller->setWidgetResizable(true);
    auto* stack = new QWidget();
    m_stackView = new QVBoxLayout(stack);
    m_stackView->setContentsMargins(0, 0, 0, 0);
    m_stackView->setSpacing(2);
    for (const auto& preset : m_store.presetArray()) {
        m_stackView->addWidget(new PresetsMenuItemWall(*this, preset, stack));
    }
    m_stackView->addStretch(1);
    m_rowsScroller->setWidget(stack);
    grid->addWidget(m_rowsScroller);

    auto* scopeRow = new QHBoxLayout();
    scopeRow->setSpacing(kInset);
    scopeRow->addWidget(new QLabel(tr("Process:", "label"), m_mainWall));
    m_scopePopup = new QComboBox(m_mainWall);
    m_scopePopup->addItem(tr("Only files", "processing scope popup item"));
    m_scopePopup->addItem(tr("Files and folders", "processing scope popup item"));
    m_scopePopup->addItem(tr("Only folders", "processing scope popup item"));
    scopeRow->addWidget(m_scopePopup);
    m_subfoldersCheckbox = new QCheckBox(tr("Subfolders and their contents", "checkbox title"), m_mainWall);
    scopeRow->addWidget(m_subfoldersCheckbox);
    scopeRow->addStretch(1);
    grid->addLayout(scopeRow);

    m_interactiveCheckbox = new QCheckBox(tr("Show Confirmation Dialog", "checkbox title"), m_mainWall);
    grid->addWidget(m_interactiveCheckbox, 0, Qt::AlignHCenter);

    m_continueButton = new QPushButton(tr("Continue", "button title"), m_mainWall);
    // Return and Enter both continue.
    m_continueButton->setDefault(true);
    m_continueButton->setAutoDefault(true);
    grid->addWidget(m_continueButton);

    const Scope scope = readScope ? readScope() : Scope{};
    m_scopePopup->setCurrentIndex((scope.processFolders ? 1 : 0) - (scope.processFiles ? 1 : 0) + 1);
    m_subfoldersCheckbox->setChecked(scope.processSubfolders);
    m_interactiveCheckbox->setChecked(shouldShowConfirmationDialog);

    connect(m_scopePopup, &QComboBox::activated, this, [this] { restartContinueCountdown(); });
    connect(m_subfoldersCheckbox, &QCheckBox::clicked, this, [this] { restartContinueCountdown(); });
    connect(m_interactiveCheckbox, &QCheckBox::toggled, this,
            [this](bool on) { shouldShowConfirmationDialog = on; });
    connect(m_continueButton, &QPushButton::clicked, this, &PresetsPopUpMenuController::continueAndClose);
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
    QWidget* stack = m_rowsScroller->widget();
    const QSize rows = stack->sizeHint();
    m_rowsScroller->setFixedHeight(rows.height());
    m_rowsScroller->setMinimumWidth(rows.width());
    // The window's own hint: adjustSize alone would cap it at a part of the screen, below what its
    // content needs.
    const int excess = visible.isValid() ? m_window->sizeHint().height() - visible.height() : 0;
    if (excess > 0) {
        // A long list scrolls, so that Continue and the boxes below it stay on the screen.
        constexpr int kFewestRowsHeight = 3 * 26;
        m_rowsScroller->setFixedHeight(std::max(kFewestRowsHeight, rows.height() - excess));
        m_rowsScroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_rowsScroller->setMinimumWidth(rows.width() +
                                        m_rowsScroller->verticalScrollBar()->sizeHint().width());
    }
    // Not shown yet, the window's layouts are not told of the new height.
    m_mainWall->layout()->invalidate();
    m_mainWall->updateGeometry();
    m_window->layout()->invalidate();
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
        m_continueButton->setText(
            tr("Continue (%1 seconds)", "count down to opening in interactive mode").arg(m_continueCountdownSeconds));
        return;
    }
    m_continueTimer->stop();
    continueAndClose();
}

void PresetsPopUpMenuController::presetWasChosen(const QString& path)
{
    // Only a preset that was applied may rename without the main window; otherwise the batch would run
    // with whatever actions were there before.
    shouldContinueExecutingInPresetsMode = m_store.applyPresetAtPath(path);
    continueAndClose();
}

void PresetsPopUpMenuController::continueAndClose()
{
    m_continueTimer->stop();
    UserDefaults::standard().setObject(kConfirmationKey, shouldShowConfirmationDialog);
    if (m_scopePopup != nullptr && writeScope) {
        Scope scope = readScope ? readScope() : Scope{};
        switch (m_scopePopup->currentIndex()) {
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
