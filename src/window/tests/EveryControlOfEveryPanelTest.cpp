// Every editable control of every panel in the registry, changed in the real window through key and
// mouse events: the selected step's parameters change, and the preview with them unless the table
// below says why the names stay; then a click on Rename puts the previewed names on disk.
//
// Controls are found by type over the panel's widget tree, so a new panel or control is walked without
// a change here. A control hidden or disabled until another is set is walked once it shows: the walk
// changes the fields and pop-ups it can reach, then the switches, then opens the other choices of every
// short pop-up and segmented control (modes, panes, clocks) and walks what they show. A change that
// leaves the names as they were is tried with the next value before it counts as such.
#include "dates/DateOptions.h"
#include "options/ui/AutoIncrementCounterControls.h"
#include "toolkit/CommonUIElements.h"
#include "toolkit/PopUpButton.h"
#include "toolkit/SegmentedControl.h"
#include "window/tests/WindowWithSteps.h"
#include "support/ExifToolTagging.h"
#include "support/MediaFixtures.h"
#include "support/RowDrag.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <set>

using namespace Qt::StringLiterals;

namespace corvantis::test {
namespace {

// Controls whose change leaves every name of the walk's files as it was, with the reason. A step name
// and a control path (the object names from the panel down, see `pathOf`), both wildcard patterns.
struct NoNameChange {
    const char* step;
    const char* control;
    const char* reason;
};
const NoNameChange kNoNameChange[] = {
    // Stored with the step and read by no operation.
    {"Insert * at position", "prefix", "stored, read by no operation of the position steps"},
    {"Insert * at position", "suffix", "stored, read by no operation of the position steps"},
    {"Convert to Mac OS 9", "numberOfCharacters", "stored; the step always cuts to 31 characters"},
    {"Convert to Mac OS 9", "smart", "stored; the step always keeps the extension"},
    // The walk's files: one folder, two names without the text these controls look for.
    {"*", "sortingMode2", "the second sort key; the walk's two files differ in the first"},
    {"*", "sortEachFolderSeparately", "the walk's files are in one folder"},
    {"*", "ignoreCase*", "the walk's search text is left in one case only by the fields walked before"},
    {"*", "padding", "roman numerals and changed numbers shorter than the padding keep it in the walk's names"},
    {"Add MP3 *", "pattern[1-4]", "fallback patterns: the walk's song has every tag of the first pattern"},
    {"MP3 rename", "pattern[1-4]", "fallback patterns: the walk's song has every tag of the first pattern"},
    {"*path components*", "exceptionMode", "the walk's folders hold none of the excepted components"},
    {"*", "leadingSpace", "the component is already next to a separator the walk typed"},
    {"*", "trailingSpace", "the component is already next to a separator the walk typed"},
    {"LexicalCaseConversion", "*", "each pop-up cases one class of words; the walk's names hold few words"},
    {"Change numbers", "*", "the walk's numbers lie outside the blocks and operations chosen"},
    {"Convert to NTFS", "fillerCharacter", "the walk's names hold no character NTFS refuses"},
    {"Truncate", "smart", "the walk's names are shorter than the length"},
    {"Rename from list", "*", "the list file the walk names does not exist"},
    {"Reg Ex Substitution", "*", "the expression typed matches none of the walk's names in its mode"},
    {"Remove characters", "*", "the characters typed are not in the walk's names"},
    {"Replace characters", "*", "the characters typed are not in the walk's names"},
    {"Remove text at end", "replace", "the walk's names do not end with the text"},
    {"Replace at end", "*", "the walk's names do not end with the text"},
    {"Insert at end of text", "text", "the walk's names do not hold the text typed"},
    {"Insert in front of text", "text", "the walk's names do not hold the text typed"},
    {"Move text to *", "*", "the text typed is not in the walk's names, or already where it goes"},
    {"Replace text", "inner/*Fragment/*", "the text typed is not in the walk's names"},
    {"Filter", "*", "a condition the walk sets lets the same files through as before"},
    {"Advanced Options", "*", "options of the reading, sorting and shooting dates; the steps after it name the "
                              "walk's files the same"},
    // Ranges of the case and move steps in the advanced mode.
    {"Make *case", "inner/[c-g]/*", "the range chosen already has that case in the walk's names"},
    {"Make sentencecase", "inner/topFragment/*", "the walk's names have no sentence after the first"},
    {"Move range anywhere", "inner/*", "the range chosen is already where it moves in the walk's names"},
    {"Remove anywhere", "inner/[a-g]/*", "the range chosen is empty in the walk's names"},
    // The date panel: what the date pattern of the walk does not show.
    {"*date*", "inner/advancedMiscControls/popupButton2", "month names show only where a token is the month"},
    {"*date*", "inner/*MonthNames/*", "month names show only where a token is the month"},
    {"*date*", "inner/timeZoneExtensions/timeZoneExtensionsField",
     "lists the extensions to shift; the walk's files have others"},
    {"*date*", "inner/nightModeTopLine3Tokens/input3", "the separator after the last token, which ends no name"},
    {"*date*", "inner/nightModeMiscControls/popupButton1", "the end of the day; the walk's times are not at night"},
    {"Add date * existing text", "inner/*",
     "the date goes in only where the searched text is found; the occurrence row the walk changes finds none"},
};

// Where a step's own defaults change no name of the walk's files, or read the clock, the values it
// starts from.
QVariantMap startingValues(const QString& name)
{
    QVariantMap values;
    // Text put next to existing text needs text the names hold: "h" is in both cases, so that
    // ignoring case matters.
    if (name.contains(u"existing text"_s))
        values.insert(u"searchTerm"_s, u"h"_s);
    // The date steps read the modification date, which the walk sets, in every pane: the default
    // creation date is the moment the test made the files, so what a token shows, and whether a change
    // of it shows, would follow the clock.
    if (name.contains(u"date"_s)) {
        const qint64 modification = rawValue(WhichDateEnum::fileModification);
        values.insert(u"mode"_s, modification);
        values.insert(u"advanced.whichDate"_s, modification);
        values.insert(u"nightMode.whichDate"_s, modification);
    }
    return values;
}

// Controls the walk cannot show through the panel, with the reason.
const NoNameChange kUnreachable[] = {
    {"*", "inner/i/*", "the blocks rows of the range steps open only from a stored mode"},
    {"Advanced Options", "*shootingDateOrderTable/orderActive",
     "the list makes a row's switch anew after every change of the order; the walk switches those it shows"},
};

// The steps that show their effect only beside another: the list the walk puts into the window, the
// walked step selected.
QVariantMap stepsFor(const QString& name)
{
    if (name == u"Filter"_s || name == u"Advanced Options"_s)
        return stepList({stepEntry(name), stepEntry(u"Add to front"_s, {{u"string"_s, u"x_"_s}})});
    return stepList({stepEntry(name, startingValues(name))});
}

// A photo with a shooting date, fixed in the local time of any zone.
const QByteArray& photoWithShootingDate()
{
    static const QByteArray photo = [] {
        TempTree scratch;
        const QString path = scratch.fileWithContents(u"shot.jpg"_s, minimalJpeg());
        tagWithExifTool(path, {u"-EXIF:DateTimeOriginal=2018:03:05 07:08:04"_s});
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return photo;
}

// A photo and a tagged song whose dates differ from the moment the test runs and from each other; their
// names mix the cases, so that any part of them changes in a change of case. Every part of their dates
// but the year is below 10, so that each date token's next choice ("D" after "DD", "h" after "hh")
// shows in the names, and the walk keeps a pattern that shows what the controls after it change.
QStringList makeFiles(TempTree& tree, const QString& folder)
{
    const QString photo = folder + u"/HoLiDay PhOtO 3 aB-cD.Jpeg"_s;
    const QString song = folder + u"/b NoTeS.mp3"_s;
    tree.fileWithContents(photo, photoWithShootingDate());
    tree.fileWithContents(song, mp3WithId3TextFrames({{"TPE1", u"Air"_s}, {"TALB", u"Moon Safari"_s},
                                                      {"TIT2", u"La Femme"_s}, {"TRCK", u"3/12"_s},
                                                      {"TYER", u"1998"_s}, {"TCON", u"Pop"_s}}));
    tree.setModificationDate(photo, QDateTime(QDate(2020, 7, 4), QTime(8, 6, 9)));
    tree.setModificationDate(song, QDateTime(QDate(2019, 2, 3), QTime(9, 5, 7)));
    return {tree.path(photo), tree.path(song)};
}

enum class Kind { textField, numberField, textArea, checkBox, radioButton, popUp, pullDown, comboBox, segmented,
                  spinBox, stepper, slider, dataList };

const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::textField: return "text field";
    case Kind::numberField: return "number field";
    case Kind::textArea: return "text area";
    case Kind::checkBox: return "check box";
    case Kind::radioButton: return "radio button";
    case Kind::popUp: return "pop-up";
    case Kind::pullDown: return "pull-down";
    case Kind::comboBox: return "combo box";
    case Kind::segmented: return "segmented control";
    case Kind::spinBox: return "spin box";
    case Kind::stepper: return "stepper";
    case Kind::slider: return "slider";
    case Kind::dataList: return "data list";
    }
    return "";
}

std::optional<Kind> kindOf(QWidget* widget)
{
    if (auto* menu = qobject_cast<MenuButton*>(widget))
        return menu->pullsDown() ? Kind::pullDown : Kind::popUp;
    if (qobject_cast<IntegerTextField*>(widget))
        return Kind::numberField;
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        // The editors inside spin boxes and combo boxes belong to them.
        if (qobject_cast<QAbstractSpinBox*>(widget->parentWidget()) || qobject_cast<QComboBox*>(widget->parentWidget()))
            return std::nullopt;
        return line->isReadOnly() ? std::nullopt : std::optional(Kind::textField);
    }
    if (auto* text = qobject_cast<QTextEdit*>(widget))
        return text->isReadOnly() ? std::nullopt : std::optional(Kind::textArea);
    if (auto* text = qobject_cast<QPlainTextEdit*>(widget))
        return text->isReadOnly() ? std::nullopt : std::optional(Kind::textArea);
    if (qobject_cast<QAbstractSpinBox*>(widget))
        return Kind::spinBox;
    if (qobject_cast<QRadioButton*>(widget))
        return Kind::radioButton;
    if (qobject_cast<QCheckBox*>(widget))
        return Kind::checkBox;
    if (auto* button = qobject_cast<QAbstractButton*>(widget); button && button->isCheckable())
        return Kind::checkBox;
    if (qobject_cast<SegmentedControlBrick*>(widget))
        return Kind::segmented;
    if (qobject_cast<QComboBox*>(widget))
        return Kind::comboBox;
    if (qobject_cast<MyStepper*>(widget))
        return Kind::stepper;
    if (qobject_cast<QAbstractSlider*>(widget) && !qobject_cast<QScrollBar*>(widget))
        return Kind::slider;
    if (qobject_cast<QAbstractItemView*>(widget) && !qobject_cast<QHeaderView*>(widget))
        return Kind::dataList;
    return std::nullopt;
}

