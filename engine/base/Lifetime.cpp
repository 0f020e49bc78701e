// The registry of live services and their teardown in reverse order of making.
#include "engine/base/Lifetime.h"

#include <utility>

namespace engine {

namespace {

struct Entry {
    std::string name;
    Lifetime::Teardown teardown;
};

std::vector<Entry>& entries() {
    // Never destroyed: services may be made and torn down during static destruction.
    static auto* list = new std::vector<Entry>();
    return *list;
}

} // namespace

void Lifetime::add(std::string name, Teardown teardown) {
    entries().push_back({std::move(name), std::move(teardown)});
}

void Lifetime::remove(const std::string& name) {
    std::vector<Entry>& list = entries();
    std::erase_if(list, [&name](const Entry& entry) { return entry.name == name; });
}

void Lifetime::tearDownAll() {
    std::vector<Entry>& list = entries();
    while (!list.empty()) {
        Entry last = std::move(list.back());
        list.pop_back();
        if (last.teardown) {
            last.teardown();
        }
    }
}

std::vector<std::string> Lifetime::live() {
    std::vector<std::string> names;
    for (const Entry& entry : entries()) {
        names.push_back(entry.name);
    }
    return names;
}

} // namespace engine
