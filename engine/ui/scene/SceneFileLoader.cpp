// Scene-file loading: JSON node objects to engine/ui node kinds.
#include "engine/ui/scene/SceneFileLoader.h"

#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/ui/nodes/Scale9Sprite.h"
#include "engine/ui/nodes/Sprite.h"
#include "engine/ui/scene/LayoutNode.h"
#include "engine/ui/textures/ImageReference.h"
#include "engine/ui/widgets/Button.h"
#include "engine/ui/widgets/ImageView.h"
#include "engine/ui/widgets/Layout.h"
#include "engine/ui/widgets/ListView.h"
#include "engine/ui/widgets/LoadingBar.h"
#include "engine/ui/widgets/Text.h"
#include "engine/ui/widgets/TextAtlas.h"
#include "engine/ui/widgets/TextBMFont.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>

namespace engine {

using nlohmann::json;

namespace {

// Reads typed fields of one node object, logging each bad field once with the node's path.
class Fields {
public:
    Fields(const json& j, std::string where, const std::string& source)
        : m_j(j), m_where(std::move(where)), m_source(source) {}

    bool has(const char* key) const { return m_j.contains(key) && !m_j[key].is_null(); }

    std::optional<std::string> string(const char* key) const {
        if (!has(key)) {
            return std::nullopt;
        }
        if (!m_j[key].is_string()) {
            bad(key, "a string");
            return std::nullopt;
        }
        return m_j[key].get<std::string>();
    }
    std::optional<float> number(const char* key) const {
        if (!has(key)) {
            return std::nullopt;
        }
        if (!m_j[key].is_number() || !std::isfinite(m_j[key].get<double>())) {
            bad(key, "a number");
            return std::nullopt;
        }
        return m_j[key].get<float>();
    }
    std::optional<int> integer(const char* key, int min, int max) const {
        if (!has(key)) {
            return std::nullopt;
        }
        if (!m_j[key].is_number_integer() || m_j[key].get<long long>() < min ||
            m_j[key].get<long long>() > max) {
            bad(key, ("an integer in " + std::to_string(min) + ".." + std::to_string(max)).c_str());
            return std::nullopt;
        }
        return m_j[key].get<int>();
    }
    std::optional<bool> boolean(const char* key) const {
        if (!has(key)) {
            return std::nullopt;
        }
        if (!m_j[key].is_boolean()) {
            bad(key, "true or false");
            return std::nullopt;
        }
        return m_j[key].get<bool>();
    }
    // [a, b]; a single number too when allowScalar.
    std::optional<Vec2> pair(const char* key, bool allowScalar = false) const {
        if (!has(key)) {
            return std::nullopt;
        }
        const json& v = m_j[key];
        if (allowScalar && v.is_number()) {
            return Vec2(v.get<float>(), v.get<float>());
        }
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) {
            bad(key, "[x, y]");
            return std::nullopt;
        }
        return Vec2(v[0].get<float>(), v[1].get<float>());
    }
    // [a|null, b|null] in percent.
    bool optionalPair(const char* key, std::optional<float>& a, std::optional<float>& b) const {
        if (!has(key)) {
            return false;
        }
        const json& v = m_j[key];
        auto ok = [](const json& e) { return e.is_null() || e.is_number(); };
        if (!v.is_array() || v.size() != 2 || !ok(v[0]) || !ok(v[1])) {
            bad(key, "[x or null, y or null]");
            return false;
        }
        if (v[0].is_number()) {
            a = v[0].get<float>();
        }
        if (v[1].is_number()) {
            b = v[1].get<float>();
        }
        return true;
    }
    std::optional<Color3B> color(const char* key) const {
        if (!has(key)) {
            return std::nullopt;
        }
        const json& v = m_j[key];
        bool ok = v.is_array() && v.size() == 3;
        for (size_t i = 0; ok && i < 3; ++i) {
            ok = v[i].is_number_integer() && v[i].get<int>() >= 0 && v[i].get<int>() <= 255;
        }
        if (!ok) {
            bad(key, "[r, g, b] with 0..255");
            return std::nullopt;
        }
        return Color3B(static_cast<uint8_t>(v[0].get<int>()), static_cast<uint8_t>(v[1].get<int>()),
                       static_cast<uint8_t>(v[2].get<int>()));
    }
    std::optional<CapInsets> insets(const char* key) const {
        if (!has(key)) {
            return std::nullopt;
        }
        const json& v = m_j[key];
        if (!v.is_object()) {
            bad(key, "{\"left\", \"right\", \"top\", \"bottom\"}");
            return std::nullopt;
        }
        CapInsets c;
        Fields f(v, m_where + "." + key, m_source);
        c.left = f.number("left").value_or(-1);
        c.right = f.number("right").value_or(-1);
        c.top = f.number("top").value_or(-1);
        c.bottom = f.number("bottom").value_or(-1);
        return c;
    }
    // One of `names`; returns its index.
    std::optional<size_t> choice(const char* key, std::initializer_list<const char*> names) const {
        auto s = string(key);
        if (!s) {
            return std::nullopt;
        }
        size_t i = 0;
        for (const char* n : names) {
            if (*s == n) {
                return i;
            }
            ++i;
        }
        bad(key, "one of the documented names");
        return std::nullopt;
    }
    SpriteFrame* image(const char* key) const {
        auto ref = string(key);
        return ref ? resolveImageReference(*ref, m_source) : nullptr;
    }

