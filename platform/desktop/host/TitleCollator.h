// The order of song titles as the user's language sorts them, through ICU's collation: letters
// with their accents among the plain ones ("Émile" before "Złota"), case set aside, runs of
// digits by their value ("Song 2" before "Song 10").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace desktop {

// Owns its ICU collator. Main thread only (a collator is not to be shared between threads).
class TitleCollator {
public:
    // `locale` as ICU names it ("pl_PL", "sv", "" or "root" for the root collation); without one
    // the user's, from LC_ALL, LC_COLLATE or LANG ("C" and "POSIX" read as the root). A locale
    // ICU cannot open falls back to the root collation (logged).
    static std::unique_ptr<TitleCollator> create(const std::string& locale);
    static std::unique_ptr<TitleCollator> createForUser();
    ~TitleCollator();
    TitleCollator(const TitleCollator&) = delete;
    TitleCollator& operator=(const TitleCollator&) = delete;

    // The indices of `titles` (UTF-8) in their order; titles that collate alike keep the order
    // of their bytes, then of their indices, so the order is total and the same on every run.
    std::vector<int32_t> order(const std::vector<std::string>& titles) const;
    // The locale the collator follows.
    const std::string& locale() const { return m_locale; }

    // The user's locale from the environment, as ICU names it ("" for the root).
    static std::string userLocale();

private:
    struct Collation; // the ICU collator
    TitleCollator(std::unique_ptr<Collation> collation, std::string locale);

    std::unique_ptr<Collation> m_collation;
    std::string m_locale;
};

} // namespace desktop