// The object names from the panel down to the control; an unnamed control by its class and its place
// among its parent's children of that class.
QString pathOf(const QWidget* control, const QWidget* panel)
{
    QStringList parts;
    for (const QWidget* at = control; at && at != panel; at = at->parentWidget()) {
        if (!at->objectName().isEmpty() && !at->objectName().startsWith(u"qt_"_s))
            parts.prepend(at->objectName());
        else if (at == control) {
            int index = 0;
            for (const QObject* sibling : control->parent()->children()) {
                if (sibling == control)
                    break;
                if (sibling->metaObject() == control->metaObject())
                    ++index;
            }
            parts.prepend(QString::fromLatin1(control->metaObject()->className()) + u'#' + QString::number(index));
        }
    }
    return parts.join(u'/');
}

bool choosable(const QAction* item, bool submenusToo)
{
    return !item->isSeparator() && item->isVisible() && item->isEnabled() &&
           (submenusToo || !item->menu()) && !qobject_cast<const SectionHeaderMenuItem*>(item);
}

// Choices the walk leaves alone: a name from the clock can differ between the preview and the rename by
// the moment between them, and the files' creation date is the moment the test made them, so that what
// a later control changes in the names would follow the clock.
const QStringList kClockChoices{u"Today"_s, u"File creation date"_s};

QList<QAction*> choosableItems(const QMenu& menu, bool submenusToo)
{
    QList<QAction*> items;
    for (QAction* item : menu.actions())
        if (choosable(item, submenusToo) && !kClockChoices.contains(item->text()))
            items.append(item);
    return items;
}

// Clicks the item in the menu that `open` shows, and in a submenu that opens its first item; a menu
// without one is closed with Escape.
void chooseInMenus(const std::function<void()>& open, QAction* target)
{
    std::set<QMenu*> handled;
    QTimer driver;
    driver.setInterval(5);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible() || handled.contains(menu))
            return;
        const bool first = handled.empty();
        handled.insert(menu);
        const QList<QAction*> items = choosableItems(*menu, true);
        QAction* item = first ? target : (items.isEmpty() ? nullptr : items.first());
        if (!item) {
            QTest::keyClick(menu, Qt::Key_Escape);
            return;
        }
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    });
    driver.start();
    open();
    serveUntil([] { return !QApplication::activePopupWidget(); });
    driver.stop();
}

void clickInto(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Replaces the text of a field or a text area as typed.
void typeOver(QWidget* field, const QString& text)
{
    if (auto* area = qobject_cast<QAbstractScrollArea*>(field))
        QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, area->viewport()->rect().center());
    else
        clickInto(field);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

QString textOf(QWidget* field)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->text();
    if (auto* text = qobject_cast<QTextEdit*>(field))
        return text->toPlainText();
    if (auto* text = qobject_cast<QPlainTextEdit*>(field))
        return text->toPlainText();
    return {};
}

