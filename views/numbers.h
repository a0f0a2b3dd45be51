// Numbers in the program's text formats (the flight's parameters, the
// stroke dump): read the way scanf's %d and %lf read them and written with
// a decimal point, whatever the locale; and the whole numbers of the tools'
// command lines and scripts.
#pragma once

#include <cstdint>

// "%d": white space, an optional sign and digits, clamped to the int32
// range. Advances s past them; false (s unchanged) when no digit follows.
bool readint(const char*& s, int32_t& v);

// "%lf", with a decimal point whatever the locale. Advances s past it;
// false (s unchanged) when no number follows.
bool readdouble(const char*& s, double& v);

// The whole of s as a decimal whole number (as strtol reads it: white
// space, an optional sign, digits, and nothing after them) within lo .. hi.
bool readwholenumber(const char* s, int64_t lo, int64_t hi, int64_t& v);

// While one lives, the calling thread writes numbers (printf's %f) with a
// decimal point whatever the locale.
class cnumbers {
  public:
    cnumbers();
    ~cnumbers();
    cnumbers(const cnumbers&) = delete;
    cnumbers& operator=(const cnumbers&) = delete;

  private:
    void* was;  // the thread's locale before (a locale_t), or null
};
