// The names of a numbered picture sequence: the output NAME.png gives
// NAME-0000.png, NAME-0001.png, ... (more digits past 9999). Shared by the
// exporter that writes the pictures and the window that asks before an
// export replaces any of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The name of picture i of the sequence for path.
std::string framename(const std::string& path, int32_t i);

// Whether name (a file name without folder) is one of the pictures of the
// sequence for the output named base.
bool isframename(const std::string& base, const std::string& name);

// The pictures of the sequence for path that exist now (any number, in
// name order); a name of the sequence's form that is not a regular file
// (a folder, a link) counts too.
std::vector<std::string> existingframes(const std::string& path);
