/*
 * Shared fixture and helpers for the action tests. The fixture gives each test a private
 * user-defaults file and makes sure the shared registry holds the classic family. runAction drives
 * one back-end the way the compute stage does, and short builders and printers make change scripts
 * easy to write and to read in assertions.
 */
#pragma once

#include "actions/ActionContext.h"
#include "actions/classic/ActionList.h"
#include "actions/classic/ClassicActions.h"
#include "platform/UserDefaults.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvantis::test {

// The shared registry with the classic family registered, and user defaults of the test's own.
class ActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a valid temporary folder there is nowhere private for preferences, so the test
        // stops here.
        ASSERT_TRUE(m_defaultsFolder.isValid());
        // Each test gets a fresh defaults file in its own temporary folder, so saved preferences
        // never carry from one test to the next.
        UserDefaults::installStandard(
            new UserDefaults(m_defaultsFolder.filePath(QStringLiteral("defaults.plist"))));
        // This runs in every test's SetUp on the same shared registry, so it is repeated many
        // times in one run.
        registerClassicActions(ActionList::sharedActionList());
    }

    // Uninstalls the defaults before the fixture's temporary folder is deleted.
    void TearDown() override { UserDefaults::installStandard(nullptr); }

    static ActionList& registry() { return ActionList::sharedActionList(); }

private:
    QTemporaryDir m_defaultsFolder;
};

// Runs one back-end over one name, the way the compute stage does.
inline OutputContext runAction(Action& action, const QString& name, const QString& path = QString())
{
    InputContext input;
    // Without a path the input path is /tmp/ followed by the name, for example /tmp/README.
    input.inputPath = path.isEmpty() ? QStringLiteral("/tmp/") + name : path;
    input.currentName = name;
    input.rank = 1;
    OutputContext output;
    action.executeWithInputContext(input, output);
    return output;
}

inline ChangeScriptEntry range(qint64 location, qint64 length)
{
    return {ChangeScriptEntry::Kind::Range, location, length};
}
inline ChangeScriptEntry position(qint64 location)
{
    return {ChangeScriptEntry::Kind::Position, location, 0};
}
inline ChangeScriptEntry exclusion(qint64 location, qint64 length)
{
    return {ChangeScriptEntry::Kind::ExclusionRange, location, length};
}
inline ChangeScriptEntry deletion(qint64 location, qint64 length)
{
    return {ChangeScriptEntry::Kind::DeletionRange, location, length};
}

} // namespace corvantis::test

namespace corvantis {
// Readable failure messages for scripts.
inline void PrintTo(const ChangeScriptEntry& entry, std::ostream* os)
{
    // Indexed by the enum's integer value, so this order must match the order of
    // ChangeScriptEntry::Kind.
    static const char* const kinds[] = {"range", "deletionRange", "position", "exclusionRange"};
    *os << "{" << kinds[int(entry.kind)] << ": " << entry.location << ", " << entry.length << "}";
}
} // namespace corvantis

// Placed in Qt's namespace so that argument-dependent lookup finds it for QString and failure
// messages show quoted text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE
