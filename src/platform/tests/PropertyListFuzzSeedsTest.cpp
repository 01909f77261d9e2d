/*
 * Runs the property-list fuzz entry point over every file in the seed corpus, then over 300 random
 * mutations of each. This exercises the parse and write-back path without a fuzzing engine. The
 * fixed random seed makes every run apply the same edits.
 */
#include <QByteArray>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "platform/PropertyList.h"

#include <cstdint>
#include <random>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Hands the bytes to the fuzz target unchanged; its return value is always 0, so only a crash or
// sanitizer report fails the test.
void load(const QByteArray& bytes)
{
    (void)LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                 size_t(bytes.size()));
}

} // namespace

// A short, repeatable fuzz run: every seed as it is, then mutated a few hundred times each.
TEST(PropertyListFuzzSeeds, TheLoaderSurvivesEverySeedAndItsMutations)
{
    const QDir corpus(QStringLiteral(CORVANTIS_PLIST_CORPUS));
    const QStringList seeds = corpus.entryList(QDir::Files, QDir::Name);
    ASSERT_GE(seeds.size(), 5);
    std::mt19937 random(20261214);
    for (const QString& seed : seeds) {
        SCOPED_TRACE(seed.toStdString());
        QFile file(corpus.filePath(seed));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The seeds that once crashed the program are refused; the well-formed ones read.
        EXPECT_EQ(plist::parse(bytes).ok(), seed.startsWith(u"flat-list"_s));
        load(bytes);
        for (int round = 0; round < 300; ++round) {
            QByteArray mutant = bytes;
            // One to four edits per mutant; the loop stops early once an edit empties the buffer,
            // since no position can be drawn from an empty array.
            const int edits = 1 + int(random() % 4);
            for (int edit = 0; edit < edits && !mutant.isEmpty(); ++edit) {
                const qsizetype at = qsizetype(random() % quint32(mutant.size()));
                // Each edit does one of four things: overwrite one byte, cut the tail at the
                // position, remove up to 15 bytes there, or insert a copy of up to 8 bytes taken
                // from another random position.
                switch (random() % 4) {
                case 0:
                    mutant[at] = char(random());
                    break;
                case 1:
                    mutant.truncate(at);
                    break;
                case 2:
                    mutant.remove(at, qsizetype(random() % 16));
                    break;
                default:
                    mutant.insert(at, mutant.mid(qsizetype(random() % quint32(mutant.size())), 8));
                    break;
                }
            }
            load(mutant);
        }
    }
}

} // namespace corvantis
