#pragma once
// The record of a node of the account tree; the window's current account
// node points at one. It lives as long as its tree item.

#include "app/AccountTree.h"

#include <QObject>

class QTreeWidgetItem;

namespace taven {

class AccountNode : public QObject {
    Q_OBJECT
public:
    AccountNode(const AccountTreeNode& node, QTreeWidgetItem* item, QObject* parent)
        : QObject(parent), kind(node.kind), root(node.root), year(node.year), data(node.data), item(item)
    {
    }

    bool isAccount() const { return kind == AccountTreeNode::Kind::Account; }
    bool isRootZero() const { return kind == AccountTreeNode::Kind::Root && root == 0; }

    AccountTreeNode::Kind kind;
    int root;
    int year;
    AccountNodeData data;
    QTreeWidgetItem* item;
};

} // namespace taven
