#include "window/WidgetPrompter.h"

#include "toolkit/commons/StringHelpers.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace corvantis {

int WidgetPrompter::runAlert(const AlertRequest& request)
{
    QMessageBox box(m_parent);
    switch (request.style) {
    case AlertRequest::Style::Informational:
        box.setIcon(QMessageBox::Information);
        break;
    case AlertRequest::Style::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case AlertRequest::Style::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    // Alerts quote file names, metadata and feed texts: shown as they are, never read as markup (a
    // name such as "<a href=...>" would otherwise hide itself behind a link in the question).
    box.setTextFormat(Qt::PlainText);
    box.setText(request.messageText);
    box.setInformativeText(request.informativeText);
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    const QStringList titles = request.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : request.buttons;
    QList<QAbstractButton*> buttons;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        // The first is the default; the last of several answers Escape, the way a cancel button does.
        const auto role = i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
        // Titles are shown as written ("Import & Load"), never read as keyboard mnemonics.
        buttons.append(box.addButton(menuTitleFromData(titles[i]), role));
    }
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    box.setEscapeButton(buttons.last());
    box.exec();
    const qsizetype index = buttons.indexOf(box.clickedButton());
    return index < 0 ? int(buttons.size() - 1) : int(index);
}

std::optional<QStringList> WidgetPrompter::runOpenPanel(const OpenPanelRequest& request)
{
    QFileDialog dialog(m_parent, request.message);
    dialog.setOption(QFileDialog::ReadOnly, !request.canCreateDirectories);
    if (request.canChooseDirectories && !request.canChooseFiles) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        dialog.setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    if (!request.allowedFileTypes.isEmpty()) {
        QStringList patterns;
        for (const QString& type : request.allowedFileTypes)
            patterns.append(QStringLiteral("*.") + type);
        dialog.setNameFilter(patterns.join(u' '));
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedFiles();
}

std::optional<QString> WidgetPrompter::runSavePanel(const SavePanelRequest& request)
{
    QFileDialog dialog(m_parent, request.title, request.directory);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!request.nameFieldValue.isEmpty())
        dialog.selectFile(request.nameFieldValue);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

} // namespace corvantis
