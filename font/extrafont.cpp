#include "font/extrafont.h"

#include "font/fontdataext.h"

const currentfont& extrafont() {
    // Never destroyed, like the built-in font: a drawing thread may still
    // use it while the process ends.
    static const currentfont* const f =
        new currentfont(extglyphcodes, extglyphcount, extstrokestream, extstreamlength);
    return *f;
}