    const json& raw() const { return m_j; }
    const std::string& where() const { return m_where; }

private:
    void bad(const char* key, const char* expected) const {
        logError("scene file \"%s\": %s: \"%s\" must be %s; default used", m_source.c_str(),
                 m_where.c_str(), key, expected);
    }

    const json& m_j;
    std::string m_where;
    const std::string& m_source;
};

Node* makeKind(const std::string& kind, const Fields& f, bool& known) {
    known = true;
    if (kind == "Node") {
        return LayoutNode::create();
    }
    if (kind == "Sprite") {
        SpriteFrame* frame = f.image("image");
        return frame ? Sprite::createWithSpriteFrame(frame) : Sprite::create();
    }
    if (kind == "ImageView") {
        ImageView* v = ImageView::create();
        if (SpriteFrame* frame = f.image("image")) {
            v->loadTexture(frame);
        }
        if (auto insets = f.insets("insets")) {
            v->setScale9Enabled(true, *insets);
        }
        if (auto t = f.boolean("touchEnabled")) {
            v->setTouchEnabled(*t);
        }
        return v;
    }
    if (kind == "Scale9") {
        SpriteFrame* frame = f.image("image");
        CapInsets insets = f.insets("insets").value_or(CapInsets{});
        Scale9Sprite* s =
            frame ? Scale9Sprite::createWithSpriteFrame(frame, insets) : Scale9Sprite::create();
        if (s && f.boolean("grey").value_or(false)) {
            s->setState(Scale9Sprite::State::GRAY);
        }
        return s;
    }
    if (kind == "Button") {
        Button* b = Button::create();
        if (auto insets = f.insets("insets")) {
            b->setScale9Enabled(true, *insets);
        }
        if (SpriteFrame* normal = f.image("normal")) {
            b->loadTextureNormal(normal);
            if (b->isScale9Enabled()) {
                b->setContentSize(normal->getRect().size);
            }
        }
        b->loadTexturePressed(f.image("pressed"));
        b->loadTextureDisabled(f.image("disabled"));
        if (f.has("title")) {
            if (!f.raw()["title"].is_object()) {
                logError("scene file: %s: \"title\" must be an object", f.where().c_str());
            } else {
                static const std::string none;
                Fields t(f.raw()["title"], f.where() + ".title", none);
                if (auto font = t.string("font")) {
                    b->setTitleFontName(*font);
                }
                if (auto size = t.number("fontSize")) {
                    b->setTitleFontSize(*size);
                }
                if (auto c = t.color("color")) {
                    b->setTitleColor(*c);
                }
                b->setTitleText(t.string("text").value_or(""));
            }
        }
        if (auto e = f.boolean("enabled")) {
            b->setEnabled(*e);
        }
        if (auto t = f.boolean("touchEnabled")) {
            b->setTouchEnabled(*t);
        }
        return b;
    }
    if (kind == "Text") {
        Text* t = Text::create();
        if (auto font = f.string("font")) {
            t->setFontName(*font);
        }
        if (auto size = f.number("fontSize")) {
            t->setFontSize(*size);
        }
        if (auto h = f.choice("hAlign", {"left", "center", "right"})) {
            t->setTextHorizontalAlignment(static_cast<TextHAlignment>(*h));
        }
        if (auto v = f.choice("vAlign", {"top", "center", "bottom"})) {
            t->setTextVerticalAlignment(static_cast<TextVAlignment>(*v));
        }
        if (auto size = f.pair("size")) {
            t->setTextAreaSize(Size(size->x, size->y));
        }
        t->setString(f.string("text").value_or(""));
        return t;
    }
    if (kind == "TextBMFont") {
        std::string text = f.string("text").value_or("");
        auto font = f.string("font");
        TextBMFont* t = font ? TextBMFont::create(text, *font) : TextBMFont::create();
        if (t && !font) {
            t->setString(text);
            logError("scene file: %s: a TextBMFont needs a \"font\"", f.where().c_str());
        }
        return t;
    }
    if (kind == "TextAtlas") {
        TextAtlas* t = TextAtlas::create();
        auto image = f.string("image");
        auto cw = f.integer("cellWidth", 1, 65535);
        auto ch = f.integer("cellHeight", 1, 65535);
        auto start = f.string("startChar");
        std::string text = f.string("text").value_or("");
        if (image && cw && ch && start) {
            t->setProperty(text, *image, *cw, *ch, *start);
        } else {
            logError("scene file: %s: a TextAtlas needs \"image\", \"cellWidth\", \"cellHeight\" "
                     "and \"startChar\"",
                     f.where().c_str());
            t->setString(text);
        }
        return t;
    }
    if (kind == "LoadingBar") {
        LoadingBar* b = LoadingBar::create();
        if (SpriteFrame* frame = f.image("image")) {
            b->loadTexture(frame);
        }
        if (auto d = f.choice("direction", {"left", "right"})) {
            b->setDirection(*d == 0 ? LoadingBar::Direction::LEFT : LoadingBar::Direction::RIGHT);
        }
        b->setPercent(f.number("percent").value_or(100));
        return b;
    }
    if (kind == "Layout" || kind == "ListView") {
        Layout* l = nullptr;
        if (kind == "ListView") {
            ListView* list = ListView::create();
            if (auto d = f.choice("direction", {"vertical", "horizontal"})) {
                list->setDirection(*d == 0 ? ListView::Direction::VERTICAL
                                           : ListView::Direction::HORIZONTAL);
            }
            if (auto m = f.number("itemMargin")) {
                list->setItemsMargin(*m);
            }
            if (auto g = f.choice("gravity", {"left", "right", "center", "top", "bottom"})) {
                using G = ListView::Gravity;
                const G vertical[] = {G::LEFT, G::RIGHT, G::CENTER_HORIZONTAL, G::TOP, G::BOTTOM};
                G chosen = vertical[*g];
                if (*g == 2 && list->getDirection() == ListView::Direction::HORIZONTAL) {
                    chosen = G::CENTER_VERTICAL;
                }
                list->setGravity(chosen);
            }
            if (auto t = f.number("scrollTime")) {
                list->setScrollTime(*t);
            }
            l = list;
        } else {
            l = Layout::create();
        }
        if (auto c = f.color("backgroundColor")) {
            l->setBackGroundColor(
                *c, static_cast<uint8_t>(f.integer("backgroundOpacity", 0, 255).value_or(255)));
        }
        if (SpriteFrame* bg = f.image("backgroundImage")) {
            l->setBackGroundImage(bg, f.insets("insets"));
        }
        if (auto c = f.boolean("clip")) {
            l->setClippingEnabled(*c);
        }
        if (auto t = f.boolean("touchEnabled")) {
            l->setTouchEnabled(*t);
        }
        return l;
    }
    known = false;
    return LayoutNode::create();
}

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
    bool known = true;
    Node* node = makeKind(kind, named, known);
    if (node == nullptr) {
        return nullptr;
    }
    if (!known) {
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
    if (kind != "Text" && kind != "TextBMFont" && kind != "TextAtlas") {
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
