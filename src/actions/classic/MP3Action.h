#pragma once

#include "actions/classic/TagBasedAction.h"

namespace corvantis {

// Names music files from their tags with up to five patterns tried in turn: "pattern", then the
// fallbacks "pattern1" to "pattern4", so a file without an album still gets a name from a shorter
// pattern. Only the last fallback may ask for the missing-tag alert, so with the default (empty) last
// fallback none is asked for. This class is "MP3 rename": the value replaces the fragment.
class MP3Action : public TagBasedAction {
public:
    MP3Action();

    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] bool usesMiniButtons() override { return true; }
    [[nodiscard]] bool usesMP3TagLibrary() override { return true; }
    [[nodiscard]] bool usesTagLibrary() override { return false; }
    [[nodiscard]] QString userDescription2() override;
    [[nodiscard]] QStringList tagPatterns() const override;

    // The value of the five patterns for the file: the first of "pattern" to "pattern3" that resolves to
    // a non-empty text, else whatever "pattern4" resolves to (possibly empty), else none.
    [[nodiscard]] std::optional<QString> getFormattedString(InputContext& input,
                                                            QStringList* missingTags = nullptr);
    [[nodiscard]] std::optional<QString> resolvedValue(InputContext& input,
                                                       QStringList* missingTags = nullptr) override;

    // Sets the five patterns to ready-made set 0 to 4 of the pattern pop-up; other items set nothing.
    void selectPattern(int item);

    [[nodiscard]] QString getPatternDescription();

protected:
    void prepareParameters() override;

    QString m_paramPattern1;
    QString m_paramPattern2;
    QString m_paramPattern3;
    QString m_paramPattern4;
};

// "Add MP3 to start": a non-empty value goes before the fragment.
class AddMP3ToStartAction : public MP3Action {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QString userDescription2() override;
    [[nodiscard]] std::optional<QString> resolvedValue(InputContext& input,
                                                       QStringList* missingTags = nullptr) override;

protected:
    [[nodiscard]] TextPlacement placement() const override { return TextPlacement::Front; }
};

// "Add MP3 to end": a non-empty value goes after the fragment.
class AddMP3ToEndAction : public AddMP3ToStartAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QString userDescription2() override;

protected:
    [[nodiscard]] TextPlacement placement() const override { return TextPlacement::End; }
};

// "Add MP3 at position": at "position" from the start ("mode" 0) or from the end.
class InsertMP3AtPositionAction : public MP3Action {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QString userDescription2() override;

protected:
    [[nodiscard]] TextPlacement placement() const override { return TextPlacement::AtPosition; }
};

// "Add MP3 to end of existing text": after the occurrence of "searchTerm" that "mode" picks.
class InsertMP3AfterExistingTextAction : public MP3Action {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QString userDescription2() override;

protected:
    [[nodiscard]] TextPlacement placement() const override { return TextPlacement::AfterExistingText; }
    [[nodiscard]] QString occurrenceDescription(const char* format);
};

// "Add MP3 in front of existing text".
class InsertMP3InFrontOfExistingTextAction : public InsertMP3AfterExistingTextAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QString userDescription2() override;

protected:
    [[nodiscard]] TextPlacement placement() const override { return TextPlacement::InFrontOfExistingText; }
};

} // namespace corvantis
