// Deep copies of engine/ui node trees.
#include "engine/ui/widgets/NodeClone.h"

#include "engine/base/Log.h"
#include "engine/ui/labels/Label.h"
#include "engine/ui/labels/LabelAtlas.h"
#include "engine/ui/labels/LabelBMFont.h"
#include "engine/ui/nodes/Scale9Sprite.h"
#include "engine/ui/nodes/Sprite.h"
#include "engine/ui/scene/LayoutNode.h"
#include "engine/ui/widgets/Widget.h"

#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace engine {

void copyNodeBasics(Node& to, const Node& from) {
    to.setAnchorPoint(from.getAnchorPoint());
    to.setContentSize(from.getContentSize());
    to.setPosition(from.getPosition());
    to.setScaleX(from.getScaleX());
    to.setScaleY(from.getScaleY());
    to.setRotation(from.getRotation());
    to.setOpacity(from.getOpacity());
    to.setColor(from.getColor());
    to.setCascadeOpacityEnabled(from.isCascadeOpacityEnabled());
    to.setCascadeColorEnabled(from.isCascadeColorEnabled());
    to.setVisible(from.isVisible());
    to.setTag(from.getTag());
    to.setName(from.getName());
    to.setLocalZOrder(from.getLocalZOrder());
}

namespace {

// One copy per kind, by the node's exact class: a subclass (an armature, a game class) has state
// these would lose, so it is not copied as its base.
Node* copySprite(const Node& node) {
    const auto& s = static_cast<const Sprite&>(node);
    Sprite* c =
        s.getSpriteFrame() ? Sprite::createWithSpriteFrame(s.getSpriteFrame()) : Sprite::create();
    if (c) {
        c->setFlippedX(s.isFlippedX());
        c->setFlippedY(s.isFlippedY());
        c->setBlendMode(s.getBlendMode());
    }
    return c;
}

Node* copyScale9Sprite(const Node& node) {
    const auto& n = static_cast<const Scale9Sprite&>(node);
    Scale9Sprite* c = n.getSpriteFrame() ? Scale9Sprite::createWithSpriteFrame(n.getSpriteFrame(),
                                                                               n.getCapInsets())
                                         : Scale9Sprite::create();
    if (c) {
        c->setState(n.getState());
    }
    return c;
}

Node* copyLabelBMFont(const Node& node) {
    const auto& b = static_cast<const LabelBMFont&>(node);
    return LabelBMFont::create(b.getString(), b.getFntFile());
}

Node* copyLabelAtlas(const Node& node) {
    const auto& a = static_cast<const LabelAtlas&>(node);
    return LabelAtlas::create(a.getString(), a.getCharMapFile(), a.getCellWidth(),
                              a.getCellHeight(), a.getStartChar());
}

Node* copyLabel(const Node& node) {
    const auto& l = static_cast<const Label&>(node);
    Label* c = Label::create(l.getString(), l.getFontFile(), l.getFontSize());
    if (c) {
        c->setHorizontalAlignment(l.getHorizontalAlignment());
        c->setVerticalAlignment(l.getVerticalAlignment());
        c->setDimensions(l.getDimensions());
    }
    return c;
}

Node* copyLayoutNode(const Node&) {
    return LayoutNode::create();
}

Node* copyPlainNode(const Node&) {
    return Node::create();
}

using KindCopy = Node* (*)(const Node&);

KindCopy findKindCopy(const Node& node) {
    static const std::unordered_map<std::type_index, KindCopy> copies = {
        {typeid(Sprite), copySprite},
        {typeid(Scale9Sprite), copyScale9Sprite},
        {typeid(LabelBMFont), copyLabelBMFont},
        {typeid(LabelAtlas), copyLabelAtlas},
        {typeid(Label), copyLabel},
        {typeid(LayoutNode), copyLayoutNode},
        {typeid(Node), copyPlainNode},
    };
    auto it = copies.find(typeid(node));
    return it == copies.end() ? nullptr : it->second;
}

Node* copyTree(const Node& node) {
    if (const auto* w = dynamic_cast<const Widget*>(&node)) {
        return w->clone();
    }
    KindCopy copyKind = findKindCopy(node);
    if (copyKind == nullptr) {
        logWarning("cloneNode: \"%s\" is of a kind that cannot be copied; left out",
                   node.getName().c_str());
        return nullptr;
    }
    Node* copy = copyKind(node);
    if (copy == nullptr) {
        return nullptr;
    }
    copyNodeBasics(*copy, node);
    const auto* rules = dynamic_cast<const LayoutRulesHolder*>(&node);
    auto* holder = dynamic_cast<LayoutRulesHolder*>(copy);
    if (rules && holder) {
        holder->setLayoutRules(rules->getLayoutRules());
    }
    for (Node* child : node.getChildren()) {
        if (Node* c = cloneNode(child)) {
            copy->addChild(c, child->getLocalZOrder());
        }
    }
    return copy;
}

} // namespace

Node* cloneNode(const Node* node) {
    return node ? copyTree(*node) : nullptr;
}

} // namespace engine
