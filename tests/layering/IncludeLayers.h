// Checks that includes point down the layers (engine <- media <- Classes/Lumo <- Classes/Game
// <- platform <- tools; tests and bench on top) and that a library includes only from itself and
// from the libraries it links, directly or through them.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace layering {

// One library of the build: the files it compiles and the names it links (other libraries,
// packages, flags); paths relative to the source root.
struct Library {
    std::vector<std::string> sources;
    std::vector<std::string> links;
};

using Libraries = std::map<std::string, Library>;

// Reads the table the build writes: one library per line, "name<TAB>sources<TAB>links" with ';'
// between items. False (and `error` set) when the file cannot be read or a line is malformed.
bool readLibraries(const std::string& path, Libraries& out, std::string& error);

// A path's layer, 0 (engine) to 6 (tests and bench); -1 outside the layers (res/, scripts/ ...).
int layerRank(const std::string& path);

// Every include below `root` (in engine, media, Classes, platform, tools, tests and bench) that
// breaks a rule, one line each: "FILE:LINE: includes TARGET: WHY". Includes are resolved from the
// root, then from the including file's folder; files outside the tree (system and package
// headers) are not checked. A header belongs to the libraries that compile the .cpp of the same
// name beside it, else to those compiling any file of its folder (or the nearest folder above).
std::vector<std::string> check(const std::string& root, const Libraries& libraries);

} // namespace layering
