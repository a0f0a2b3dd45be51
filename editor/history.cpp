/*
 * Gathers byte edits into undo steps and plays them back in either direction. A change is wrapped
 * in begin and end with note called for each edit between them; nested pairs count as one step,
 * which the outermost end stores or joins to the typing before it. undo and redo move a step
 * between the two lists and replay it on the text. bytes is the cost of both lists together, so
 * such a move leaves it alone, while trim uses it to drop the oldest steps.
 */
#include "editor/history.h"

namespace {

// What one edit costs beside its bytes, counted against maxundobytes.
constexpr size_t editoverhead = sizeof(byteedit);

}  // namespace

size_t undostep::bytes() const {
    size_t n = sizeof(undostep);
    for (const byteedit& e : edits)
        n += editoverhead + e.removed.size() + e.inserted.size() + e.removedbreaks.size();
    if (changesfile)
        n += filebefore.filename.size() + fileafter.filename.size() + filebefore.form.mixed.size() +
             fileafter.form.mixed.size();
    return n;
}

// Each position holds for the text as the earlier edits left it, so undoing runs from the last
// edit to the first. After "ab" put at 0 and "c" at 2, undo takes 2 to 3, then 0 to 2.
void replay(const undostep& s, bool forwards, textedits& to) {
    if (forwards) {
        for (const byteedit& e : s.edits) {
            to.take(e.at, e.at + int32_t(e.removed.size()));
            to.put(e.at, e.inserted, {});
        }
        return;
    }
    for (auto e = s.edits.rbegin(); e != s.edits.rend(); ++e) {
        to.take(e->at, e->at + int32_t(e->inserted.size()));
        to.put(e->at, e->removed, e->removedbreaks);
    }
}

void history::begin(stepkind kind, int32_t cursor, int32_t anchor) {
    // Only the outermost begin sets the kind and the cursor before the step.
    if (depth++ > 0) return;
    current = undostep{};
    current.kind = kind;
    current.cursorbefore = cursor;
    current.anchorbefore = anchor;
}

void history::note(int32_t at, std::string removed, std::string inserted,
                   std::vector<linebreakstyle> removedbreaks) {
    if (depth == 0 || (removed.empty() && inserted.empty())) return;
    current.edits.push_back(
        {at, std::move(removed), std::move(inserted), std::move(removedbreaks)});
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
    // A new change makes the undone steps' positions meaningless, so they go, and their cost with
    // them.
    for (const undostep& s : redos) bytes -= s.cost;
    redos.clear();
    // Typing joins the last step only if it starts where that step left the cursor.
    bool merge = current.kind == stepkind::typing && typingopen && !undos.empty() &&
                 undos.back().kind == stepkind::typing &&
                 undos.back().cursorafter == current.cursorbefore;
    size_t cost = current.bytes();
    if (merge) {
        undostep& last = undos.back();
        size_t added = cost - sizeof(undostep);
        for (byteedit& e : current.edits) {
            // Typing on at the end of the last insertion extends it.
            byteedit* b = last.edits.empty() ? nullptr : &last.edits.back();
            if (b && b->removed.empty() && e.removed.empty() &&
                size_t(e.at) == size_t(b->at) + b->inserted.size()) {
                b->inserted += e.inserted;
                // Typing "b" right after "a" adds one byte to the cost, since no second edit is
                // stored.
                added -= editoverhead;
            } else {
                last.edits.push_back(std::move(e));
            }
        }
        last.cursorafter = current.cursorafter;
        last.anchorafter = current.anchorafter;
        last.cost += added;
        bytes += added;
    } else {
        current.cost = cost;
        bytes += cost;
        undos.push_back(std::move(current));
    }
    current = undostep{};
    typingopen = undos.back().kind == stepkind::typing;
    trim();
}

const undostep* history::undo(textedits& to) {
    // Typing after an undo starts a step of its own.
    breaktyping();
    if (undos.empty()) return nullptr;
    redos.push_back(std::move(undos.back()));
    undos.pop_back();
    replay(redos.back(), false, to);
    return &redos.back();
}

const undostep* history::redo(textedits& to) {
    breaktyping();
    if (redos.empty()) return nullptr;
    undos.push_back(std::move(redos.back()));
    redos.pop_back();
    replay(undos.back(), true, to);
    return &undos.back();
}

void history::clear() {
    undos.clear();
    redos.clear();
    bytes = 0;
    typingopen = false;
}

void history::trim() {
    // A single step above the byte limit is dropped too, which can leave nothing to undo.
    while (!undos.empty() && (undos.size() > maxundosteps || bytes > maxundobytes)) {
        bytes -= undos.front().cost;
        undos.pop_front();
    }
}
