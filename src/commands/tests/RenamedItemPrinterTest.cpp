// The lines of the items a rename renamed, as the command prints them: in the order of reading,
// each name given back whole from what is kept of it.
#include "commands/RenamedItemPrinter.h"

#include <QByteArrayList>

#include <gtest/gtest.h>

#include <cstdio>

using namespace corvantis;
using namespace corvantis::app;
using namespace Qt::StringLiterals;

namespace {

class RenamedItemPrinterTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(m_file, nullptr); }
    void TearDown() override
    {
        if (m_file)
            std::fclose(m_file);
    }

    // What was written so far.
    QByteArray written() const
    {
        std::fflush(m_file);
        const long size = std::ftell(m_file);
        QByteArray bytes(qsizetype(size), '\0');
        std::rewind(m_file);
        EXPECT_EQ(std::fread(bytes.data(), 1, size_t(size), m_file), size_t(size));
        std::fseek(m_file, 0, SEEK_END);
        return bytes;
    }

    std::FILE* m_file = std::tmpfile();
};

RenamedItem item(quint64 place, const QString& folder, const QByteArray& oldName, const QByteArray& newName)
{
    return RenamedItem{place, folder, oldName, newName};
}

TEST_F(RenamedItemPrinterTest, NamesComeBackWholeWhateverTheyShareWithTheOldOnes)
{
    const QByteArray longName(300, 'n');
    struct Case {
        QByteArray oldName;
        QByteArray newName;
        QByteArray printed; // the new name as printed
    };
    const std::vector<Case> cases{
        {"IMG_0001.JPG", "IMG_0001_x.JPG", "IMG_0001_x.JPG"}, // keeps the start and the end
        {"IMG_0001_x.JPG", "IMG_0001.JPG", "IMG_0001.JPG"},   // shorter
        {"aa", "aaa", "aaa"},                                 // the kept start and end would overlap
        {"aaa", "a", "a"},
        {"abc", "xyz", "xyz"},                                // nothing kept
        {"a.txt", "A.txt", "A.txt"},                          // only the case changes
        {"tab\there", "tab\there2", "tab\\there2"},           // escaped, both names
        {"caf\xC3\xA9", "caf\xC3\xA9s", "caf\xC3\xA9s"},      // not ASCII
        {longName, longName + "_x", longName + "_x"},         // sizes beyond one byte
        {"short", longName, longName},
        {longName, "short", "short"},
    };
    RenamedItemPrinter printer(m_file);
    QList<RenamedItem> items;
    QByteArray expected;
    for (size_t i = 0; i < cases.size(); ++i) {
        items.append(item(i, u"/tree"_s, cases[i].oldName, cases[i].newName));
        const QByteArray oldPrinted = cases[i].oldName.contains('\t') ? QByteArray("tab\\there") : cases[i].oldName;
        expected += "/tree/" + oldPrinted + '\t' + cases[i].printed + '\n';
    }
    printer.add(items);
    printer.printAll();
    EXPECT_EQ(written(), expected);
    EXPECT_EQ(printer.printed(), cases.size());
}

TEST_F(RenamedItemPrinterTest, LinesGoOutInTheOrderOfReadingOnceNothingCanComeBefore)
{
    RenamedItemPrinter printer(m_file);
    // Renamed deepest first: the items read first come last and hold the lines back.
    printer.add({item(3, u"/t/a"_s, "c", "c2"), item(2, u"/t/a"_s, "b", "b2"), item(5, u"/t/b"_s, "e", "e2")});
    printer.printBelow(1);
    EXPECT_EQ(written(), QByteArray());
    // Items of the same place keep the order they came in; a folder may come back after another.
    printer.add({item(4, u"/t/a"_s, "d", "d2"), item(4, u"/t/a"_s, "d1", "d3"), item(1, u"/t"_s, "a", "a2")});
    printer.printBelow(4);
    EXPECT_EQ(written(), QByteArray("/t/a\ta2\n"
                                    "/t/a/b\tb2\n"
                                    "/t/a/c\tc2\n"));
    printer.add({item(6, u"/t/b"_s, "f", "f2")});
    printer.printAll();
    EXPECT_EQ(written(), QByteArray("/t/a\ta2\n"
                                    "/t/a/b\tb2\n"
                                    "/t/a/c\tc2\n"
                                    "/t/a/d\td2\n"
                                    "/t/a/d1\td3\n"
                                    "/t/b/e\te2\n"
                                    "/t/b/f\tf2\n"));
    EXPECT_EQ(printer.printed(), 7u);
}

TEST_F(RenamedItemPrinterTest, ALongRunPrintedAsItGoesKeepsTheNamesNotYetWritten)
{
    // Enough names to fill several blocks of the printer's store, written while later ones come.
    constexpr int kBatch = 1000;
    constexpr int kItems = 150 * kBatch;
    RenamedItemPrinter printer(m_file);
    const auto oldName = [](int i) -> QByteArray { return "IMG_" + QByteArray::number(i) + ".JPG"; };
    const auto newName = [](int i) -> QByteArray { return "IMG_" + QByteArray::number(i) + "_x.JPG"; };
    for (int first = 0; first < kItems; first += kBatch) {
        QList<RenamedItem> items;
        for (int i = first + kBatch; i-- > first;)
            items.append(item(quint64(i), u"/f"_s + QString::number(i / 300), oldName(i), newName(i)));
        printer.add(items);
        // Every other batch waits for the next one.
        printer.printBelow(quint64(first / kBatch % 2 ? first + kBatch : first));
    }
    printer.printAll();
    QByteArray expected;
    for (int i = 0; i < kItems; ++i)
        expected += "/f" + QByteArray::number(i / 300) + '/' + oldName(i) + '\t' + newName(i) + '\n';
    EXPECT_EQ(written(), expected);
}

} // namespace
