#pragma once

#include "store/StoreContext.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace corvantis {

// Walks the records a request matches in batches: the ordered ids are fetched once, and each batch
// is loaded by id. Between batches the caller may save, turn records into placeholders and reset
// the context; records deleted meanwhile are left out. A failed id query ends the walk at once
// (`error()` tells why), so a pass can never repeat itself.
template <class T> class RecordBatches {
public:
    RecordBatches(StoreContext& context, const FetchRequest& request, size_t batchSize)
        : m_context(context)
        , m_entity(request.entity)
        , m_batchSize(std::max<size_t>(batchSize, 1))
    {
        auto ids = context.fetchIds(request);
        if (ids)
            m_ids = std::move(ids).value();
        else
            m_error = ids.error();
    }

    [[nodiscard]] size_t count() const { return m_ids.size(); }
    [[nodiscard]] const std::optional<Error>& error() const { return m_error; }

    // The next batch into `batch`; false when the walk is over or a load failed.
    [[nodiscard]] bool next(std::vector<std::shared_ptr<T>>& batch)
    {
        batch.clear();
        while (!m_error && batch.empty() && m_next < m_ids.size()) {
            const size_t end = std::min(m_ids.size(), m_next + m_batchSize);
            const std::vector<qint64> ids(m_ids.begin() + qsizetype(m_next), m_ids.begin() + qsizetype(end));
            m_next = end;
            auto loaded = m_context.objectsWithIds<T>(m_entity, ids);
            if (!loaded)
                m_error = loaded.error();
            else
                batch = std::move(loaded).value();
        }
        return !batch.empty();
    }

private:
    StoreContext& m_context;
    Entity m_entity;
    size_t m_batchSize;
    std::vector<qint64> m_ids;
    size_t m_next = 0;
    std::optional<Error> m_error;
};

} // namespace corvantis
