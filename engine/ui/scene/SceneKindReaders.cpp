// The node kinds of a scene file and the fields each reads.
#include "engine/ui/scene/SceneKindReaders.h"

#include "engine/base/Log.h"
#include "engine/ui/nodes/Scale9Sprite.h"
#include "engine/ui/nodes/Sprite.h"
#include "engine/ui/scene/LayoutNode.h"
#include "engine/ui/scene/SceneFileFields.h"
#include "engine/ui/widgets/Button.h"
#include "engine/ui/widgets/ImageView.h"
#include "engine/ui/widgets/Layout.h"
#include "engine/ui/widgets/ListView.h"
#include "engine/ui/widgets/LoadingBar.h"
#include "engine/ui/widgets/Text.h"
#include "engine/ui/widgets/TextAtlas.h"
#include "engine/ui/widgets/TextBMFont.h"

#include <string_view>
#include <unordered_map>

namespace engine::scene_file {

namespace {

Node* readNode(const Fields&) {
    return LayoutNode::create();
}

Node* readSprite(const Fields& f) {
    SpriteFrame* frame = f.image("image");
    return frame ? Sprite::createWithSpriteFrame(frame) : Sprite::create();
}

Node* readImageView(const Fields& f) {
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

Node* readScale9(const Fields& f) {
    SpriteFrame* frame = f.image("image");
    CapInsets insets = f.insets("insets").value_or(CapInsets{});
    Scale9Sprite* s =
        frame ? Scale9Sprite::createWithSpriteFrame(frame, insets) : Scale9Sprite::create();
    if (s && f.boolean("grey").value_or(false)) {
        s->setState(Scale9Sprite::State::GRAY);
    }
    return s;
}

// A button's "title" object: font, size, colour and text.
void readButtonTitle(Button* b, const Fields& f) {
    if (!f.raw()["title"].is_object()) {
        logError("scene file: %s: \"title\" must be an object", f.where().c_str());
        return;
    }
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

Node* readButton(const Fields& f) {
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
        readButtonTitle(b, f);
    }
    if (auto e = f.boolean("enabled")) {
        b->setEnabled(*e);
    }
    if (auto t = f.boolean("touchEnabled")) {
        b->setTouchEnabled(*t);
    }
    return b;
}

Node* readText(const Fields& f) {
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

Node* readTextBMFont(const Fields& f) {
    std::string text = f.string("text").value_or("");
    auto font = f.string("font");
    TextBMFont* t = font ? TextBMFont::create(text, *font) : TextBMFont::create();
    if (t && !font) {
        t->setString(text);
        logError("scene file: %s: a TextBMFont needs a \"font\"", f.where().c_str());
    }
    return t;
}

Node* readTextAtlas(const Fields& f) {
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

Node* readLoadingBar(const Fields& f) {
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

// The fields a layout panel and a list view share: background, clipping, touch.
Node* readPanelFields(Layout* l, const Fields& f) {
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

Node* readLayout(const Fields& f) {
    return readPanelFields(Layout::create(), f);
}

Node* readListView(const Fields& f) {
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
    return readPanelFields(list, f);
}

} // namespace

const KindReader* findKindReader(const std::string& kind) {
    static const std::unordered_map<std::string_view, KindReader> readers = {
        {"Node", {readNode, false}},
        {"Sprite", {readSprite, false}},
        {"ImageView", {readImageView, false}},
        {"Scale9", {readScale9, false}},
        {"Button", {readButton, false}},
        {"Text", {readText, true}},
        {"TextBMFont", {readTextBMFont, true}},
        {"TextAtlas", {readTextAtlas, true}},
        {"LoadingBar", {readLoadingBar, false}},
        {"Layout", {readLayout, false}},
        {"ListView", {readListView, false}},
    };
    auto it = readers.find(kind);
    return it == readers.end() ? nullptr : &it->second;
}

} // namespace engine::scene_file
