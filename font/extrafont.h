// The further GBK hanzi of the stroke font: the GBK hanzi beyond GB2312
// that the hanzi source has, as a stroke font of their own (the tables of
// fontdataext.h), looked up and drawn like the built-in font.
#pragma once

#include "font/font.h"

// The further hanzi's font, made on first use and kept for the life of the
// process.
const currentfont& extrafont();
