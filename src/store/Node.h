#pragma once

#include "store/ManagedObject.h"
#include "platform/Result.h"

#include <memory>
#include <vector>

namespace corvantis {

// An item of the folder hierarchy: the record class of `GhostNode` and the base of `FileMO`.
class Node : public ManagedObject {
public:
    [[nodiscard]] bool isFile() const { return entity() == Entity::File; }
    [[nodiscard]] bool isGhostNode() const { return entity() == Entity::GhostNode; }

    [[nodiscard]] QString fullPath() { return stringAt(NodeAttr::fullPath); }
    void setFullPath(const QString& path) { setStringAt(NodeAttr::fullPath, path); }
    [[nodiscard]] QString name() { return stringAt(NodeAttr::name); }
    void setName(const QString& name) { setStringAt(NodeAttr::name, name); }
    // Null for a ghost node, which has no new name.
    [[nodiscard]] QString finalName() { return stringAt(NodeAttr::finalName); }
    void setFinalName(const QString& name) { setStringAt(NodeAttr::finalName, name); }
    [[nodiscard]] bool diff() { return boolAt(NodeAttr::diff); }
    void setDiff(bool diff) { setBoolAt(NodeAttr::diff, diff); }
    [[nodiscard]] bool treatAsFolder() { return boolAt(NodeAttr::treatAsFolder); }
    void setTreatAsFolder(bool folder) { setBoolAt(NodeAttr::treatAsFolder, folder); }
    [[nodiscard]] bool root() { return boolAt(NodeAttr::root); }
    void setRoot(bool root) { setBoolAt(NodeAttr::root, root); }
    [[nodiscard]] QString stageFlag() { return stringAt(NodeAttr::stageFlag); }
    void setStageFlag(const QString& stamp) { setStringAt(NodeAttr::stageFlag, stamp); }
    [[nodiscard]] QString secondaryStageFlag() { return stringAt(NodeAttr::secondaryStageFlag); }
    void setSecondaryStageFlag(const QString& stamp) { setStringAt(NodeAttr::secondaryStageFlag, stamp); }
    [[nodiscard]] qint64 depth() { return integerAt(NodeAttr::depth); }
    void setDepth(qint64 depth) { setIntegerAt(NodeAttr::depth, depth); }
    [[nodiscard]] bool canBeRenamedIndependently() { return boolAt(NodeAttr::canBeRenamedIndependently); }
    void setCanBeRenamedIndependently(bool independent)
    {
        setBoolAt(NodeAttr::canBeRenamedIndependently, independent);
    }
    [[nodiscard]] bool mustBeSwapped() { return boolAt(NodeAttr::mustBeSwapped); }
    void setMustBeSwapped(bool swapped) { setBoolAt(NodeAttr::mustBeSwapped, swapped); }
    // "device:inode" of the item when it was read; empty when not known.
    [[nodiscard]] QString fileIdentity() { return stringAt(NodeAttr::fileIdentity); }
    void setFileIdentity(const QString& identity) { setStringAt(NodeAttr::fileIdentity, identity); }

    // The folder node that contains the item; none for a ghost node.
    [[nodiscard]] std::shared_ptr<Node> parent();
    [[nodiscard]] qint64 parentId() { return integerAt(NodeAttr::parent); }
    void setParent(const Node* parent) { setRelatedAt(NodeAttr::parent, parent); }
    // The nodes whose parent is this one, in insertion order.
    [[nodiscard]] Result<std::vector<std::shared_ptr<Node>>> children();
    [[nodiscard]] Result<qint64> childCount();

    // The rename-order pair, one-to-one both ways: when A cannot be renamed before B, B must be
    // renamed before A. Setting one side clears the previous partner of both.
    [[nodiscard]] std::shared_ptr<Node> cannotBeRenamedBefore();
    void setCannotBeRenamedBefore(const Node* other);
    [[nodiscard]] std::shared_ptr<Node> mustBeRenamedBefore();
    void setMustBeRenamedBefore(Node* other);

protected:
    friend class StoreContext;
    using ManagedObject::ManagedObject;
};

} // namespace corvantis
