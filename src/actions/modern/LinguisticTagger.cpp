/*
 * Tag predicates for taggers. The separator test checks a range, so it holds only while the
 * separator tags stay contiguous in the enum.
 */
#include "actions/modern/LinguisticTagger.h"

namespace corvantis {

LinguisticTagger::~LinguisticTagger() = default;

bool isSeparatorTag(LinguisticTag tag)
{
    return tag >= LinguisticTag::SentenceTerminator && tag <= LinguisticTag::Other;
}

bool isNameTag(LinguisticTag tag)
{
    return tag == LinguisticTag::PersonalName || tag == LinguisticTag::PlaceName ||
           tag == LinguisticTag::OrganizationName;
}

} // namespace corvantis
