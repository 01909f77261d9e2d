/*
 * Removes diacritical marks by running the text through an ICU transliterator that decomposes it,
 * drops nonspacing marks and recomposes it. processName then marks where the folded name differs
 * from the fragment. Each thread builds the transliterator lazily once and reuses it.
 */
#include "actions/classic/FoldStringAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// A transliterator is costly to build and must not be used by two threads at once.
icu::Transliterator* diacriticRemover()
{
    // The lambda runs only on the first call in each thread. If creation fails, null is stored,
    // and every later call in that thread gets null without another attempt.
    thread_local std::unique_ptr<icu::Transliterator> transliterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> created(icu::Transliterator::createInstance(
            icu::UnicodeString(u"NFD; [:Nonspacing Mark:] Remove; NFC"), UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(created) : nullptr;
    }();
    return transliterator.get();
}

} // namespace

QString FoldStringAction::actionName() const
{
    return u"Fold String"_s;
}

QString FoldStringAction::foldedString(const QString& text)
{
    icu::Transliterator* transliterator = diacriticRemover();
    // With no transliterator the text comes back unchanged instead of failing.
    if (!transliterator)
        return text;
    // QString and icu::UnicodeString both hold UTF-16, so the buffer is passed with its length in
    // code units. A precomposed "Café" is 4 units, decomposes to 5 and comes back as the 4-unit
    // "Cafe".
    icu::UnicodeString folded(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    transliterator->transliterate(folded);
    return QString(reinterpret_cast<const QChar*>(folded.getBuffer()), folded.length());
}

QString FoldStringAction::processName(const QString& fragment, const QString&, InputContext&,
                                      OutputContext& output)
{
    const QString folded = foldedString(fragment);
    RenameActionHelper::markDifferencesBetweenString(fragment, folded, output);
    return folded;
}

QString FoldStringAction::userDescription2()
{
    return ActionStrings::localized("Remove diacritical marks.");
}

} // namespace corvantis
