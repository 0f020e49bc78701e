// The lifetime registry: teardown newest first, services made during teardown, and removal.
#include "engine/base/Lifetime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Lifetime;

namespace {

TEST(Lifetime, TearsDownNewestFirstAndForgetsEverything) {
    Lifetime::tearDownAll();
    std::vector<std::string> order;
    for (const char* name : {"files", "store", "textures"}) {
        Lifetime::add(name, [&order, name] { order.push_back(name); });
    }
    EXPECT_EQ(Lifetime::live(), (std::vector<std::string>{"files", "store", "textures"}));
    Lifetime::tearDownAll();
    EXPECT_EQ(order, (std::vector<std::string>{"textures", "store", "files"}));
    EXPECT_TRUE(Lifetime::live().empty());
    Lifetime::tearDownAll(); // nothing left: nothing runs again
    EXPECT_EQ(order.size(), 3u);
}

TEST(Lifetime, AServiceMadeDuringTeardownGoesTooAndARemovedOneIsNotRun) {
    Lifetime::tearDownAll();
    std::vector<std::string> order;
    Lifetime::add("files", [&order] { order.push_back("files"); });
    Lifetime::add("destroyed by hand", [&order] { order.push_back("destroyed by hand"); });
    // A cache whose teardown reaches a store that was already gone makes it again.
    Lifetime::add("cache", [&order] {
        order.push_back("cache");
        Lifetime::add("store again", [&order] { order.push_back("store again"); });
    });
    Lifetime::remove("destroyed by hand");
    Lifetime::remove("never made"); // unknown names are ignored
    Lifetime::tearDownAll();
    EXPECT_EQ(order, (std::vector<std::string>{"cache", "store again", "files"}));
    EXPECT_TRUE(Lifetime::live().empty());
}

} // namespace
