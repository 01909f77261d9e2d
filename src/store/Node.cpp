/*
 * Adds parent links and rename-order links to node records. Children and their count are fetched
 * by the predicate parent equals this node. `cannotBeRenamedBefore` is stored on the node itself,
 * while `mustBeRenamedBefore` is found by looking for the node that refers to this one.
 */
#include "store/Node.h"

#include "store/StoreContext.h"

using namespace Qt::StringLiterals;

namespace corvantis {

std::shared_ptr<Node> Node::parent()
{
    return std::dynamic_pointer_cast<Node>(relatedAt(NodeAttr::parent));
}

Result<std::vector<std::shared_ptr<Node>>> Node::children()
{
    // A detached node answers an empty list, and a count of 0, instead of an error.
    if (!context())
        return std::vector<std::shared_ptr<Node>>{};
    return context()->fetch<Node>(FetchRequest(Entity::Node, Predicate::equal(u"parent"_s, this)));
}

Result<qint64> Node::childCount()
{
    if (!context())
        return qint64(0);
    return context()->count(FetchRequest(Entity::Node, Predicate::equal(u"parent"_s, this)));
}

std::shared_ptr<Node> Node::cannotBeRenamedBefore()
{
    return std::dynamic_pointer_cast<Node>(relatedAt(NodeAttr::cannotBeRenamedBefore));
}

void Node::setCannotBeRenamedBefore(const Node* other)
{
    if (!context())
        return;
    // `clearReferences` runs on the rename column with the other node's id and this node's id
    // before this node is pointed at the other.
    if (other)
        context()->clearReferences(NodeAttr::cannotBeRenamedBefore, other->objectId(), objectId());
    setRelatedAt(NodeAttr::cannotBeRenamedBefore, other);
}

std::shared_ptr<Node> Node::mustBeRenamedBefore()
{
    if (!context())
        return nullptr;
    return std::dynamic_pointer_cast<Node>(context()->firstReferrer(*this, NodeAttr::cannotBeRenamedBefore));
}

void Node::setMustBeRenamedBefore(Node* other)
{
    if (!context())
        return;
    // With no other node, 0 is passed as the second id. A new link is written on the other node,
    // which then points back at this one, so this node's own column is left unchanged.
    context()->clearReferences(NodeAttr::cannotBeRenamedBefore, objectId(), other ? other->objectId() : 0);
    if (other)
        other->setCannotBeRenamedBefore(this);
}

} // namespace corvantis
