#pragma once

#include "ActionsTestSupport.h"

#include <algorithm>

namespace corvantis::test {

// One row of a table of back-end runs: an action by registry name with some parameters over one name.
struct ActionCase {
    const char* actionName;
    QVariantMap parameters;
    QString name;
    QString expected;
    // The step's own marks; the driver's exclusion ranges are left out.
    ChangeScript source;
    ChangeScript result;
};

inline ChangeScript withoutExclusions(ChangeScript script)
{
    std::erase_if(script, [](const ChangeScriptEntry& entry) {
        return entry.kind == ChangeScriptEntry::Kind::ExclusionRange;
    });
    return script;
}

// Runs every row through a back-end from the shared registry, with `path` as the file's path when set.
inline void expectRows(const std::vector<ActionCase>& rows, const QString& path = QString())
{
    for (const ActionCase& row : rows) {
        SCOPED_TRACE(std::string(row.actionName) + " on " + row.name.toStdString());
        std::unique_ptr<Action> action =
            ActionList::sharedActionList().newActionBackendForName(QString::fromUtf8(row.actionName));
        ASSERT_TRUE(action);
        action->setParameterList(row.parameters);
        const OutputContext output = runAction(*action, row.name, path);
        EXPECT_EQ(output.newName, row.expected);
        EXPECT_EQ(withoutExclusions(output.sourceNameChangeScript), row.source);
        EXPECT_EQ(withoutExclusions(output.resultNameChangeScript), row.result);
    }
}

struct DescriptionCase {
    const char* actionName;
    QVariantMap parameters;
    QString expected;
};

inline void expectDescriptions(const std::vector<DescriptionCase>& rows)
{
    for (const DescriptionCase& row : rows) {
        SCOPED_TRACE(row.actionName);
        std::unique_ptr<Action> action =
            ActionList::sharedActionList().newActionBackendForName(QString::fromUtf8(row.actionName));
        ASSERT_TRUE(action);
        action->setParameterList(row.parameters);
        EXPECT_EQ(action->userDescription2(), row.expected);
    }
}

} // namespace corvantis::test
