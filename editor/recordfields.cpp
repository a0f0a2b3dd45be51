/*
 * Appends fields to a string and reads them back in the same order through a position p that
 * takefield moves only on success.
 */
#include "editor/recordfields.h"

#include <cstdlib>

void putfield(std::string& out, const std::string& v) {
    out += std::to_string(v.size());
    out += ':';
    out += v;
    out += '\n';
}

bool takefield(const std::string& s, size_t& p, std::string& v) {
    size_t colon = s.find(':', p);
    // At most 12 digits keep len below 10^12, so the sums below cannot wrap a 64-bit size_t.
    if (colon == std::string::npos || colon == p || colon - p > 12) return false;
    size_t len = 0;
    for (size_t i = p; i < colon; i++) {
        if (s[i] < '0' || s[i] > '9') return false;
        len = len * 10 + size_t(s[i] - '0');
    }
    // "3:a:b\n" from p = 0: colon 1, newline expected at 5, p becomes 6.
    if (colon + 1 + len + 1 > s.size() || s[colon + 1 + len] != '\n') return false;
    v = s.substr(colon + 1, len);
    p = colon + 1 + len + 1;
    return true;
}

bool takenumber(const std::string& s, size_t& p, uint64_t& v) {
    std::string f;
    if (!takefield(s, p, f) || f.empty() || f.size() > 20) return false;
    // p is already past the field, even if a non-digit fails it here.
    for (char c : f)
        if (c < '0' || c > '9') return false;
    char* end = nullptr;
    v = strtoull(f.c_str(), &end, 10);
    return !*end;
}
