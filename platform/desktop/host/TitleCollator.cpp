// Song titles in the order of the user's language, through ICU.
#include "platform/desktop/host/TitleCollator.h"

#include "engine/base/Log.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace desktop {

struct TitleCollator::Collation {
    std::unique_ptr<icu::Collator> collator;
};

namespace {

// "pl_PL.UTF-8@euro" → "pl_PL"; "C", "POSIX" and "" → "" (the root).
std::string icuLocaleOf(std::string name) {
    const std::size_t cut = name.find_first_of(".@");
    if (cut != std::string::npos) {
        name.resize(cut);
    }
    return name == "C" || name == "POSIX" ? std::string() : name;
}

} // namespace

std::string TitleCollator::userLocale() {
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return icuLocaleOf(value);
        }
    }
    return {};
}

std::unique_ptr<TitleCollator> TitleCollator::createForUser() {
    return create(userLocale());
}

std::unique_ptr<TitleCollator> TitleCollator::create(const std::string& locale) {
    const std::string name = locale == "root" ? std::string() : locale;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(icu::Locale(name.empty() ? "" : name.c_str()), status));
    if (U_FAILURE(status) || collator == nullptr) {
        engine::logWarning("desktop host: no collation for the locale \"%s\" (%s); titles sort in "
                           "the root collation",
                           name.c_str(), u_errorName(status));
        status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || collator == nullptr) {
            engine::logError("desktop host: ICU has no root collation (%s)", u_errorName(status));
            return nullptr;
        }
    }
    // Case and accents count only between titles that are otherwise alike (the default
    // strength); numbers compare by their value.
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    if (U_FAILURE(status)) {
        engine::logWarning("desktop host: numbers in titles sort digit by digit (%s)",
                           u_errorName(status));
    }
    auto collation = std::make_unique<Collation>();
    collation->collator = std::move(collator);
    return std::unique_ptr<TitleCollator>(new TitleCollator(std::move(collation), name));
}

TitleCollator::TitleCollator(std::unique_ptr<Collation> collation, std::string locale)
    : m_collation(std::move(collation)), m_locale(std::move(locale)) {}

TitleCollator::~TitleCollator() = default;

std::vector<int32_t> TitleCollator::order(const std::vector<std::string>& titles) const {
    // A sort key per title once, then byte comparisons: thousands of titles sort in a few ms.
    const icu::Collator& collator = *m_collation->collator;
    std::vector<std::string> keys(titles.size());
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const icu::UnicodeString text = icu::UnicodeString::fromUTF8(titles[i]);
        int32_t length = collator.getSortKey(text, nullptr, 0);
        keys[i].resize(static_cast<std::size_t>(std::max(length, 0)));
        if (length > 0) {
            collator.getSortKey(text, reinterpret_cast<uint8_t*>(keys[i].data()), length);
        }
    }
    std::vector<int32_t> indices(titles.size());
    std::iota(indices.begin(), indices.end(), 0);
    std::stable_sort(indices.begin(), indices.end(), [&](int32_t a, int32_t b) {
        const std::string& ka = keys[static_cast<std::size_t>(a)];
        const std::string& kb = keys[static_cast<std::size_t>(b)];
        if (ka != kb) {
            return ka < kb;
        }
        return titles[static_cast<std::size_t>(a)] < titles[static_cast<std::size_t>(b)];
    });
    return indices;
}

} // namespace desktop
