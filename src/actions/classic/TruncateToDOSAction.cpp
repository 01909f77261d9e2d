/*
 * Shortens a fragment toward the 8.3 shape: up to eight units before the last dot, then the dot
 * and up to three units after it. It uses TruncateAction's boundary search so no composed
 * character is split, and records both kept ranges in the source change script.
 */
#include "actions/classic/TruncateToDOSAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"
#include "actions/classic/TruncateAction.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {
constexpr qsizetype kBaseLength = 8;
// The "." and three characters.
constexpr qsizetype kExtensionLength = 4;
} // namespace

QString TruncateToDOSAction::actionName() const
{
    return u"Truncate to DOS"_s;
}

QString TruncateToDOSAction::processName(const QString& fragment, const QString&, InputContext&,
                                         OutputContext& output)
{
    const qsizetype length = fragment.size();
    // The last dot splits the name. For example, "report.final.docx" keeps "report.f" (8 of the 12
    // units before the dot) and ".doc", giving "report.f.doc".
    const qsizetype dot = fragment.lastIndexOf(u'.');
    if (dot < 0) {
        // Without a dot, the whole fragment is treated as the base and cut to eight units.
        const qsizetype kept = TruncateAction::characterBoundaryAtOrBefore(fragment, kBaseLength);
        RenameActionHelper::addRangeToSourceNameChangeScriptInContext(0, kept, output);
        return fragment.left(kept);
    }
    const qsizetype base = TruncateAction::characterBoundaryAtOrBefore(fragment, std::min(dot, kBaseLength));
    const qsizetype extensionEnd =
        TruncateAction::characterBoundaryAtOrBefore(fragment, dot + std::min(length - dot, kExtensionLength));
    // Clamped so the extension length is never negative.
    const qsizetype extension = std::max<qsizetype>(extensionEnd - dot, 0);
    RenameActionHelper::addRangeToSourceNameChangeScriptInContext(0, base, output);
    RenameActionHelper::addRangeToSourceNameChangeScriptInContext(dot, extension, output);
    return fragment.left(base) + fragment.mid(dot, extension);
}

QString TruncateToDOSAction::userDescription2()
{
    return ActionStrings::localized("Truncate to DOS 8.3 format.");
}

} // namespace corvantis
