/*
 * Turns requests given as positions into changes of the editor's own state: each function clamps
 * its positions to the text, sets the cursor or selection, and ends with a redraw. Ranges arrive
 * with an exclusive end, while the editor marks the last character itself, so characterbefore
 * converts between the two.
 */
#include "app/accessedit.h"

#include <algorithm>

#include "editor/editview.h"
#include "font/gbk.h"

namespace {

// The position of the character before p (p > 0).
int32_t characterbefore(const editview& e, int32_t p) {
    int32_t q = 0;
    // Walks from the start because a GBK trail byte can look like a lead byte, so stepping back
    // from p could split a character. With characters starting at 0, 1 and 3, p = 3 gives 1.
    for (int32_t r = 0; r < p;) {
        q = r;
        r = e.characterend(r);
    }
    return q;
}

}  // namespace

bool accessinsert(editview& e, int32_t p, const std::string& utf8) {
    int32_t replaced = 0;
    std::string gbk = utf8togbk(utf8, badbytes::replace, &replaced);
    std::string s = crlfbreaks(gbk.data(), gbk.size());
    e.selecting = false;
    e.locate(std::clamp(p, 0, e.length()));
    bool all = true;
    // Hands over whole characters and stops at the first one the editor refuses.
    for (size_t i = 0; i < s.size() && all;) {
        uint8_t b = uint8_t(s[i]);
        if (b == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            all = e.insertlinebreak();
            i += 2;
        } else if (int32_t k = gbkcharbytes(s.data() + i, s.size() - i); k > 1) {
            all = e.insertbytes(s.data() + i, k);
            i += size_t(k);
        } else {
            all = e.insertbytes(b);
            i++;
        }
    }
    e.draw();
    return all;
}

void accessdelete(editview& e, int32_t start, int32_t end) {
    start = std::clamp(start, 0, e.length());
    // An end before start becomes start, so a reversed range deletes nothing, whereas accessselect
    // swaps it.
    end = std::clamp(end, start, e.length());
    if (end > start) {
        e.selecting = false;
        e.cursor = start;
        e.anchor = characterbefore(e, end);
        e.deleterange();
    }
    e.draw();
}

void accesscaret(editview& e, int32_t p) {
    e.selecting = false;
    e.locate(std::clamp(p, 0, e.length()));
    e.draw();
}

void accessselect(editview& e, int32_t start, int32_t end) {
    start = std::clamp(start, 0, e.length());
    end = std::clamp(end, 0, e.length());
    if (start > end) std::swap(start, end);
    if (start == end) return accesscaret(e, start);
    // Kept selecting, as a selection of the whole text is, so that drawing
    // keeps the anchor.
    e.selecting = true;
    e.locate(characterbefore(e, end));
    e.anchor = start;
    e.draw();
}
