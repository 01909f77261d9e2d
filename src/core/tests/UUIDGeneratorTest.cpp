/*
 * Checks that the shared generator gives canonical upper-case version 4 UUIDs and 32-digit compact
 * forms, with no string repeated over 1000 rounds.
 */
#include "core/UUIDGenerator.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {

TEST(UUIDGenerator, CanonicalUpperCaseVersion4AndNeverRepeats)
{
    // The third group must start with 4 (the version) and the fourth with 8, 9, A or B (the
    // variant).
    const QRegularExpression canonical(u"^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"_s);
    const QRegularExpression bare(u"^[0-9A-F]{32}$"_s);
    QSet<QString> seen;
    auto& generator = UUIDGenerator::sharedInstance();
    for (int i = 0; i < 1000; ++i) {
        const QString uuid = generator.createUUID();
        const QString compact = generator.stringWithoutDashes();
        ASSERT_TRUE(canonical.match(uuid).hasMatch()) << uuid.toStdString();
        ASSERT_TRUE(bare.match(compact).hasMatch()) << compact.toStdString();
        seen << uuid << compact;
    }
    // 1000 rounds of two strings each: 2000 entries means no UUID and no compact form ever came
    // back twice.
    EXPECT_EQ(seen.size(), 2000);
}

} // namespace corvantis