// The texts a field is given in turn until the names change: pieces of the files' names ("h" in both
// cases), a piece of none, and twelve names for the month-name lists.
const QStringList kTexts{u"h"_s, u"o"_s, u"Q_"_s, u"a,b,c,d,e,f,g,h,i,j,k,l"_s};
const QList<qint64> kNumbers{2, 3, 1, 5, 0, 10};

// Changes the control through events; `attempt` picks another value than the attempts before did.
// Answers false when the control has no other value to take.
bool change(QWidget* control, Kind kind, int attempt)
{
    switch (kind) {
    case Kind::textField:
    case Kind::textArea: {
        QStringList texts = kTexts;
        texts.removeAll(textOf(control));
        if (attempt >= texts.size())
            return false;
        typeOver(control, texts[attempt]);
        return true;
    }
    case Kind::numberField: {
        auto* field = static_cast<IntegerTextField*>(control);
        QList<qint64> numbers;
        for (const qint64 n : kNumbers)
            if (field->clamped(n) == n && field->integerValue() != n)
                numbers.append(n);
        if (attempt >= numbers.size())
            return false;
        typeOver(control, QString::number(numbers[attempt]));
        return true;
    }
    case Kind::checkBox:
    case Kind::radioButton: {
        if (attempt > 0)
            return false;
        // On the box itself: a wide check box answers clicks only on its box and title.
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(std::min(8, control->width() / 2), control->height() / 2));
        return true;
    }
    case Kind::popUp:
    case Kind::pullDown: {
        auto* button = static_cast<MenuButton*>(control);
        QList<QAction*> items = choosableItems(*button->menu(), kind == Kind::pullDown);
        // A pull-down's first item is its face, not one of its commands; a pop-up takes another item.
        if (kind == Kind::pullDown && !button->menu()->actions().isEmpty())
            items.removeAll(button->menu()->actions().first());
        // Each attempt takes the pop-up's next item, or the pull-down's next command.
        const int count = kind == Kind::pullDown ? int(items.size()) : int(items.size()) - 1;
        if (attempt >= count)
            return false;
        const int next = kind == Kind::pullDown ? attempt : int(items.indexOf(button->selectedItem())) + 1;
        QAction* target = items[next % items.size()];
        chooseInMenus([button] { QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center()); },
                      target);
        return true;
    }
    case Kind::comboBox: {
        auto* box = static_cast<QComboBox*>(control);
        if (attempt >= box->count() - 1)
            return false;
        box->setFocus();
        const int target = (box->currentIndex() + 1) % box->count();
        while (box->currentIndex() != target) {
            const int before = box->currentIndex();
            QTest::keyClick(box, target > before ? Qt::Key_Down : Qt::Key_Up);
            if (box->currentIndex() == before)
                return false;
        }
        return true;
    }
    case Kind::segmented: {
        auto* segments = static_cast<SegmentedControlBrick*>(control);
        if (attempt >= segments->segmentCount() - 1)
            return false;
        const int target = (segments->indexOfSelectedItem() + 1) % segments->segmentCount();
        QTest::mouseClick(segments, Qt::LeftButton, {}, segments->segmentRect(target).center());
        return true;
    }
    case Kind::spinBox: {
        // Up, and at the top twice down.
        if (attempt >= 2)
            return false;
        clickInto(control);
        for (int i = 0; i <= attempt; ++i)
            QTest::keyClick(control, attempt == 0 ? Qt::Key_Up : Qt::Key_Down);
        return true;
    }
    case Kind::stepper: {
        if (attempt >= 2)
            return false;
        // The upper arrow, then the lower.
        QTest::mouseClick(control, Qt::LeftButton, {},
                          attempt == 0 ? QPoint(control->width() / 2, 2) : QPoint(control->width() / 2, control->height() - 2));
        return true;
    }
    case Kind::slider: {
        auto* slider = static_cast<QAbstractSlider*>(control);
        slider->setFocus();
        QTest::keyClick(slider, slider->value() < slider->maximum() ? Qt::Key_PageUp : Qt::Key_PageDown);
        return attempt < 1;
    }
    case Kind::dataList: {
        // The first row dragged below the second, then back.
        auto* view = static_cast<QAbstractItemView*>(control);
        if (attempt >= 2 || !view->model() || view->model()->rowCount() < 2)
            return false;
        dragRow(*view, attempt == 0 ? 0 : 1, attempt == 0 ? 2 : 0);
        return true;
    }
    }
    return false;
}

