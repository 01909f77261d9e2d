#include "window/WidgetPrompter.h"

#include "toolkit/commons/StringHelpers.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace corvantis {

namespace {

// How wide a question of a series is, and how many lines each of its texts may take.
constexpr int kSeriesWidth = 600;
constexpr int kMessageLines = 3;
constexpr int kInformativeLines = 6;

QIcon iconFor(AlertRequest::Style style, const QStyle* widgetStyle)
{
    switch (style) {
    case AlertRequest::Style::Informational:
        return widgetStyle->standardIcon(QStyle::SP_MessageBoxInformation);
    case AlertRequest::Style::Warning:
        return widgetStyle->standardIcon(QStyle::SP_MessageBoxWarning);
    case AlertRequest::Style::Critical:
        return widgetStyle->standardIcon(QStyle::SP_MessageBoxCritical);
    }
    return {};
}

} // namespace

int WidgetPrompter::runSeriesQuestion(const AlertRequest& request)
{
    QDialog box(m_parent);
    box.setWindowTitle(QGuiApplication::applicationDisplayName());
    const QStyle* style = box.style();
    const int iconSize = style->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    auto* icon = new QLabel;
    icon->setPixmap(iconFor(request.style, style).pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    icon->setFixedWidth(iconSize + 8);

    auto* layout = new QVBoxLayout(&box);
    const QMargins margins = layout->contentsMargins();
    const int textWidth = kSeriesWidth - margins.left() - margins.right() - icon->width() - layout->spacing();
    // Each text has the room of its most lines, breaking between words where it can and anywhere in a
    // word too long for a line (a path, a name without spaces); a longer text scrolls. The buttons stay
    // where they are however long it is.
    const auto textView = [&](const QString& text, const char* name, bool bold, int maxLines) {
        auto* view = new QPlainTextEdit;
        view->setObjectName(QString::fromLatin1(name));
        QFont font = box.font();
        font.setBold(bold);
        view->setFont(font);
        view->setReadOnly(true);
        view->setTextInteractionFlags(Qt::TextSelectableByMouse);
        view->setFrameShape(QFrame::NoFrame);
        view->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->viewport()->setAutoFillBackground(false);
        view->setFocusPolicy(Qt::NoFocus);
        view->document()->setDocumentMargin(0);
        view->setPlainText(text);
        view->setFixedSize(textWidth, QFontMetrics(font).lineSpacing() * maxLines + 4);
        return view;
    };
    auto* texts = new QVBoxLayout;
    texts->addWidget(textView(request.messageText, "messageText", true, kMessageLines));
    texts->addWidget(textView(request.informativeText, "informativeText", false, kInformativeLines));
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addLayout(texts);
    layout->addLayout(top);

    // The buttons share the row evenly: each stays where it is from one question to the next.
    const QStringList titles =
        request.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : request.buttons;
    auto* row = new QHBoxLayout;
    int chosen = int(titles.size() - 1);
    QList<QPushButton*> buttons;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        auto* button = new QPushButton(menuTitleFromData(titles[i]));
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        button->setAutoDefault(false);
        QObject::connect(button, &QPushButton::clicked, &box, [&box, &chosen, i] {
            chosen = int(i);
            box.accept();
        });
        row->addWidget(button, 1);
        buttons.append(button);
    }
    buttons.first()->setDefault(true);
    buttons.first()->setFocus();
    layout->addLayout(row);
    box.setFixedSize(kSeriesWidth, box.sizeHint().height());
    // The place of the last question of the series, wherever the user left it.
    if (request.series == m_series && m_seriesPlaced)
        box.move(m_seriesPlace);
    // Escape and closing the window answer with the last button, as a cancel button does.
    box.exec();
    m_series = request.series;
    m_seriesPlace = box.pos();
    m_seriesPlaced = true;
    return chosen;
}

int WidgetPrompter::runAlert(const AlertRequest& request)
{
    if (!request.series.isEmpty())
        return runSeriesQuestion(request);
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

namespace {

// The open panel. Where both files and folders may be chosen, a folder named with one of the allowed
// extensions ("Photos.app", a droplet copied from an earlier edition) is chosen the way a file is,
// rather than opened; other folders still open.
class OpenPanel : public QFileDialog {
public:
    OpenPanel(QWidget* parent, const OpenPanelRequest& request)
        : QFileDialog(parent, request.message)
        , m_foldersAreChoices(request.canChooseFiles && request.canChooseDirectories)
        , m_types(request.allowedFileTypes)
    {
        setOption(QFileDialog::ReadOnly, !request.canCreateDirectories);
        if (!request.directory.isEmpty())
            setDirectory(request.directory);
        if (request.canChooseDirectories && !request.canChooseFiles) {
            setFileMode(QFileDialog::Directory);
            setOption(QFileDialog::ShowDirsOnly, true);
        } else {
            setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                        : QFileDialog::ExistingFile);
        }
        if (!m_types.isEmpty()) {
            QStringList patterns;
            for (const QString& type : m_types)
                patterns.append(QStringLiteral("*.") + type);
            setNameFilter(patterns.join(u' '));
        }
        if (m_foldersAreChoices) {
            // The desktop's own dialogs open every folder: only this one knows the difference.
            setOption(QFileDialog::DontUseNativeDialog, true);
            // A double-click opens a folder: one that is a choice is taken instead.
            connect(this, &QFileDialog::directoryEntered, this, [this](const QString& folder) {
                if (isPackage(QFileInfo(folder))) {
                    m_chosen = QStringList{QFileInfo(folder).absoluteFilePath()};
                    QDialog::accept();
                }
            });
        }
    }

    [[nodiscard]] QStringList chosen() const { return m_chosen.isEmpty() ? selectedFiles() : m_chosen; }

    void accept() override
    {
        const QStringList files = selectedFiles();
        const bool folders = std::any_of(files.begin(), files.end(),
                                         [](const QString& file) { return QFileInfo(file).isDir(); });
        const bool allChoices = std::all_of(files.begin(), files.end(), [this](const QString& file) {
            const QFileInfo info(file);
            return info.isDir() ? isChoice(info) : info.isFile();
        });
        if (m_foldersAreChoices && folders && allChoices && !files.isEmpty()) {
            m_chosen = files;
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }

private:
    // A folder named like the files asked for stands for one of them.
    [[nodiscard]] bool isPackage(const QFileInfo& folder) const
    {
        return m_foldersAreChoices && folder.isDir() && m_types.contains(folder.suffix(), Qt::CaseInsensitive);
    }
    // Without types any folder may be chosen, with the Open button; a double-click still opens it.
    [[nodiscard]] bool isChoice(const QFileInfo& folder) const
    {
        return isPackage(folder) || (m_foldersAreChoices && folder.isDir() && m_types.isEmpty());
    }

    bool m_foldersAreChoices;
    QStringList m_types;
    QStringList m_chosen;
};

} // namespace

std::optional<QStringList> WidgetPrompter::runOpenPanel(const OpenPanelRequest& request)
{
    OpenPanel dialog(m_parent, request);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosen();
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
