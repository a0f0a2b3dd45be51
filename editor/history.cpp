#include "editor/history.h"

namespace {

// What one edit costs beside its bytes, counted against maxundobytes.
constexpr size_t editoverhead = sizeof(byteedit);

}  // namespace

size_t undostep::bytes() const {
    size_t n = sizeof(undostep);
    for (const byteedit& e : edits) n += editoverhead + e.removed.size() + e.inserted.size();
    if (changesfile)
        n += filebefore.savedtext.size() + fileafter.savedtext.size() +
             filebefore.filename.size() + fileafter.filename.size();
    return n;
}

void history::begin(stepkind kind, int32_t cursor, int32_t anchor) {
    if (depth++ > 0) return;
    current = undostep{};
    current.kind = kind;
    current.cursorbefore = cursor;
    current.anchorbefore = anchor;
}

void history::note(int32_t at, std::string removed, std::string inserted) {
    if (depth == 0 || (removed.empty() && inserted.empty())) return;
    current.edits.push_back({at, std::move(removed), std::move(inserted)});
}

void history::end(int32_t cursor, int32_t anchor) {
    if (depth == 0 || --depth > 0) return;
    current.cursorafter = cursor;
    current.anchorafter = anchor;
    if (current.edits.empty() && !current.changesfile) {
        // Nothing changed: a typing group goes on only if nothing but
        // typing happened.
        if (current.kind != stepkind::typing) typingopen = false;
        return;
    }
    for (const undostep& s : redos) bytes -= s.bytes();
    redos.clear();
    bool merge = current.kind == stepkind::typing && typingopen && !undos.empty() &&
                 undos.back().kind == stepkind::typing &&
                 undos.back().cursorafter == current.cursorbefore;
    if (merge) {
        undostep& last = undos.back();
        bytes -= last.bytes();
        for (byteedit& e : current.edits) last.edits.push_back(std::move(e));
        last.cursorafter = current.cursorafter;
        last.anchorafter = current.anchorafter;
        bytes += last.bytes();
    } else {
        bytes += current.bytes();
        undos.push_back(std::move(current));
    }
    current = undostep{};
    typingopen = undos.back().kind == stepkind::typing;
    trim();
}

void history::clear() {
    undos.clear();
    redos.clear();
    bytes = 0;
    typingopen = false;
}

void history::trim() {
    while (!undos.empty() && (undos.size() > maxundosteps || bytes > maxundobytes)) {
        bytes -= undos.front().bytes();
        undos.pop_front();
    }
}
