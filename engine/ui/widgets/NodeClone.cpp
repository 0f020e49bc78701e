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

#include <typeinfo>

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

Node* copyKind(const Node* node) {
    if (const auto* w = dynamic_cast<const Widget*>(node)) {
        return w->clone();
    }
    Node* copy = nullptr;
    const LayoutRules* rules = nullptr;
    if (const auto* s = dynamic_cast<const Sprite*>(node); s && typeid(*node) == typeid(Sprite)) {
        Sprite* c = s->getSpriteFrame() ? Sprite::createWithSpriteFrame(s->getSpriteFrame())
                                        : Sprite::create();
        if (c) {
            c->setFlippedX(s->isFlippedX());
            c->setFlippedY(s->isFlippedY());
            c->setBlendMode(s->getBlendMode());
        }
        copy = c;
        rules = &s->getLayoutRules();
    } else if (const auto* n = dynamic_cast<const Scale9Sprite*>(node);
               n && typeid(*node) == typeid(Scale9Sprite)) {
        Scale9Sprite* c =
            n->getSpriteFrame()
                ? Scale9Sprite::createWithSpriteFrame(n->getSpriteFrame(), n->getCapInsets())
                : Scale9Sprite::create();
        if (c) {
            c->setState(n->getState());
        }
        copy = c;
        rules = &n->getLayoutRules();
    } else if (const auto* b = dynamic_cast<const LabelBMFont*>(node);
               b && typeid(*node) == typeid(LabelBMFont)) {
        copy = LabelBMFont::create(b->getString(), b->getFntFile());
        rules = &b->getLayoutRules();
    } else if (const auto* a = dynamic_cast<const LabelAtlas*>(node);
               a && typeid(*node) == typeid(LabelAtlas)) {
        copy = LabelAtlas::create(a->getString(), a->getCharMapFile(), a->getCellWidth(),
                                  a->getCellHeight(), a->getStartChar());
        rules = &a->getLayoutRules();
    } else if (const auto* l = dynamic_cast<const Label*>(node);
               l && typeid(*node) == typeid(Label)) {
        Label* c = Label::create(l->getString(), l->getFontFile(), l->getFontSize());
        if (c) {
            c->setHorizontalAlignment(l->getHorizontalAlignment());
            c->setVerticalAlignment(l->getVerticalAlignment());
            c->setDimensions(l->getDimensions());
        }
        copy = c;
        rules = &l->getLayoutRules();
    } else if (const auto* ln = dynamic_cast<const LayoutNode*>(node);
               ln && typeid(*node) == typeid(LayoutNode)) {
        copy = LayoutNode::create();
        rules = &ln->getLayoutRules();
    } else if (typeid(*node) == typeid(Node)) {
        copy = Node::create();
    } else {
        logWarning("cloneNode: \"%s\" is of a kind that cannot be copied; left out",
                   node->getName().c_str());
        return nullptr;
    }
    if (copy == nullptr) {
        return nullptr;
    }
    copyNodeBasics(*copy, *node);
    if (rules) {
        if (auto* holder = dynamic_cast<LayoutRulesHolder*>(copy)) {
            holder->setLayoutRules(*rules);
        }
    }
    for (Node* child : node->getChildren()) {
        if (Node* c = cloneNode(child)) {
            copy->addChild(c, child->getLocalZOrder());
        }
    }
    return copy;
}

} // namespace

Node* cloneNode(const Node* node) {
    return node ? copyKind(node) : nullptr;
}

} // namespace engine
