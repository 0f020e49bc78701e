// Scene-file loading: JSON node objects to engine/ui node kinds.
#include "engine/ui/scene/SceneFileLoader.h"

#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/ui/scene/LayoutNode.h"
#include "engine/ui/scene/SceneFileFields.h"
#include "engine/ui/scene/SceneKindReaders.h"
#include "engine/ui/widgets/ListView.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

using nlohmann::json;

namespace {

using scene_file::Fields;

void applyRules(Node* node, const Fields& f) {
    if (!f.has("layout")) {
        return;
    }
    const json& j = f.raw()["layout"];
    if (!j.is_object()) {
        logError("scene file: %s: \"layout\" must be an object", f.where().c_str());
        return;
    }
    static const std::string none;
    Fields l(j, f.where() + ".layout", none);
    LayoutRules rules;
    l.optionalPair("percentSize", rules.percentWidth, rules.percentHeight);
    l.optionalPair("percentPosition", rules.percentX, rules.percentY);
    if (l.has("margin")) {
        if (!j["margin"].is_object()) {
            logError("scene file: %s: \"margin\" must be an object", l.where().c_str());
        } else {
            Fields m(j["margin"], l.where() + ".margin", none);
            rules.marginLeft = m.number("left");
            rules.marginRight = m.number("right");
            rules.marginTop = m.number("top");
            rules.marginBottom = m.number("bottom");
        }
    }
    if (auto* holder = dynamic_cast<LayoutRulesHolder*>(node)) {
        holder->setLayoutRules(rules);
    }
}

Node* buildNode(const json& j, const std::string& where, const std::string& source, int depth) {
    if (!j.is_object()) {
        logError("scene file \"%s\": %s is not a node object; left out", source.c_str(),
                 where.c_str());
        return nullptr;
    }
    if (depth > 64) {
        logError("scene file \"%s\": %s: nesting too deep; left out", source.c_str(),
                 where.c_str());
        return nullptr;
    }
    Fields f(j, where, source);
    std::string kind = f.string("kind").value_or("Node");
    std::string name = f.string("name").value_or("");
    std::string path = where + (name.empty() ? "" : "(\"" + name + "\")");
    Fields named(j, path, source);
    const scene_file::KindReader* reader = scene_file::findKindReader(kind);
    Node* node = reader ? reader->read(named) : LayoutNode::create();
    if (node == nullptr) {
        return nullptr;
    }
    if (reader == nullptr) {
        logError("scene file \"%s\": %s: unknown kind \"%s\"; loaded as a plain Node",
                 source.c_str(), path.c_str(), kind.c_str());
    }
    node->setName(name);
    if (auto tag = named.integer("tag", INT32_MIN, INT32_MAX)) {
        node->setTag(*tag);
    }
    if (auto a = named.pair("anchor")) {
        node->setAnchorPoint(*a);
    }
    if (reader == nullptr || !reader->sizesItself) {
        if (auto s = named.pair("size")) {
            node->setContentSize(Size(std::max(0.0f, s->x), std::max(0.0f, s->y)));
        }
    }
    if (auto p = named.pair("position")) {
        node->setPosition(*p);
    }
    if (auto s = named.pair("scale", true)) {
        node->setScale(s->x, s->y);
    }
    if (auto r = named.number("rotation")) {
        node->setRotation(*r);
    }
    if (auto o = named.integer("opacity", 0, 255)) {
        node->setOpacity(static_cast<uint8_t>(*o));
    }
    if (auto c = named.color("color")) {
        node->setColor(*c);
    }
    if (auto v = named.boolean("visible")) {
        node->setVisible(*v);
    }
    if (auto z = named.integer("z", INT32_MIN, INT32_MAX)) {
        node->setLocalZOrder(*z);
    }
    applyRules(node, named);

    if (named.has("children")) {
        const json& children = j["children"];
        if (!children.is_array()) {
            logError("scene file \"%s\": %s: \"children\" must be an array", source.c_str(),
                     path.c_str());
        } else {
            auto* list = dynamic_cast<ListView*>(node);
            for (size_t i = 0; i < children.size(); ++i) {
                Node* child =
                    buildNode(children[i], path + "/" + std::to_string(i), source, depth + 1);
                if (child == nullptr) {
                    continue;
                }
                if (list && dynamic_cast<Widget*>(child) == nullptr) {
                    logError("scene file \"%s\": %s: list items must be widgets; \"%s\" is "
                             "added but not laid out as an item",
                             source.c_str(), path.c_str(), child->getName().c_str());
                }
                node->addChild(child, child->getLocalZOrder());
            }
            if (list && list->getItem(0)) {
                list->setItemModel(list->getItem(0));
            }
        }
    }
    return node;
}

void layoutChildren(Node* parent) {
    const Size parentSize = parent->getContentSize();
    for (Node* child : parent->getChildren()) {
        if (auto* holder = dynamic_cast<LayoutRulesHolder*>(child)) {
            const LayoutRules& r = holder->getLayoutRules();
            if (!r.empty()) {
                Size size = child->getContentSize();
                if (r.percentWidth) {
                    size.width = std::max(0.0f, parentSize.width * *r.percentWidth / 100.0f);
                }
                if (r.percentHeight) {
                    size.height = std::max(0.0f, parentSize.height * *r.percentHeight / 100.0f);
                }
                Vec2 pos = child->getPosition();
                if (r.percentX) {
                    pos.x = parentSize.width * *r.percentX / 100.0f;
                }
                if (r.percentY) {
                    pos.y = parentSize.height * *r.percentY / 100.0f;
                }
                const Vec2 a = child->getAnchorPoint();
                float sx = std::fabs(child->getScaleX());
                float sy = std::fabs(child->getScaleY());
                if (r.marginLeft && r.marginRight && sx > 0) {
                    size.width =
                        std::max(0.0f, (parentSize.width - *r.marginLeft - *r.marginRight) / sx);
                }
                if (r.marginBottom && r.marginTop && sy > 0) {
                    size.height =
                        std::max(0.0f, (parentSize.height - *r.marginBottom - *r.marginTop) / sy);
                }
                float w = size.width * sx;
                float h = size.height * sy;
                if (r.marginLeft) {
                    pos.x = *r.marginLeft + a.x * w;
                } else if (r.marginRight) {
                    pos.x = parentSize.width - *r.marginRight - (1 - a.x) * w;
                }
                if (r.marginBottom) {
                    pos.y = *r.marginBottom + a.y * h;
                } else if (r.marginTop) {
                    pos.y = parentSize.height - *r.marginTop - (1 - a.y) * h;
                }
                if (!(size == child->getContentSize())) {
                    child->setContentSize(size);
                }
                child->setPosition(pos);
            }
        }
        layoutChildren(child);
    }
    if (auto* list = dynamic_cast<ListView*>(parent)) {
        list->refreshView();
    }
}

} // namespace

Node* SceneFileLoader::createNode(const std::string& file) {
    std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    if (path.empty()) {
        logError("scene file \"%s\" not found in the search paths", file.c_str());
        return nullptr;
    }
    auto data = FileUtils::getInstance()->getDataFromFile(path);
    if (!data) {
        return nullptr;
    }
    return createNodeFromJson(std::string(data->begin(), data->end()), path);
}

Node* SceneFileLoader::createNodeFromJson(const std::string& text, const std::string& what) {
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        logError("scene file \"%s\" is not a JSON object", what.c_str());
        return nullptr;
    }
    if (!doc.contains("version") || doc["version"] != 1) {
        logError("scene file \"%s\": \"version\" must be 1", what.c_str());
        return nullptr;
    }
    if (!doc.contains("root") || !doc["root"].is_object()) {
        logError("scene file \"%s\" has no \"root\" node object", what.c_str());
        return nullptr;
    }
    return buildNode(doc["root"], "root", what, 0);
}

void SceneFileLoader::doLayout(Node* root) {
    if (root != nullptr) {
        layoutChildren(root);
    }
}

} // namespace engine
