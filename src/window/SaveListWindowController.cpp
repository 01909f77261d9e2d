/*
 * Shows a modal window with one tab per list format and a checkbox, then reports which button
 * closed it. The tabs are added in the order of the Format values, so the current tab index is the
 * chosen format. Each button, and reject, goes through finishWith, which stores the choice before
 * done() ends the exec() that run() waits in.
 */
#include "window/SaveListWindowController.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace corvantis {

namespace {

// Builds one tab page: the description above a framed sample. The page is returned without a
// parent, and addTab then takes ownership of it.
QWidget* formatPage(const QString& description, const QString& sample)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* text = new QLabel(description);
    text->setWordWrap(true);
    auto* example = new QLabel(sample);
    // Plain text keeps the sample, tab and slashes included, from being read as rich text.
    example->setTextFormat(Qt::PlainText);
    QFont mono = example->font();
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    example->setFont(mono);
    example->setFrameShape(QFrame::StyledPanel);
    example->setMargin(6);
    layout->addWidget(text);
    layout->addWidget(example);
    layout->addStretch();
    return page;
}

} // namespace

SaveListWindowController::SaveListWindowController(QWidget* parent)
    : QDialog(parent)
    , m_tab(new QTabWidget)
    , m_checkbox(new QCheckBox(tr("Include only files whose names change")))
{
    setWindowTitle(tr("Save File List"));
    setModal(true);
    // The tab order must match Format: index 0 is current and new name, 1 is new name alone, 2 is
    // path and new name.
    m_tab->addTab(formatPage(tr("One line per file: the current name, a tab, and the new name."),
                             QStringLiteral("IMG_0001.jpg\tHoliday 001.jpg")),
                  tr("Current and New Name"));
    m_tab->addTab(formatPage(tr("One line per file: the new name alone."), QStringLiteral("Holiday 001.jpg")),
                  tr("New Name"));
    m_tab->addTab(formatPage(tr("One line per file: the full path, a tab, and the new name."),
                             QStringLiteral("/home/me/Photos/IMG_0001.jpg\tHoliday 001.jpg")),
                  tr("Path and New Name"));

    auto* helpButton = new QPushButton(tr("Help"));
    auto* cancelButton = new QPushButton(tr("Cancel"));
    auto* saveButton = new QPushButton(tr("Save…"));
    // Enter presses Save.
    saveButton->setDefault(true);
    connect(helpButton, &QPushButton::clicked, this, &SaveListWindowController::help);
    connect(cancelButton, &QPushButton::clicked, this, &SaveListWindowController::cancel);
    connect(saveButton, &QPushButton::clicked, this, &SaveListWindowController::save);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(helpButton);
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    buttons->addWidget(saveButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tab);
    layout->addWidget(m_checkbox);
    layout->addLayout(buttons);
    resize(520, 240);
}

int SaveListWindowController::run()
{
    // exec()'s own result is not used. m_choice, set by finishWith, tells Save (1), Cancel (2) and
    // Help (3) apart.
    exec();
    return m_choice;
}

int SaveListWindowController::getFormatChoice() const
{
    return m_tab->currentIndex();
}

// 1 when checked, otherwise 0.
int SaveListWindowController::shouldIncludeOnlyAffectedFiles() const
{
    return m_checkbox->isChecked() ? 1 : 0;
}

void SaveListWindowController::save()
{
    finishWith(Save);
}

void SaveListWindowController::cancel()
{
    finishWith(Cancel);
}

void SaveListWindowController::help()
{
    finishWith(Help);
}

void SaveListWindowController::reject()
{
    // Escape and the window's close button: nothing is saved.
    finishWith(Cancel);
}

void SaveListWindowController::finishWith(int choice)
{
    m_choice = choice;
    // Only Save counts as Accepted; Help closes the window as Rejected, just as Cancel does.
    done(choice == Save ? Accepted : Rejected);
}

} // namespace corvantis
