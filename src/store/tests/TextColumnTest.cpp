#include "store/StoreTables.h"

#include <gtest/gtest.h>

#include <QString>

#include <vector>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

// A text column next to the plain list it should match, row for row, with every text read back; the
// texts packed, or kept whole.
class TextColumnTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam())
            column.keepTextsWhole();
    }
    void push(const QString& text)
    {
        column.push_back(text);
        expected.push_back(text);
    }
    void set(size_t row, const QString& text)
    {
        column.set(row, text);
        expected[row] = text;
    }
    void expectSame()
    {
        ASSERT_EQ(column.size(), expected.size());
        for (size_t row = 0; row < expected.size(); ++row) {
            const QString read = column[row];
            ASSERT_EQ(read.isNull(), expected[row].isNull()) << "row " << row;
            ASSERT_EQ(read, expected[row]) << "row " << row;
            const QString seen = column.visit(row, [](auto view) { return view.toString(); });
            ASSERT_EQ(seen, expected[row]) << "row " << row;
        }
    }

    TextColumn column;
    std::vector<QString> expected;
};

// Past one chunk of slots (4,096) and several blocks of characters.
constexpr size_t kRows = 10000;

QString textFor(size_t row)
{
    switch (row % 6) {
    case 0: return QString();                                          // no value
    case 1: return u""_s;                                              // an empty text is a value
    case 2: return u"IMG_%1.JPG"_s.arg(row);                           // Latin-1
    case 3: return u"Été %1 – café"_s.arg(row);                        // wider than Latin-1
    case 4: return u"stamp"_s;                                         // the same text again and again
    default: return QString(20000 + int(row % 7), QChar(u'a' + int(row % 26))); // a block of its own
    }
}

TEST_P(TextColumnTest, WritesOverwritesAndClearsReadBackAcrossChunksAndBlocks)
{
    for (size_t row = 0; row < kRows; ++row)
        push(textFor(row));
    expectSame();

    // Over each kind with each other kind: null to text, text to null, shared to own, short to long.
    for (size_t row = 0; row < kRows; ++row)
        set(row, textFor(row * 7 + 3));
    expectSame();
    for (size_t row = 0; row < kRows; row += 3)
        set(row, QString());
    expectSame();
    for (size_t row = 0; row < kRows; row += 2)
        set(row, u"stamp"_s);
    expectSame();

    column.clear();
    expected.clear();
    expectSame();
    for (size_t row = 0; row < 5000; ++row)
        push(textFor(row + 1));
    expectSame();
}

TEST_P(TextColumnTest, ManyOverwritesPackTheTextsWithoutChangingThem)
{
    for (size_t row = 0; row < kRows; ++row)
        push(u"first %1 ä"_s.arg(row));
    // Enough written over to pack the texts several times, with some rows dropped on the way.
    for (int round = 0; round < 20; ++round) {
        for (size_t row = size_t(round) % 3; row < kRows; row += 2)
            set(row, row % 11 == 0 ? QString() : u"round %1 row %2 名前"_s.arg(round).arg(row));
    }
    expectSame();
}

TEST_P(TextColumnTest, ATextReadOutlivesItsRowBeingWrittenOverAndTheColumnCleared)
{
    for (size_t row = 0; row < 100; ++row)
        push(u"kept %1"_s.arg(row));
    const QString read = column[42];
    const QString wide = (column.set(7, u"déjà vu 名"_s), column[7]);
    for (size_t row = 0; row < 100; ++row)
        column.set(row, QString(5000, u'x'));
    column.clear();
    EXPECT_EQ(read, u"kept 42"_s);
    EXPECT_EQ(wide, u"déjà vu 名"_s);
}

TEST_P(TextColumnTest, ASharedTextIsWrittenOverForNoRowButTheOneThatHoldsItLast)
{
    // Runs of one text share a slot: the slot given out last, or an earlier one. Each row of a run
    // written over in turn, down to the one that then holds it alone; shared again, let go, the
    // freed slots taken again.
    for (const QString& text : {u"a"_s, u"a"_s, u"a"_s, u"b"_s, u"b"_s, u"b"_s})
        push(text);
    const std::vector<std::pair<size_t, QString>> writes = {
        {4, u"c"_s}, {1, u"c"_s}, {3, u"a"_s}, {5, u"a"_s}, {0, u"b"_s}, {2, u"b"_s}, {2, QString()},
        {0, u"c"_s}, {0, u"c"_s}, {1, u"a"_s}, {2, u"a"_s}, {3, u"a"_s}, {4, u"a"_s}, {5, u"b"_s},
        {4, u"c"_s}, {3, QString()}, {2, QString()}, {1, u"c"_s}, {3, u"b"_s}, {2, u"b"_s}};
    for (const auto& [row, text] : writes) {
        set(row, text);
        expectSame();
    }
    // The sharing goes with a swap.
    TextColumn other = column.emptyLike();
    other.swap(column);
    other.set(3, u"d"_s);
    expected[3] = u"d"_s;
    column.swap(other);
    expectSame();
}

INSTANTIATE_TEST_SUITE_P(PackedOrWhole, TextColumnTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& kind) { return kind.param ? "Whole" : "Packed"; });

} // namespace
} // namespace corvantis
