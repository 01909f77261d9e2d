/*
 * Serves the global settings through the action parameter machinery. Defaults combine the base
 * action's with the settings' own. Each setter writes one key, either with setValueForKey, which
 * notifies observers, or with storeParameter, which stores quietly. Saving and loading hand the
 * whole action to the shared action list's preference storage.
 */
#include "engine/CVTSGlobalPreferencesPseudoAction.h"

#include "actions/classic/ActionList.h"

using namespace Qt::StringLiterals;

namespace corvantis {

QVariantMap CVTSGlobalPreferencesPseudoAction::defaultParameters() const
{
    QVariantMap parameters = BaseAction::defaultParameters();
    // QMap insert of a whole map replaces values on shared keys, so a settings default overrides a
    // base default of the same name.
    parameters.insert(GlobalSettings::defaultParameters());
    return parameters;
}

void CVTSGlobalPreferencesPseudoAction::setParameterList(const QVariantMap& parameters)
{
    BaseAction::setParameterList(parameters);
    // Written after the base call so that automatic sorting ends up on whatever the loaded
    // parameters held, and without notifying observers.
    storeParameter(u"automaticSorting"_s, true);
}

void CVTSGlobalPreferencesPseudoAction::setPreviewPaneWidthAsInt(int width)
{
    // Numeric settings are stored widened to qint64.
    setValueForKey(u"previewPaneWidth"_s, qint64(width));
}

void CVTSGlobalPreferencesPseudoAction::setPreviewModeAsInt(int mode)
{
    setValueForKey(u"previewMode"_s, qint64(mode));
}

void CVTSGlobalPreferencesPseudoAction::setShouldProcessFiles(bool process)
{
    // The processing flags are stored as the integers 0 and 1 rather than as Booleans.
    setValueForKey(u"processFiles"_s, qint64(process ? 1 : 0));
}

void CVTSGlobalPreferencesPseudoAction::setShouldProcessFolders(bool process)
{
    setValueForKey(u"processFolders"_s, qint64(process ? 1 : 0));
}

void CVTSGlobalPreferencesPseudoAction::setShouldProcessSubfolders(bool process)
{
    setValueForKey(u"processSubfolders"_s, qint64(process ? 1 : 0));
}

void CVTSGlobalPreferencesPseudoAction::setShowSidebar(bool show)
{
    // Unlike the processing flags, the sidebar flag is stored as a Boolean.
    setValueForKey(u"sidebar"_s, show);
}

void CVTSGlobalPreferencesPseudoAction::setLionMode()
{
    // Always writes renameMode 0 and notifies like the other notifying setters.
    setValueForKey(u"renameMode"_s, qint64(0));
}

void CVTSGlobalPreferencesPseudoAction::setLastAddDirectory(const QString& folder)
{
    storeParameter(u"lastAddDirectory"_s, folder);
}

void CVTSGlobalPreferencesPseudoAction::setShouldContinueAfterRename(bool continueAfterRename)
{
    storeParameter(u"continueAfterRename"_s, continueAfterRename);
}

void CVTSGlobalPreferencesPseudoAction::setAutomaticSorting(bool automatic)
{
    storeParameter(u"automaticSorting"_s, automatic);
}

void CVTSGlobalPreferencesPseudoAction::setShowIntermediateResultsColumn(bool show)
{
    // Stored as 0 or 1, while the neighbouring quiet setters store plain Booleans.
    storeParameter(u"showIntermediateResultsColumn"_s, qint64(show ? 1 : 0));
}

void CVTSGlobalPreferencesPseudoAction::saveToPreferences()
{
    // Stored under actionName(), the global settings name.
    ActionList::sharedActionList().saveActionParametersToPreferences(*this);
}

void CVTSGlobalPreferencesPseudoAction::loadFromPreferences()
{
    ActionList::sharedActionList().loadActionParametersFromPreferences(*this);
}

QString CVTSGlobalPreferencesPseudoAction::processNameWithPathWithInputContext(const QString& fragment,
                                                                              const QString&, InputContext&)
{
    // Returns the fragment unchanged, so the settings leave every name as it was.
    return fragment;
}

} // namespace corvantis
