// Puts a text into the editor as a page the benchmarks draw: the bytes as
// given (GBK, shorter than the editor's buffer), laid out, the cursor at the
// start and the first line at the top.
#pragma once

#include <string>

#include "editor/editview.h"

inline void putpage(editview& e, const std::string& gbk) {
    e.settext(gbk);
}
