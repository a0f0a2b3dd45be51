/*
 * Parses numbers with the C library's strtoll and strtod, and can switch a thread to the C
 * locale's decimal point. The double reader and the cnumbers guard share one locale object, made
 * on first use.
 */
#include "views/numbers.h"

#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

// The C locale's numbers (null when the system cannot make it).
locale_t numberlocale() {
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    return c;
}

}  // namespace

bool readint(const char*& s, int32_t& v) {
    char* end;
    errno = 0;
    long long n = strtoll(s, &end, 10);
    if (end == s) return false;
    // 3000000000 becomes 2147483647.
    v = int32_t(std::clamp<long long>(n, INT32_MIN, INT32_MAX));
    s = end;
    return true;
}

bool readdouble(const char*& s, double& v) {
    char* end;
    locale_t c = numberlocale();
    double n = c ? strtod_l(s, &end, c) : strtod(s, &end);
    if (end == s) return false;
    v = n;
    s = end;
    return true;
}

bool readwholenumber(const char* s, int64_t lo, int64_t hi, int64_t& v) {
    char* end;
    errno = 0;
    long long n = strtoll(s, &end, 10);
    // *end refuses "12x"; errno refuses a number past 64 bits even when hi is INT64_MAX.
    if (end == s || *end || errno || n < lo || n > hi) return false;
    v = n;
    return true;
}

cnumbers::cnumbers() {
    locale_t c = numberlocale();
    // uselocale changes the calling thread alone and returns what the destructor puts back.
    was = c ? static_cast<void*>(uselocale(c)) : nullptr;
}

cnumbers::~cnumbers() {
    if (was) uselocale(static_cast<locale_t>(was));
}
