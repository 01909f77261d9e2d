// The files of a list in the order they were read, found in place in the store's table: the same order
// the store's own sort gives, whatever the places look like.
#include "engine/ReadOrder.h"
#include "store/ObjectStore.h"
#include "store/StoreTables.h"
#include "store/tests/StoreTestSupport.h"

#include <optional>
#include <shared_mutex>

using namespace corvantis;
using namespace corvantis::test;
using namespace Qt::StringLiterals;

namespace {

TEST(ReadOrderTest, GivesTheOrderOfTheStoresSortInEveryCase)
{
    struct Case {
        const char* what;
        std::vector<std::optional<qint64>> places; // of the files, in the order they are made
    };
    const std::vector<Case> cases{
        {"places ascending, as a walk gives them", {0, 1, 2, 3, 4, 5}},
        {"places out of order, with ties", {5, 3, 3, 0, 9, 3}},
        {"a file without a place", {0, 2, std::nullopt, 1, 4, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoreFixture store;
        StoreContext& context = store.main();
        for (size_t i = 0; i < c.places.size(); ++i) {
            auto file = addFile(context, u"/t/f"_s + QString::number(i));
            if (c.places[i])
                file->setManualOrder(quint64(*c.places[i]));
            else
                file->setValue(u"manualOrder"_s, QVariant());
        }
        expectOk(context.save());
        context.reset();
        // A selection that leaves a file out.
        for (const Predicate& selection : {Predicate(), Predicate::notEqual(u"name"_s, u"f3"_s)}) {
            const std::vector<int> rows = valueOf(rowsInReadOrder(context, selection));
            std::vector<qint64> ids;
            {
                std::shared_lock lock(context.store().lock());
                const TableData& data = context.store().table(EntityDescription::of(Entity::File).table());
                for (const int row : rows)
                    ids.push_back(data.idAt(row));
            }
            EXPECT_EQ(ids, valueOf(context.fetchIds(FetchRequest(Entity::File, selection,
                                                                 {SortDescriptor::by(u"manualOrder"_s)}))));
        }
    }
}

} // namespace
