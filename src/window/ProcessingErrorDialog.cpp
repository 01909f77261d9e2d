#include "window/ProcessingErrorDialog.h"

#include "engine/RenameEngine.h"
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

ProcessingErrorDialog::ProcessingErrorDialog(StoreContext& context, QWidget* parent, QList<Problem> shown)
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
    QList<Problem> problems = std::move(shown);
    if (errors) {
        for (const auto& error : errors.value())
            problems.append({error->title(), error->message(), error->path()});
    }
    m_table->setRowCount(int(problems.size()));
    for (int row = 0; row < int(problems.size()); ++row) {
        const Problem& problem = problems[row];
        const QString texts[] = {displayedMessage(problem.title), displayedMessage(problem.message),
                                 displayedText(problem.path)};
        for (int column = 0; column < 3; ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            item->setToolTip(plainToolTip(texts[column]));
            m_table->setItem(row, column, item);
        }
    }
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_table->resizeColumnsToContents();
    // Long texts keep their tool tips; the path takes what is left.
    const int widest[] = {220, 380};
    for (int column = 0; column < 2; ++column)
        m_table->setColumnWidth(column, std::min(m_table->columnWidth(column) + 12, widest[column]));

    // The summary the list stands in for comes first.
    const quint64 renamed = RenameEngine::numberOfActuallyRenamedFiles(context);
    const QString changed = renamed == 0   ? tr("No file names were changed.")
                            : renamed == 1 ? tr("1 file name was changed.")
                                           : tr("%1 file names were changed.").arg(renamed);
    auto* heading = new QLabel(changed + u' ' +
                               (errors ? tr("Some items could not be renamed:")
                                       : tr("The problems of the last run could not be read.")));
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