// The choices of a control that may show other controls: every segment, every item of a short pop-up.
int modeChoices(QWidget* control, Kind kind)
{
    if (kind == Kind::segmented)
        return static_cast<SegmentedControlBrick*>(control)->segmentCount();
    if (kind == Kind::popUp) {
        const int count = int(choosableItems(*static_cast<MenuButton*>(control)->menu(), false).size());
        return count <= 4 ? count : 0;
    }
    if (kind == Kind::comboBox) {
        const int count = static_cast<QComboBox*>(control)->count();
        return count <= 4 ? count : 0;
    }
    return 0;
}

// Whether the control shows the choice (a segment, a pop-up item) now.
bool showsChoice(QWidget* control, Kind kind, int choice)
{
    if (kind == Kind::segmented)
        return static_cast<SegmentedControlBrick*>(control)->indexOfSelectedItem() == choice;
    if (kind == Kind::comboBox)
        return static_cast<QComboBox*>(control)->currentIndex() == choice;
    auto* button = static_cast<MenuButton*>(control);
    return choosableItems(*button->menu(), false).indexOf(button->selectedItem()) == choice;
}

void chooseChoice(QWidget* control, Kind kind, int choice)
{
    if (kind == Kind::segmented) {
        auto* segments = static_cast<SegmentedControlBrick*>(control);
        QTest::mouseClick(segments, Qt::LeftButton, {}, segments->segmentRect(choice).center());
    } else if (kind == Kind::comboBox) {
        auto* box = static_cast<QComboBox*>(control);
        box->setFocus();
        while (box->currentIndex() != choice) {
            const int before = box->currentIndex();
            QTest::keyClick(box, choice > before ? Qt::Key_Down : Qt::Key_Up);
            if (box->currentIndex() == before)
                break;
        }
    } else {
        auto* button = static_cast<MenuButton*>(control);
        QAction* target = choosableItems(*button->menu(), false).value(choice);
        chooseInMenus([button] { QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center()); },
                      target);
    }
}

bool matches(const char* pattern, const QString& text)
{
    // "*" stands for any text and "[a-z]" for one character of the range.
    QString expression = QRegularExpression::escape(QString::fromUtf8(pattern));
    expression.replace(u"\\*"_s, u".*"_s).replace(u"\\["_s, u"["_s).replace(u"\\]"_s, u"]"_s).replace(u"\\-"_s, u"-"_s);
    return QRegularExpression(u"\\A"_s + expression + u"\\z"_s).match(text).hasMatch();
}

const NoNameChange* find(const auto& table, const QString& step, const QString& control)
{
    for (const NoNameChange& entry : table)
        if (matches(entry.step, step) && matches(entry.control, control))
            return &entry;
    return nullptr;
}

