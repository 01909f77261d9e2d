#include "store/StoreTables.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace corvantis {
namespace {

// Every row reads back what the model says, null and empty kept apart.
void expectRows(const ByteColumn& column, const std::vector<QByteArray>& model, const char* phase)
{
    ASSERT_EQ(column.size(), model.size()) << phase;
    for (size_t row = 0; row < model.size(); ++row) {
        const QByteArray read = column[row];
        ASSERT_EQ(read.isNull(), model[row].isNull()) << phase << ", row " << row;
        ASSERT_EQ(column.isNull(row), model[row].isNull()) << phase << ", row " << row;
        ASSERT_EQ(read, model[row]) << phase << ", row " << row;
    }
}

QByteArray script(const QByteArray& name, int step, int length)
{
    return "[[{\"name\":\"" + name + "\"},{\"range\":[" + QByteArray::number(step) + "," +
           QByteArray::number(length) + "]},{\"range\":[1,2]}],[{\"name\":\"" + name + "\"}]]";
}

TEST(ByteColumnTest, ValuesReadBackByteForByte)
{
    const QByteArray large(20000, 'x'); // a page of its own
    const std::vector<QByteArray> values = {
        QByteArray(3000, '['), // larger than the first pages
        QByteArray(),
        QByteArray("", 0),
        QByteArray("[0]"),
        script("IMG_0001.JPG", 8, 4),
        QByteArray("[{\"name\":\"\"}]"),
        QByteArray("[{\"nam"),                  // a run cut short
        QByteArray("]}]]}]\"}]\"},{\"\"},{\""), // runs back to back
        QByteArray("\xf5\xf7\xf8\xf9\xfe\xff\xff\xf8", 8), // the bytes runs are kept as
        QByteArray(R"([[{"name":""},{"exclusionRange":[8,4]},{"deletionRange":[0,1]}],[{"name":"x"},{"exclusionRange":[1,2]}]])"),
        QByteArray("a\0b\xff", 4),
        QByteArray("[{\"name\":\"caf\xc3\xa9\"},{\"position\":4}]"),
        large + "]}]" + large,
    };
    ByteColumn column;
    for (const QByteArray& value : values) {
        column.push_back(value);
        EXPECT_LE(column.liveBytes(), column.pageBytes());
    }
    expectRows(column, values, "appended");

    // Written over in turn, each row with the next value: in place, moved, or let go.
    std::vector<QByteArray> model = values;
    for (size_t row = 0; row < values.size(); ++row) {
        model[row] = values[(row + 1) % values.size()];
        column.set(row, model[row]);
    }
    expectRows(column, model, "written over");
}

TEST(ByteColumnTest, ManyRowsKeepTheirValuesThroughSharingOverwritingAndCompaction)
{
    // Many pages and several chunks of rows: runs of one shared value, then rounds of writes over
    // random rows with values of other sizes, clears and the shared value again, which leave most
    // bytes dead and so have the pages compacted between the reads.
    constexpr size_t kRows = 20000;
    std::mt19937 random(43);
    ByteColumn column;
    std::vector<QByteArray> model;
    const QByteArray sequence("[0]");
    for (size_t row = 0; row < kRows; ++row) {
        const QByteArray value =
            row % 1000 < 300 ? sequence : script("IMG_" + QByteArray::number(int(row)) + ".JPG", int(row % 7), 4);
        column.push_back(value);
        model.push_back(value);
    }
    expectRows(column, model, "appended");

    for (int round = 0; round < 12; ++round) {
        for (size_t write = 0; write < kRows; ++write) {
            const size_t row = random() % kRows;
            const unsigned pick = random() % 10;
            QByteArray value;
            if (pick == 0)
                value = QByteArray();
            else if (pick == 1)
                value = sequence;
            else if (pick != 2)
                value = script("F" + QByteArray::number(round) + QByteArray(int(random() % 40), 'n'), round, 3);
            column.set(row, value);
            model[row] = value;
        }
        expectRows(column, model, "after a round");
        // Dead bytes never come to outweigh the live ones by much: pages are let go or compacted.
        EXPECT_LE(column.pageBytes(), 3 * column.liveBytes() + (size_t(2) << 20)) << "round " << round;
    }

    // Two rows of three kept, as a table drops its dead rows: the values follow their rows.
    std::vector<int> kept;
    std::vector<QByteArray> keptModel;
    for (size_t row = 0; row < kRows; ++row) {
        if (row % 3 != 1) {
            kept.push_back(int(row));
            keptModel.push_back(model[row]);
        }
    }
    column.keepRows(kept);
    model = keptModel;
    expectRows(column, model, "rows kept");
    EXPECT_LE(column.pageBytes(), column.liveBytes() + (size_t(1) << 16));

    // The sequence on every row again, as a new pass would write it.
    for (size_t row = 0; row < model.size(); ++row) {
        column.set(row, sequence);
        model[row] = sequence;
    }
    expectRows(column, model, "all shared");
    EXPECT_LE(column.pageBytes(), size_t(2) << 20);

    ByteColumn other;
    other.swap(column);
    expectRows(other, model, "swapped");
    EXPECT_TRUE(column.empty());
    other.clear();
    EXPECT_EQ(other.size(), 0U);
    EXPECT_EQ(other.pageBytes(), 0U);
}

TEST(ByteColumnTest, ASharedValueIsWrittenOverForNoRowButTheOneThatHoldsItLast)
{
    // Three values of one packed size (a row holding its place alone takes another in place), run
    // by run so that consecutive rows share a place: the place given out last, or an earlier one.
    const QByteArray a("[1]"), b("[2]"), c("[3]");
    ByteColumn column;
    std::vector<QByteArray> model;
    for (const QByteArray& value : {a, a, a, b, b, b}) {
        column.push_back(value);
        model.push_back(value);
    }
    struct Write {
        size_t row;
        QByteArray value;
    };
    // Each row of a shared run written over in turn, down to the one that then holds it alone; shared
    // again by later writes, let go, the emptied places taken again.
    const std::vector<Write> writes = {{4, c}, {1, c}, {3, a}, {5, a}, {0, b}, {2, b}, {2, QByteArray()},
                                       {0, c}, {0, c}, {1, a}, {2, a}, {3, a}, {4, a}, {5, b}, {4, c},
                                       {3, QByteArray()}, {2, QByteArray()}, {1, c}, {3, b}, {2, b}};
    for (size_t i = 0; i < writes.size(); ++i) {
        column.set(writes[i].row, writes[i].value);
        model[writes[i].row] = writes[i].value;
        expectRows(column, model, ("write " + std::to_string(i)).c_str());
    }

    // The sharing follows the rows that are kept, in their new order, and a swap.
    column.keepRows({5, 3, 2, 0});
    model = {model[5], model[3], model[2], model[0]};
    expectRows(column, model, "rows kept");
    for (size_t row = 0; row < model.size(); ++row) {
        column.set(row, row % 2 == 0 ? a : c);
        model[row] = row % 2 == 0 ? a : c;
        expectRows(column, model, "written over after keeping rows");
    }
    ByteColumn other;
    other.swap(column);
    other.set(1, b);
    model[1] = b;
    expectRows(other, model, "swapped");
}

TEST(PlaceColumnTest, PlacesReadBackAsSetBeforeAndAfterOneNeedsEightBytes)
{
    // Page index plus one in the upper half, offset in the lower; the last two need more than 16 bits.
    const std::vector<quint64> places = {0,
                                         quint64(1) << 32,
                                         quint64(1) << 32 | 0xFFFF,
                                         quint64(0xFFFF) << 32 | 0x1234,
                                         quint64(0x10000) << 32,
                                         quint64(0x12345) << 32 | 0xFFFF};
    PlaceColumn column;
    std::vector<quint64> model;
    for (size_t i = 0; i < 4; ++i) {
        column.push_back(places[i]);
        model.push_back(places[i]);
    }
    column.set(0, places[3]);
    model[0] = places[3];
    column.set(1, places[4]); // the first that does not fit in 4 bytes
    model[1] = places[4];
    column.push_back(places[5]);
    model.push_back(places[5]);
    ASSERT_EQ(column.size(), model.size());
    for (size_t row = 0; row < model.size(); ++row)
        EXPECT_EQ(column[row], model[row]) << "row " << row;
}

} // namespace
} // namespace corvantis
