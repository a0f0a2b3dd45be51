// The fields of the program's own record files (the save journal, the
// recovery file): each "LENGTH:BYTES\n", so that any bytes fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

void putfield(std::string& out, const std::string& v);
// The next field at p in s (p moved past it), or false.
bool takefield(const std::string& s, size_t& p, std::string& v);
// A field holding a decimal number, at most 20 digits; false otherwise.
bool takenumber(const std::string& s, size_t& p, uint64_t& v);
