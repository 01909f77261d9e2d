#pragma once

#include "actions/modern/LinguisticTagger.h"
#include "platform/Result.h"

#include <QString>

#include <memory>

namespace corvantis {

// An English word-class tagger of our own: Viterbi over the word-tag counts and tag-tag transition
// probabilities of the Debian package liblingua-en-tagger-perl (its words.yml, tags.yml and
// unknown.yml, read at run time), with suffix classes for words it does not know. Tokens come from
// ICU word break, with contractions split off, "_" and "." separating the words of file names, and
// whitespace and punctuation as tokens of their own.
class EnglishTagger final : public LinguisticTagger {
public:
    struct Model;

    explicit EnglishTagger(std::shared_ptr<const Model> model);
    ~EnglishTagger() override;

    // Where the Debian package puts its data.
    [[nodiscard]] static QString defaultDataDirectory();
    // Reads the three data files of `directory`; a missing or unreadable file is an error naming it.
    [[nodiscard]] static Result<std::shared_ptr<const EnglishTagger>> load(const QString& directory);
    // The tagger of the default directory, read once per process on first use; every caller gets the
    // same tagger, or the same error.
    [[nodiscard]] static const Result<std::shared_ptr<const EnglishTagger>>& shared();

    [[nodiscard]] std::vector<LinguisticToken> tokens(const QString& text, unsigned options) const override;

private:
    std::shared_ptr<const Model> m_model;
};

} // namespace corvantis
