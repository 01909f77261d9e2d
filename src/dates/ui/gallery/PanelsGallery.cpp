// Writes every newer action's parameter panel and the three panes of the date panel, light and dark,
// as a person sees them. Usage: panels-gallery FOLDER.
#include "actions/modern/CompletelyRenameAction.h"
#include "actions/modern/ConvertToLowerCaseAction.h"
#include "actions/modern/ConvertToSentenceCaseAction.h"
#include "actions/modern/ConvertToTitleCaseAction.h"
#include "actions/modern/ConvertToUpperCaseAction.h"
#include "actions/modern/DecodePercentEncodingAction.h"
#include "actions/modern/LexicalCaseConversionAction.h"
#include "actions/modern/ModernRegExAction.h"
#include "actions/modern/ModernRegExReplacementAction.h"
#include "actions/modern/ModernReplaceTextAction.h"
#include "actions/modern/RangeBasedDeletionAction.h"
#include "actions/modern/RangeBasedMovingAction.h"
#include "actions/ui/ActionPanels.h"
#include "dates/InsertDateAtPositionAction.h"
#include "dates/InsertDateNextToExistingTextAction.h"
#include "dates/ModernAddDateToFrontAction.h"
#include "dates/ModernDateAction.h"
#include "dates/ui/DatePanel.h"
#include "toolkit/SystemAppearance.h"

#include <QApplication>
#include <QDir>
#include <QStyleFactory>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

using namespace corvantis;
using namespace Qt::StringLiterals;

namespace {

// A named screenshot recipe: make builds a new action on each call, so the light and dark passes
// each get their own instance and no action state carries over between pictures.
struct Shot {
    QString name;
    std::function<std::unique_ptr<Action>()> make;
};

// Returns a factory that creates a T, lets setUp put non-default values into it, and hands it back
// as a plain Action; setUp is captured by value, so the factory stays usable after this call
// returns.
template <typename T, typename F> Shot shot(const QString& name, F setUp)
{
    return {name, [setUp] {
                auto action = createAction<T>();
                setUp(*action);
                return std::unique_ptr<Action>(std::move(action));
            }};
}
// With no setUp the action keeps the values createAction gives it, so the picture shows the panel
// in its starting state.
template <typename T> Shot shot(const QString& name)
{
    return shot<T>(name, [](T&) {});
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The style is set before any widget exists, so every panel in both passes is drawn with
    // Fusion.
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    // With no argument the pictures go to the current directory; the folder is not created here,
    // so a missing folder makes every save fail and be counted.
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"."_s);
    // Both registrations must run before makeActionPanel is first called in the loop below.
    registerModernActionPanels();
    registerDatePanels();