const NoNameChange* noNameChange(const QString& step, const QString& control)
{
    return find(kNoNameChange, step, control);
}

const NoNameChange* unreachable(const QString& step, const QString& control)
{
    return find(kUnreachable, step, control);
}

// Closes any window that a control opens on its own (a dialog, a sheet): the walk notes it and goes on.
class DialogCloser {
public:
    DialogCloser()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                opened.append(dialog->windowTitle());
                dialog->reject();
            }
        });
        m_timer.start();
    }
    QStringList opened;

private:
    QTimer m_timer;
};

// The window writes the preferences to disk at every preview; in a folder in memory that costs next to
// nothing, and the walk previews often.
class PreferencesInMemory {
public:
    PreferencesInMemory()
    {
        if (!QFileInfo(u"/dev/shm"_s).isWritable())
            return;
        m_folder.emplace(u"/dev/shm/corvantis-walk-XXXXXX"_s);
        if (m_folder->isValid())
            UserDefaults::installStandard(new UserDefaults(m_folder->filePath(u"preferences.plist"_s)));
    }
    ~PreferencesInMemory()
    {
        if (m_folder && m_folder->isValid())
            UserDefaults::installStandard(nullptr);
    }
    PreferencesInMemory(const PreferencesInMemory&) = delete;
    PreferencesInMemory& operator=(const PreferencesInMemory&) = delete;

private:
    std::optional<QTemporaryDir> m_folder;
};

class EveryControlOfEveryPanel : public ::testing::TestWithParam<int> {
protected:
    static constexpr int kParts = 8;

    // The panel names of this part of the registry: every eighth, so that the long date panels, which
    // sort together, fall in different parts.
    static QStringList namesOfPart(int part)
    {
        const QStringList names = registeredActionPanelNames();
        QStringList mine;
        for (qsizetype i = part; i < names.size(); i += kParts)
            mine.append(names[i]);
        return mine;
    }

    // Walks the panel of the step; appends what went wrong.
    void walk(const QString& name, int index)
    {
        const QString folder = u"panel"_s + QString::number(index);
        QWidget* panel = window.openPaths(folder, makeFiles(window.tree, folder), stepsFor(name));
        if (!panel) {
            faults.append(name + u": the window did not show the panel"_s);
            return;
        }
        // The control, and for a mode control the choice, already walked.
        std::set<std::pair<QWidget*, int>> walked;
        QList<QPointer<QWidget>> seen;
        int visits = 0;
        while (visits++ < 400) {
            QWidget* next = nullptr;
            std::optional<Kind> nextKind;
            int nextChoice = -1;
            const QList<QWidget*> widgets = panel->findChildren<QWidget*>();
            // The fields and pop-ups first, then the switches, which may turn fields off.
            for (const bool toggles : {false, true}) {
                for (QWidget* widget : widgets) {
                    const std::optional<Kind> kind = kindOf(widget);
                    if (!kind)
                        continue;
                    if (!seen.contains(widget))
                        seen.append(widget);
                    // A segmented control chooses a pane: it is walked with the modes.
                    if (*kind == Kind::segmented)
                        continue;
                    if (toggles != (*kind == Kind::checkBox || *kind == Kind::radioButton) ||
                        !widget->isVisibleTo(&window.window()) || !widget->isEnabled() ||
                        walked.contains({widget, -1}))
                        continue;
                    // A checked radio button is walked when another of its group is chosen.
                    if (*kind == Kind::radioButton && static_cast<QRadioButton*>(widget)->isChecked())
                        continue;
                    next = widget;
                    nextKind = kind;
                    break;
                }
                if (next)
                    break;
            }
            // Every reachable control is walked: open the next mode, the pane's own before another pane.
            for (const bool panes : {false, true}) {
                for (QWidget* widget : next ? QList<QWidget*>() : widgets) {
                    const std::optional<Kind> kind = kindOf(widget);
                    if (!kind || panes != (*kind == Kind::segmented) || !widget->isVisibleTo(&window.window()) ||
                        !widget->isEnabled())
                        continue;
                    for (int choice = 0; choice < modeChoices(widget, *kind) && !next; ++choice) {
                        if (!walked.contains({widget, choice}) && !showsChoice(widget, *kind, choice)) {
                            next = widget;
                            nextKind = kind;
                            nextChoice = choice;
                        }
                    }
                    if (next)
                        break;
                }
            }
            if (!next)
                break;
            walked.insert({next, nextChoice});
            visit(name, panel, next, *nextKind, nextChoice);
        }
        for (const QPointer<QWidget>& widget : seen) {
            if (!widget || walked.contains({widget.data(), -1}) || kindOf(widget) == Kind::segmented)
                continue;
            const QString path = pathOf(widget, panel);
            if (!unreachable(name, path))
                unreached.append(name + u": "_s + path);
        }
        rename(name);
    }

