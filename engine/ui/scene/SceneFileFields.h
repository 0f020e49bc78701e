// The typed fields of one node object of a scene file, read with an error line per bad field.
#pragma once

#include "engine/base/Log.h"
#include "engine/core/math/Math.h"
#include "engine/ui/nodes/Scale9Sprite.h"
#include "engine/ui/textures/ImageReference.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>

namespace engine::scene_file {

using nlohmann::json;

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

} // namespace engine::scene_file
