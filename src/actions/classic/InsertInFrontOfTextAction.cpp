/*
 * Inserts the typed text in front of a chosen occurrence of the search term. The parameters are
 * read once into members. processName composes the name and asks RenameActionHelper for the
 * occurrence. The virtual insertionIndexFor, which subclasses override, then picks the index. The
 * method records the insertion point in the source script and the inserted range in the result
 * script, then builds the new name.
 */
#include "actions/classic/InsertInFrontOfTextAction.h"

#include "actions/ActionStrings.h"
#include "actions/UnicodeText.h"

using namespace Qt::StringLiterals;

namespace corvantis {

QString InsertInFrontOfTextAction::actionName() const
{
    return u"Insert in front of text"_s;
}

QVariantMap InsertInFrontOfTextAction::defaultParameters() const
{
    QVariantMap parameters = BaseAction::defaultParameters();
    parameters.insert(u"text"_s, QString());
    parameters.insert(u"searchTerm"_s, QString());
    parameters.insert(u"mode"_s, qint64(0));
    parameters.insert(u"ignoreCase"_s, qint64(1));
    return parameters;
}

void InsertInFrontOfTextAction::prepareParameters()
{
    BaseAction::prepareParameters();
    // The search term is put in composed form, like the name in processName, so precomposed and
    // decomposed spellings of the same text can match.
    m_paramSearchTerm = composedForm(getParamString(u"searchTerm"_s));
    m_paramText = getParamString(u"text"_s);
    m_paramMode = getParamInt(u"mode"_s, 0);
    // Only exactly 1 turns case-insensitivity on; 2 or -1 give a mask of 0.
    m_paramMask = getParamInt(u"ignoreCase"_s, 1) == 1 ? 1u : 0u;
}

qint64 InsertInFrontOfTextAction::findInsertionPoint(const QString& name)
{
    ensureParametersPrepared();
    return RenameActionHelper::findInsertionPointIn(name, m_paramSearchTerm, m_paramMode, m_paramMask);
}

QString InsertInFrontOfTextAction::processName(const QString& fragment, const QString&, InputContext&,
                                               OutputContext& output)
{
    ensureParametersPrepared();
    // The composed name is returned even when there is no match.
    const QString name = composedForm(fragment);
    const std::optional<TextRange> occurrence =
        RenameActionHelper::findOccurrenceIn(name, m_paramSearchTerm, m_paramMode, m_paramMask);
    if (!occurrence)
        return name;
    // The virtual call lets a subclass move the text to another spot in the same occurrence.
    const qint64 index = insertionIndexFor(name, *occurrence);
    RenameActionHelper::addPositionToSourceNameChangeScriptInContext(index, output);
    // The result range starts at the insertion index and covers the inserted text's length in
    // UTF-16 units.
    RenameActionHelper::addRangeToResultNameChangeScriptInContext(index, m_paramText.size(), output);
    return RenameActionHelper::stringByInserting(name, index, m_paramText);
}

QString InsertInFrontOfTextAction::userDescription2()
{
    ensureParametersPrepared();
    QString description = ActionStrings::format(
        ActionStrings::userDescription("InsertInFrontOfTextAction.1"),
        {m_paramText, RenameActionHelper::descriptionForOccurrenceSearchMode(m_paramMode),
         m_paramSearchTerm});
    if (m_paramMask == 1)
        description += ActionStrings::userDescription("InsertInFrontOfTextAction.2");
    return description + u'.';
}

} // namespace corvantis
