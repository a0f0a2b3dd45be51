#include "app/mybitmapwin.h"
#include "views/myview.h"

bool amybitmapwin::onevent(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    if (type < 0 || (type >= 3 && type <= 99) || (type >= 102 && type <= 299)) return false;
    return offerviews(type, a, b, c, d, e);
}
