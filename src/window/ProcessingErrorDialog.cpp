#include "window/ProcessingErrorDialog.h"

#include "store/ProcessingError.h"
#include "store/StoreContext.h"
#include "toolkit/commons/StringHelpers.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace corvantis {

ProcessingErrorDialog::ProcessingErrorDialog(StoreContext& context, QWidget* parent)
    : QDialog(parent)
    , m_table(new QTableWidget(0, 3))
{
    setWindowTitle(tr("Problems"));
    setModal(true);
    m_table->setHorizontalHeaderLabels({tr("Problem"), tr("Details"), tr("Path")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab goes on to the OK button; the arrows move inside the table.
    m_table->setTabKeyNavigation(false);
    m_table->setWordWrap(false);
    // A path is read from its end: what does not fit goes from its middle, never its file name.
    m_table->setTextElideMode(Qt::ElideMiddle);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);

    const auto errors = context.fetch<ProcessingError>(FetchRequest(Entity::ProcessingError));
    if (errors) {
        m_table->setRowCount(int(errors.value().size()));
        int row = 0;
        for (const auto& error : errors.value()) {
            const QString texts[] = {displayedMessage(error->title()), displayedMessage(error->message()),
                                     displayedText(error->path())};
            for (int column = 0; column < 3; ++column) {
                auto* item = new QTableWidgetItem(texts[column]);
                item->setToolTip(plainToolTip(texts[column]));
                m_table->setItem(row, column, item);
            }
            ++row;
        }
    }
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_table->resizeColumnsToContents();
    // Long texts keep their tool tips; the path takes what is left.
    const int widest[] = {220, 380};
    for (int column = 0; column < 2; ++column)
        m_table->setColumnWidth(column, std::min(m_table->columnWidth(column) + 12, widest[column]));

    auto* heading = new QLabel(
        errors ? tr("Some items could not be renamed:") : tr("The problems of the last run could not be read."));
    auto* okButton = new QPushButton(tr("OK"));
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &ProcessingErrorDialog::ok);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(m_table);
    layout->addLayout(buttons);
    // As wide as the longest path asks, as far as the screen allows.
    int needed = m_table->frameWidth() * 2 + m_table->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The last column stretches: its own width says nothing of its texts.
    const QAbstractItemView* view = m_table;
    needed += m_table->columnWidth(0) + m_table->columnWidth(1) + view->sizeHintForColumn(2) + 12;
    const QMargins margins = layout->contentsMargins();
    needed += margins.left() + margins.right();
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().width() - 80 : 920;
    resize(std::max(920, std::min(needed, room)), 340);
}

void ProcessingErrorDialog::run()
{
    if (parentWidget()) {
        const QRect frame = parentWidget()->window()->geometry();
        move(frame.center() - rect().center());
    }
    exec();
}

void ProcessingErrorDialog::ok()
{
    m_choice = 1;
    accept();
}

} // namespace corvantis