    // Each entry's name becomes the middle of its file name; the same action type may appear more
    // than once with different setups, as the replace-text and date entries do.
    const std::vector<Shot> shots{
        shot<CompletelyRenameAction>(u"completely-rename"_s,
                                     [](CompletelyRenameAction& a) { a.paramNewNameVariable()->setValue(u"Invoice"_s); }),
        shot<DecodePercentEncodingAction>(u"decode-percent"_s),
        shot<ModernRegExAction>(u"regex-substitution"_s,
                                [](ModernRegExAction& a) {
                                    a.paramSearchPattern->setValue(u"(\\d+)_(ab"_s);
                                    a.paramReplacementTerm->setValue(u"$2-$1"_s);
                                }),
        shot<ModernRegExReplacementAction>(u"regex-replacement"_s,
                                           [](ModernRegExReplacementAction& a) {
                                               a.paramSearchPattern->setValue(u"IMG_(\\d+)"_s);
                                               a.paramReplacementTerm->setValue(u"Photo $1"_s);
                                           }),
        shot<ModernReplaceTextAction>(u"replace-text-simple"_s),
        shot<ModernReplaceTextAction>(u"replace-text-advanced"_s,
                                      [](ModernReplaceTextAction& a) {
                                          a.mode->setValue(ModernReplaceTextMode::advanced);
                                          a.replaceItemList->setValue(
                                              {a.makeItem(u"IMG"_s, u"Photo"_s), a.makeItem(u"_"_s, u" "_s)});
                                      }),
        shot<LexicalCaseConversionAction>(u"lexical-case"_s),
        shot<ConvertToUpperCaseAction>(u"uppercase-simple"_s),
        shot<ConvertToLowerCaseAction>(u"lowercase-advanced"_s,
                                       [](ConvertToLowerCaseAction& a) {
                                           a.setMode(ConversionLimitsMode::advanced);
                                           a.advanced().mainFromSelector->setValue(MainAdvancedFromSelectorEnum::occurence);
                                           a.advanced().mainToSelector->setValue(MainAdvancedToSelectorEnum::numberOfCharacters);
                                       }),
        shot<ConvertToTitleCaseAction>(u"title-case"_s),
        shot<ConvertToSentenceCaseAction>(u"sentence-case"_s),
        shot<RangeBasedDeletionAction>(u"delete-range"_s),
        shot<RangeBasedMovingAction>(u"move-range"_s,
                                     [](RangeBasedMovingAction& a) {
                                         a.advanced().mainToSelector->setValue(MainAdvancedToSelectorEnum::position);
                                     }),
        shot<ModernDateAction>(u"date-simple"_s),
        shot<ModernDateAction>(u"date-custom"_s,
                               [](ModernDateAction& a) {
                                   // Moves the date panel to the advanced choice and sets several
                                   // advanced fields away from their starting values, so this
                                   // picture differs from date-simple.
                                   a.panelOption->setValue(DatePanelMainSelectionEnum::advanced);
                                   a.advanced->clockMode->setValue(ClockModeEnum::clock12h);
                                   a.advanced->monthAsNumber->setValue(MonthAsNumbers::names);
                                   a.advanced->timeZoneAdjustmentMode->setValue(TimeZoneAdjustmentChoiceEnum::addHours);
                                   a.advanced->timeZoneFileExtensionMode->setValue(
                                       TimeZoneAdjustmentFileExtensionMode::specificFileExtensions);
                               }),
        shot<ModernDateAction>(u"date-night"_s,
                               [](ModernDateAction& a) {
                                   // Picks the night-mode choice and sets its own monthAsNumber,
                                   // which is a separate field from the advanced one.
                                   a.panelOption->setValue(DatePanelMainSelectionEnum::nightMode);
                                   a.nightMode->monthAsNumber->setValue(MonthAsNumbers::names);
                               }),
        shot<ModernAddDateToFrontAction>(u"date-add-to-front"_s),
        shot<InsertDateAtPositionAction>(u"date-at-position"_s),
        shot<InsertDateAfterExistingTextAction>(u"date-after-text"_s),
    };

    QTextStream out(stdout);
    int failures = 0;
    // The palette is applied before any panel of the pass is built, so every shot is written
    // twice, once per palette.
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? darkPalette() : lightPalette());
        for (const Shot& s : shots) {
            // The action is declared before the window, so at the end of each iteration the window
            // and its panel are destroyed first and the action after them.
            const std::unique_ptr<Action> action = s.make();
            QWidget window;
            window.setAutoFillBackground(true);
            // The layout takes the window as its parent, so the window owns it and deletes it
            // together with the panel.
            auto* layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            QWidget* panel = makeActionPanel(*action);
            layout->addWidget(panel);
            // The width is at least 560 pixels: a hint of 480 gives 560, while a hint of 700 keeps
            // 700; the height always follows the hint.
            window.resize(std::max(560, window.sizeHint().width()), window.sizeHint().height());
            window.show();
            // Handles the pending show and layout events so that grab captures the finished panel.
            QApplication::processEvents();
            // For example, the night-mode date shot in the dark pass is written as
            // panel-date-night-dark.png.
            const QString path = folder.filePath(u"panel-%1-%2.png"_s.arg(s.name, dark ? u"dark"_s : u"light"_s));
            // Only saved paths are printed; a failed save adds to the count and the loop carries
            // on with the next shot.
            if (window.grab().save(path))
                out << path << '\n';
            else
                ++failures;
        }
    }
    // The exit code is 1 if even one of the pictures could not be saved.
    return failures == 0 ? 0 : 1;
}
