/*
 * Test fixture that builds a composite rename list on the shared registry, after the processing
 * actions are registered there, and wraps it in an ActionListEditor that records onto the
 * fixture's own undo stack. SetUp must run in that order: base setup, registration, list creation
 * and `initialize()`, then the editor. Tests fill the list with `setSteps` and read it back
 * through `names()` and `current()`.
 */
#pragma once

#include "actions/classic/CompositeRenameAction.h"
#include "actions/tests/ActionsTestSupport.h"
#include "processing/ProcessingActions.h"
#include "processing/ui/ActionListEditor.h"

#include <QUndoStack>

namespace corvantis::test {

// An action list with its editor and undo stack; steps are given by action name.
class ActionListTest : public ActionsTest {
protected:
    void SetUp() override
    {
        ActionsTest::SetUp();
        // Registration comes before the list is built on the registry, so the list is created with
        // the processing actions already present.
        registerProcessingActions(registry());
        m_list = std::make_unique<CompositeRenameAction>(registry());
        m_list->initialize();
        m_editor = std::make_unique<ActionListEditor>(*m_list, registry(), m_undo);
    }

    void TearDown() override
    {
        // The editor was built with a reference to `*m_list`, so it is destroyed before the list.
        m_editor.reset();
        m_list.reset();
        ActionsTest::TearDown();
    }

    // Replaces the whole list in one call: each name becomes a step with an empty parameter map,
    // and `current` is stored as a 64-bit integer under "currentActionIndex".
    void setSteps(const QStringList& names, int current = 0)
    {
        QVariantList steps;
        for (const QString& name : names)
            steps.append(QVariantMap{{QStringLiteral("action name"), name},
                                     {QStringLiteral("action parameter list"), QVariantMap{}}});
        m_list->setFlatParameterList(QVariantMap{{QStringLiteral("currentActionIndex"), qint64(current)},
                                                 {QStringLiteral("composite actions array"), steps}});
    }

    [[nodiscard]] QStringList names() const
    {
        QStringList result;
        // Reads the list's own steps in order, so a test sees what the list holds and not what
        // `setSteps` was given.
        for (int i = 0; i < m_list->count(); ++i)
            result.append(m_list->actionAtIndex(i)->actionName());
        return result;
    }

    [[nodiscard]] int current() const { return m_list->getCurrentActionIndexAsInt(); }

    CompositeRenameAction& list() { return *m_list; }
    ActionListEditor& editor() { return *m_editor; }
    QUndoStack& undo() { return m_undo; }

private:
    // Declared first, so it is destroyed after the list and the editor that records onto it.
    QUndoStack m_undo;
    std::unique_ptr<CompositeRenameAction> m_list;
    std::unique_ptr<ActionListEditor> m_editor;
};

} // namespace corvantis::test
