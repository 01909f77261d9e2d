#pragma once

#include "actions/classic/BaseAction.h"

namespace corvantis {

// "Convert to NTFS": makes whole names acceptable to Windows NTFS and SMB shares. Characters Windows
// refuses become "fillerCharacter", outer spaces and a final "." are replaced, an empty name gets the
// filler, and a reserved device name ("CON", "LPT1", ...) gets a filler appended. The steps repeat
// until the name no longer changes.
class ConvertToNTFSAction : public BaseAction {
public:
    ConvertToNTFSAction();

    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] bool isFragmentSelectionSupported() override { return false; }
    [[nodiscard]] QString processNameWithPathWithInputContext(const QString& fragment, const QString& path,
                                                              InputContext& input) override;
    [[nodiscard]] QString userDescription2() override;

    [[nodiscard]] const QString& illegalCharacters() const { return m_illegalCharacters; }
    // One round of the rules.
    [[nodiscard]] QString processTheNameOneTime(const QString& name) const;

protected:
    void prepareParameters() override;

private:
    [[nodiscard]] QString recursivelyReplaceTrailingSpaces(const QString& name) const;
    [[nodiscard]] QString recursivelyReplaceLeadingSpaces(const QString& name) const;

    QString m_illegalCharacters;
    QString m_paramFillerCharacter;
    QString m_paramComputedFillerCharacterForLastCharacter;
    QString m_paramComputedFillerCharacterForMakingAUniqueName;
    QString m_paramComputedFillerCharacterForReplacingLeadingAndTrailingSpaces;
};

} // namespace corvantis
