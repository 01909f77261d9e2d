/*
 * Sets up the application's command pop-up. The row factory fixes each row's symbol size, fonts
 * and margins, and the delegate supplies text colours and a 32-point search strip. The helper's
 * constructor builds a fixed-width content wall and a matching list, wraps them with the factory
 * and delegate in a CommandPopUpWindow, then tunes that window's controller. show() passes a
 * button to the controller's run().
 */
#include "commandwindow/ui/CommandWindowHelper.h"

#include "commandwindow/BrennicMatchingItemList.h"
#include "commandwindow/ui/MatchingLineFragment.h"

#include "toolkit/stylekit/Appearance.h"
#include "toolkit/stylekit/CVTSVersion10StyleKit.h"
#include "toolkit/Walls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QPalette>

namespace corvantis {

MatchingLineFragment* CVTSMatchingLineFragmentFactory::makeFragment()
{
    // The caller takes the new row. setUpRow reads these values to lay out the symbol areas, the
    // two label fonts and the top and bottom margins.
    auto* row = new CVTSMatchingLineFragment;
    row->imageSize = QSizeF(40, 40);
    row->displayStringFontSize = 13;
    row->byLineFontSize = 11;
    row->topInset = 6;
    row->bottomInset = 6;
    return row;
}

std::optional<QColor> CVTSPopUpWindowContentViewControllerDelegate::searchTextColor() const
{
    return QApplication::palette().color(QPalette::Active, QPalette::Text);
}

std::optional<QColor> CVTSPopUpWindowContentViewControllerDelegate::placeholderTextColor() const
{
    return CVTSVersion10StyleKit::commandSearchFieldInactive();
}

std::optional<QColor> CVTSPopUpWindowContentViewControllerDelegate::drillDownLabelTextColor() const
{
    return commandcolors::lightGrayColor();
}

std::optional<double> CVTSPopUpWindowContentViewControllerDelegate::searchAreaHeight() const
{
    return 32.0;
}

CVTSCommandWindowHelper::CVTSCommandWindowHelper(HostProvider hostProvider)
{
    auto* wall = new Wall;
    wall->setFixedWidth(400);
    wall->setMinimumHeight(200);
    wall->setObjectName(QStringLiteral("PopUpWindowContentViewController:ContentView"));
    wall->setInheritsFlipped(true);
    // The framed preview-pane background follows the appearance, which is checked on each paint,
    // and a translucent outline is drawn over it.
    wall->backgroundDrawingFunc = [](QPainter& painter, const QRectF& rect) {
        if (isInDarkMode())
            CVTSVersion10StyleKit::drawPreviewPaneRectInDarkModeWithFrame(painter, rect);
        else
            CVTSVersion10StyleKit::drawPreviewPaneRectWithFrame(painter, rect);
        // A frameless pop-up over a window of the same colour needs an edge of its own.
        QColor edge = commandcolors::labelColor();
        edge.setAlphaF(0.25f);
        painter.setPen(edge);
        painter.setBrush(Qt::NoBrush);
        // Inset by half a pixel so the one-pixel pen lies wholly inside the rect instead of being
        // half clipped at its edges.
        painter.drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    };
    // The host provider moves into the list. Eight matches are shown per page.
    auto list = std::make_shared<BrennicMatchingItemList>(std::move(hostProvider));
    list->setNumberOfDisplayedMatches(8);
    m_commandWindow = CommandPopUpWindow::make(wall, std::make_shared<CVTSMatchingLineFragmentFactory>(), list,
                                               std::make_shared<CVTSPopUpWindowContentViewControllerDelegate>());
    PopUpWindowContentViewController* controller = m_commandWindow->popUpContentViewController();
    controller->autoHideApp = false;
    controller->placeholderText = QApplication::translate("CVTSCommandWindowHelper",
                                                          "Start typing to filter entries..", "placeholder text");
    QFont placeholder = QApplication::font();
    placeholder.setPointSizeF(13);
    placeholder.setWeight(QFont::Normal);
    controller->placeholderFont = placeholder;
    // Sixty seconds: only a pause in typing this long makes the next key start a new search
    // instead of extending the current one.
    controller->setCustomKeystrokeDebouncerInterval(60);
}

CVTSCommandWindowHelper::~CVTSCommandWindowHelper()
{
    // The helper owns the window that make returned.
    delete m_commandWindow;
}

CVTSCommandWindowHelper& CVTSCommandWindowHelper::shared(HostProvider hostProvider)
{
    // Built on the first call with that call's provider; providers passed on later calls are
    // ignored.
    static CVTSCommandWindowHelper instance(std::move(hostProvider));
    return instance;
}

void CVTSCommandWindowHelper::show(QAbstractButton* searchButton)
{
    // Runs as a pop-up anchored to the button, without forcing the application to the front.
    m_commandWindow->popUpContentViewController()->run(true, searchButton, false);
}

} // namespace corvantis
