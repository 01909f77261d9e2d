#include "core/CaseFolding.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace corvantis {

QString caseFolded(const QString& text)
{
    if (text.isEmpty())
        return text;
    icu::UnicodeString folded(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    folded.foldCase(U_FOLD_CASE_DEFAULT);
    // Folding can leave decomposed sequences behind ("İ" folds to "i" and a combining dot).
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_SUCCESS(status)) {
        icu::UnicodeString composed = nfc->normalize(folded, status);
        if (U_SUCCESS(status))
            folded = composed;
    }
    return QString(reinterpret_cast<const QChar*>(folded.getBuffer()), folded.length());
}

} // namespace corvantis
