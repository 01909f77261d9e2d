#pragma once

#include "store/StoreSchema.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace corvantis {

class StoreContext;

// One record of the object store as seen by one context. The context keeps one object per record
// (so two queries give the same object) for as long as someone holds it. Values are loaded on first
// use; a placeholder (fault) holds none. Writes go to the context, which keeps them until it saves or
// resets (a placeholder with unsaved changes gets them back when it is loaded again). A record
// object belongs to its context's thread.
class ManagedObject : public std::enable_shared_from_this<ManagedObject> {
public:
    virtual ~ManagedObject();
    ManagedObject(const ManagedObject&) = delete;
    ManagedObject& operator=(const ManagedObject&) = delete;

    [[nodiscard]] Entity entity() const { return m_entity; }
    [[nodiscard]] const EntityDescription& entityDescription() const { return *m_description; }
    [[nodiscard]] QString entityName() const { return entityDescription().name(); }
    [[nodiscard]] qint64 objectId() const { return m_id; }
    // None once the context has forgotten the object (reset, or its deletion was saved).
    [[nodiscard]] StoreContext* context() const { return m_context; }
    [[nodiscard]] bool isFault() const { return !m_values; }
    [[nodiscard]] bool isDeleted() const { return m_deleted; }
    // Inserted or changed and not yet saved.
    [[nodiscard]] bool hasChanges() const;

    // Key-value access by attribute name. A to-one relationship reads as the related record's id
    // (qint64), or an invalid value when there is none. An unknown key is logged and reads as
    // invalid; writing it does nothing. An invalid value removes the value (a Boolean or a pass
    // stamp goes back to its default).
    [[nodiscard]] QVariant value(const QString& key);
    void setValue(const QString& key, const QVariant& value);

    // The same by column index (the `NodeAttr`, `SourceItemAttr`, ... constants).
    [[nodiscard]] QVariant valueAt(int index);
    void setValueAt(int index, const QVariant& value);

    // Typed reads and writes by column index; no value reads as the empty text, false, 0 or none.
    [[nodiscard]] QString stringAt(int index);
    // The same without a copy, for a look at the text; it stays valid until the record is next
    // written, refaulted or let go.
    [[nodiscard]] const QString& stringRefAt(int index);
    [[nodiscard]] bool boolAt(int index) { return integerAt(index) != 0; }
    [[nodiscard]] qint64 integerAt(int index);
    [[nodiscard]] quint64 unsignedAt(int index) { return quint64(integerAt(index)); }
    [[nodiscard]] std::optional<double> doubleAt(int index);
    [[nodiscard]] QByteArray dataAt(int index);
    // A null text or array removes the value.
    void setStringAt(int index, const QString& text);
    void setBoolAt(int index, bool value) { setStoredAt(index, qint64(value ? 1 : 0)); }
    void setIntegerAt(int index, qint64 value) { setStoredAt(index, value); }
    void setDoubleAt(int index, double value) { setStoredAt(index, value); }
    void setDataAt(int index, const QByteArray& data);

    // "<entity> <id>: key = value, ..." for logs and the store dump.
    [[nodiscard]] QString description();

protected:
    ManagedObject(Entity entity, qint64 id, StoreContext* context);

    // The related record of a to-one column, loaded; none when there is none or it is gone.
    [[nodiscard]] std::shared_ptr<ManagedObject> relatedAt(int index);
    void setRelatedAt(int index, const ManagedObject* object);

private:
    friend class StoreContext;
    friend struct ManagedObjectDeleter;

    [[nodiscard]] int checkedIndex(const QString& key) const;
    // The kept value of the column (loading a placeholder first); none when the object is detached.
    [[nodiscard]] const StoredValue* storedAt(int index);
    void setStoredAt(int index, StoredValue value);

    Entity m_entity;
    const EntityDescription* m_description;
    qint64 m_id;
    StoreContext* m_context;
    // None while a placeholder; shared with the context's unsaved changes of the record.
    std::shared_ptr<RecordValues> m_values;
    bool m_deleted = false;
};

} // namespace corvantis
