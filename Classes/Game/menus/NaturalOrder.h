// The order of the song list: titles as a reader sorts them.
#pragma once

#include <string_view>

// True when title `a` comes before `b`: letters without regard to case (ASCII; other bytes as
// they are), runs of digits by their value ("song 2" before "song 10"; on equal values the
// shorter run, "2" before "02"), and a leading article "the", "a" or "an" followed by a space
// left out ("The Wall" among the W). Titles equal so are ordered by their bytes, so the order
// is total and stable across runs.
bool naturalLess(std::string_view a, std::string_view b);
// What a title sorts by: the title without its leading spaces and without a leading article
// "the", "a" or "an" (any case) and the spaces after it ("An Ending" sorts as "Ending").
std::string_view naturalSortKey(std::string_view title);
