// Shows the key-combination recorder in each of its states, in both sizes, for looking at it
// (scripts/screenshots). `--dark` uses the dark palette, `--screenshot FILE` writes the window and quits.
#include "presets/ui/KeyComboRecorderView.h"
#include "toolkit/ProgramStyle.h"
#include "toolkit/SystemAppearance.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QWidget>

using namespace corvantis;
using State = KeyComboRecorderView::RecorderState;

namespace {

// One row of the gallery: its caption, the state and combination the recorder is set to, the title
// shown while modifiers are held, and whether it is enabled.
struct Sample {
    const char* caption;
    State state;
    std::optional<KeyCombo> keyCombo;
    QString displayTitle;
    // Defaults to true, so only the two "Disabled" samples pass false.
    bool enabled = true;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption dark(QStringLiteral("dark"), QStringLiteral("Use the dark appearance."));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Write the window to FILE and quit."),
                                        QStringLiteral("FILE"));
    parser.addOptions({dark, screenshot});
    parser.process(app);

    // The program's own style, so that the pictures show what the program shows.
    QApplication::setStyle(makeProgramStyle());
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    if (parser.isSet(dark))
        QApplication::setPalette(darkPalette());

    // Command and shift with K, shared by the samples that show a recorded or earlier combination.
    const KeyCombo cmdShiftK(Key::k, modifiers::command | modifiers::shift);
    // Each sample puts the recorder in one state. Only "Modifiers held" sets displayTitle, to
    // option and command as the desktop names them; the others leave it empty.
    const std::vector<Sample> samples{
        {"Empty", State::notRecordingPreviousShortcutDoesNotExist, std::nullopt, {}},
        {"Recorded", State::notRecordingPreviousShortcutExists, cmdShiftK, {}},
        {"Recorded, function key",
         State::notRecordingPreviousShortcutExists,
         KeyCombo(Key::f5, modifiers::option),
         {}},
        {"Recording", State::recordingNoKeyPressedPreviousShortcutDoesNotExist, std::nullopt, {}},
        {"Recording, one before", State::recordingNoKeyPressedPreviousShortcutExists, cmdShiftK, {}},
        {"Modifiers held", State::recordingModifiersDownWaitingForKeyPress, cmdShiftK,
         modifiers::desktopText(modifiers::option | modifiers::command)},
        {"Disabled, empty", State::notRecordingPreviousShortcutDoesNotExist, std::nullopt, {}, false},
        {"Disabled, recorded", State::notRecordingPreviousShortcutExists, cmdShiftK, {}, false},
    };

    QWidget window;
    window.setWindowTitle(QStringLiteral("Key-combination recorder"));
    auto* grid = new QGridLayout(&window);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    // Row 0 holds the two size headings over columns 1 and 2, and the captions go in column 0 from
    // row 1 down.
    grid->addWidget(new QLabel(QStringLiteral("Regular")), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Small")), 0, 2);
    int row = 1;
    for (const Sample& sample : samples) {
        grid->addWidget(new QLabel(QString::fromUtf8(sample.caption)), row, 0);
        int column = 1;
        // Each sample is drawn in both sizes side by side, regular in column 1 and small in column
        // 2.
        for (const auto size : {KeyComboRecorderView::Size::regular, KeyComboRecorderView::Size::small}) {
            auto* recorder = new KeyComboRecorderView(size);
            // The same four setters run for each size, so both recorders in a row show the same
            // sample.
            recorder->setCurrentKeyCombo(sample.keyCombo);
            recorder->setRecorderState(sample.state);
            recorder->setDisplayTitle(sample.displayTitle);
            recorder->setRecorderEnabled(sample.enabled);
            grid->addWidget(recorder, row, column++, Qt::AlignLeft | Qt::AlignVCenter);
        }
        ++row;
    }

    if (parser.isSet(screenshot)) {
        // adjustSize gives the grid its natural size. The window is grabbed without being shown,
        // and the exit status is 0 only when the file was written.
        window.adjustSize();
        return window.grab().save(parser.value(screenshot)) ? 0 : 1;
    }
    window.show();
    return QApplication::exec();
}
