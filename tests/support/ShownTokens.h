#pragma once

#include "tags/ui/QVMixedTokenField.h"

#include <QStringList>

namespace corvantis::test {

// The pieces of the field drawn as tokens, in order. A tag name that is still plain text is not one,
// though the field's content lists it with the same text.
inline QStringList shownTokens(const QVMixedTokenField& field)
{
    const QString shown = field.toPlainText();
    QStringList tokens;
    qsizetype at = 0;
    for (const QString& piece : field.content()) {
        if (at < shown.size() && shown.at(at) == QChar::ObjectReplacementCharacter) {
            tokens.append(piece);
            ++at;
        } else {
            at += piece.size();
        }
    }
    return tokens;
}

} // namespace corvantis::test