    void visit(const QString& step, QWidget* panel, QWidget* control, Kind kind, int choice)
    {
        const QPointer<QWidget> guarded = control;
        const QString path = pathOf(control, panel);
        const QString what = step + u": "_s + QString::fromLatin1(kindName(kind)) + u" "_s + path;
        const QVariantMap parametersBefore = window.selectedStep().parameterList();
        const QStringList rowsBefore = window.previewRows();
        bool parameterChanged = false;
        bool namesChanged = false;
        if (choice >= 0) {
            chooseChoice(control, kind, choice);
            if (!window.settle())
                faults.append(what + u": the preview did not finish"_s);
            parameterChanged = window.selectedStep().parameterList() != parametersBefore;
            namesChanged = true;
        } else {
            // A control listed as changing no name needs no second value.
            const bool listed = noNameChange(step, path) != nullptr;
            for (int attempt = 0; guarded && !namesChanged && !(listed && parameterChanged); ++attempt) {
                if (!change(guarded, kind, attempt))
                    break;
                if (!window.settle())
                    faults.append(what + u": the preview did not finish"_s);
                parameterChanged = parameterChanged || window.selectedStep().parameterList() != parametersBefore;
                namesChanged = window.previewRows() != rowsBefore;
            }
        }
        ++walkedControls;
        if (!parameterChanged)
            faults.append(what + (choice >= 0 ? u" choice "_s + QString::number(choice) : QString()) +
                          u": the step's parameters did not change"_s);
        else if (!namesChanged) {
            if (!noNameChange(step, path))
                faults.append(what + u": the names did not change from "_s + rowsBefore.join(u" | "_s));
        }
    }

    // Rename puts the previewed names on disk.
    void rename(const QString& step)
    {
        QStringList shown = window.previewRows();
        shown.sort();
        const QStringList before = window.namesOnDisk();
        if (shown == before)
            return;
        if (!window.window().okButton->isEnabled()) {
            faults.append(step + u": Rename is disabled"_s);
            return;
        }
        QTest::mouseClick(window.window().okButton, Qt::LeftButton);
        if (!window.waitForRename(before)) {
            faults.append(step + u": Rename changed nothing on disk"_s);
            return;
        }
        if (window.namesOnDisk() != shown)
            faults.append(step + u": the disk holds "_s + window.namesOnDisk().join(u" | "_s) +
                          u", the preview showed "_s + shown.join(u" | "_s));
    }

    PreferencesInMemory preferences;
    WindowWithSteps window{true};
    DialogCloser dialogs;
    QStringList faults;
    QStringList unreached;
    int walkedControls = 0;
};

TEST_P(EveryControlOfEveryPanel, ReachesItsStepThePreviewAndTheDisk)
{
    const QStringList names = namesOfPart(GetParam());
    ASSERT_FALSE(names.isEmpty());
    int index = 0;
    for (const QString& name : names)
        walk(name, ++index);
    std::cout << names.size() << " panels, " << walkedControls << " changes\n";
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    EXPECT_TRUE(unreached.isEmpty()) << "never shown and enabled:\n" << unreached.join(u'\n').toStdString();
    if (!dialogs.opened.isEmpty())
        std::cout << "closed: " << dialogs.opened.join(u", "_s).toStdString() << "\n";
}

INSTANTIATE_TEST_SUITE_P(Registry, EveryControlOfEveryPanel, ::testing::Range(0, 8),
                         [](const ::testing::TestParamInfo<int>& part) {
                             return "Part" + std::to_string(part.param + 1) + "of8";
                         });

} // namespace
} // namespace corvantis::test
