#pragma once

#include <QApplication>
#include <QLabel>
#include <QTextDocument>
#include <QToolTip>

namespace corvantis::test {

// What a label puts on the screen of its text, read the way the label reads it: plain text as it
// stands; markup (set, or guessed for automatic text) as its document's text, where a picture is the
// object replacement character and a link shows only its words.
inline QString shownText(const QLabel& label)
{
    const Qt::TextFormat format = label.textFormat();
    const bool markup =
        format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(label.text()));
    if (!markup)
        return label.text();
    QTextDocument document;
    document.setHtml(label.text());
    return document.toPlainText();
}

// Shows the tool tip as a view would and answers what its label shows.
inline QString shownToolTip(const QString& tip)
{
    QToolTip::showText(QPoint(100, 100), tip);
    QString shown;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* label = qobject_cast<QLabel*>(widget);
            label && widget->objectName() == QLatin1String("qtooltip_label") && widget->isVisible())
            shown = shownText(*label);
    }
    QToolTip::hideText();
    return shown;
}

} // namespace corvantis::test
