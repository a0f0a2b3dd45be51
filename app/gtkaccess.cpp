/*
 * Presents the canvas to assistive technology as one editable text with child objects for the
 * buttons, labels and candidates. A record in the canvas's accessible object keeps the text,
 * caret, selection and names last told. After events and paints, and before text queries are
 * answered, that record is compared with the editor under the canvas lock and the differences are
 * emitted as signals. Edits from outside go the other way: they are compared first, applied under
 * the lock, then compared again. Children point back to the record, and that pointer is cleared
 * before the record is deleted.
 */
#include "app/gtkaccess.h"

#include <gtk/gtk-a11y.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/accessedit.h"
#include "app/accesstext.h"
#include "app/gtkshell.h"
#include "app/trace.h"
#include "editor/editview.h"
#include "font/gbk.h"
#include "ime/pyinput.h"
#include "views/buttongroup.h"
#include "views/keys.h"

namespace {

// Keys for data attached to the canvas widget: the first is set when the widget is made, the
// second only while an accessible object serves it.
constexpr char shellkey[] = "quillarc-shell";
constexpr char statekey[] = "quillarc-access";  // the widget's object's record, once made

// What a child of the canvas stands for.
enum class partkind { button, status, mode, candidates, candidate };

struct accessstate;

// A child object of the canvas.
struct AccessPart {
    // GObject needs the parent instance as the first member, since a pointer to the part is also
    // used as a pointer to its parent type.
    AtkObject parent;
    accessstate* owner;  // null once the canvas's object is gone
    partkind kind;
    int32_t index;  // the button's or the candidate's digit
};
struct AccessPartClass {
    AtkObjectClass parent_class;
};

struct CanvasAccessible {
    GtkWidgetAccessible parent;
    accessstate* state;
};
struct CanvasAccessibleClass {
    GtkWidgetAccessibleClass parent_class;
};

struct QuillarcCanvas {
    GtkDrawingArea parent;
};
struct QuillarcCanvasClass {
    GtkDrawingAreaClass parent_class;
};

// Declared early because the type macros below name them before their bodies appear.
void part_action_init(AtkActionIface* iface);
void part_component_init(AtkComponentIface* iface);
void text_init(AtkTextIface* iface);
void edit_init(AtkEditableTextIface* iface);

}  // namespace

// The macros declare the init and class_init functions as static at file scope, which is why those
// stand outside the unnamed namespace further down.
G_DEFINE_TYPE_WITH_CODE(AccessPart, access_part, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, part_action_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, part_component_init))
G_DEFINE_TYPE_WITH_CODE(CanvasAccessible, canvas_accessible, GTK_TYPE_WIDGET_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, text_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_EDITABLE_TEXT, edit_init))
G_DEFINE_TYPE(QuillarcCanvas, quillarc_canvas, GTK_TYPE_DRAWING_AREA)

namespace {

// The canvas's object's own record.
struct accessstate {
    // Not a counted reference: the object owns this record and deletes it when finalized.
    AtkObject* self = nullptr;
    // Null again once the widget is gone, which makes ready() false and turns edits away.
    gtkshell* shell = nullptr;
    GtkWidget* widget = nullptr;
    GtkWidget* toplevel = nullptr;
    gulong canvasevents = 0, windowevents = 0;
    // The comparison queued after a paint, or 0.
    guint idle = 0;
    accessreader reader;
    // What the assistive technology was last told.
    accesstext text;
    // Counted in characters of the told text, while the editor's own cursor is a byte position.
    int32_t caret = 0;
    // The end is exclusive; both are 0 when nothing is selected.
    int32_t selstart = 0, selend = 0;
    // The buttons, the status line, the mode label, the candidates' list.
    std::vector<AtkObject*> parts;
    // Borrowed from parts, which holds the reference.
    AccessPart* candidatelist = nullptr;
    // One lasting object for each digit, whether or not it has a candidate now; shown picks those
    // that count as children.
    AtkObject* candidates[candidateslots] = {};
    int32_t shown[candidateslots] = {};  // the digits with a candidate, in order
    int32_t shownmany = 0;
    // What the parts' names were last made from.
    std::string toldsource;

    bool ready() const { return shell && shell->ready() && shell->dialog->editor; }
    amybitmapwin& window() const { return shell->dialog->window; }
};

accessstate* stateof(gpointer accessible) {
    return reinterpret_cast<CanvasAccessible*>(accessible)->state;
}

// --- the parts ---------------------------------------------------------------

void updatename(AtkObject* o, const std::string& name) {
    // An equal name is left alone, so listeners aren't notified of a change that did not happen.
    const char* now = atk_object_get_name(o);
    if (!now || name != now) atk_object_set_name(o, name.c_str());
}

// The candidate of digit d on show, in UTF-8, or empty.
std::string candidateof(const pyinput& in, int32_t d) {
    if (!in.candidatesshown) return {};
    // Digits up to the first selector's last belong to it; higher ones are looked up in the
    // second.
    const digiselview& s = d <= in.selector1.last ? in.selector1 : in.selector2;
    const char* bytes = s.item(d);
    if (!bytes || d < s.first || d > s.last || s.itemlengths[d] <= 0) return {};
    std::string gbk(bytes, size_t(s.itemlengths[d]));
    // "AB  " is cut from index 2. If all is spaces, npos + 1 wraps to 0 and the whole string goes,
    // so the digit counts as having no candidate.
    gbk.erase(gbk.find_last_not_of(' ') + 1);  // the hint's padding
    return gbktoutf8(gbk, badbytes::drop);
}

// The part's rectangle on the canvas.
viewport partport(const accessstate& st, const AccessPart& p) {
    const CquillarcDlg& dlg = *st.shell->dialog;
    const pyinput* in = dlg.inputline;
    switch (p.kind) {
        case partkind::button:
            if (dlg.buttonbar && p.index < dlg.buttonbar->buttoncount &&
                dlg.buttonbar->buttons[p.index])
                return dlg.buttonbar->buttons[p.index]->port;
            break;
        case partkind::status:
            if (dlg.window.status.statusport) return *dlg.window.status.statusport;
            break;
        case partkind::mode:
            if (in)
                return viewport(in->port.left, in->port.top, in->selector1.port.left,
                                in->port.bottom);
            break;
        case partkind::candidates:
            if (in)
                return viewport(in->selector1.port.left, in->selector1.port.top,
                                in->selector2.port.right, in->selector2.port.bottom);
            break;
        case partkind::candidate:
            // A candidate answers with the rectangle of the whole selector it is in, not of its
            // own item.
            if (in) return p.index <= in->selector1.last ? in->selector1.port : in->selector2.port;
            break;
    }
    return {};
}

AtkRole roleof(partkind k) {
    switch (k) {
        case partkind::button:
            return ATK_ROLE_PUSH_BUTTON;
        case partkind::candidates:
            return ATK_ROLE_LIST;
        case partkind::candidate:
            return ATK_ROLE_LIST_ITEM;
        case partkind::status:
        case partkind::mode:
            return ATK_ROLE_LABEL;
    }
    return ATK_ROLE_LABEL;
}

AtkObject* newpart(accessstate& st, AtkObject* parent, partkind k, int32_t index) {
    // The reference from g_object_new passes to the caller, which keeps it in parts or candidates
    // until the canvas's object is finalized.
    auto* p = static_cast<AccessPart*>(g_object_new(access_part_get_type(), nullptr));
    p->owner = &st;
    p->kind = k;
    p->index = index;
    AtkObject* o = ATK_OBJECT(p);
    atk_object_set_role(o, roleof(k));
    atk_object_set_parent(o, parent);
    return o;
}

// A button pressed through the interface: its command runs from the main
// loop, as a shortcut runs it, so that the action's caller gets its answer
// before a dialog the command opens.
struct pressrequest {
    gtkshell* shell;
    int32_t button;
};

gboolean runpress(gpointer data) {
    // Copied and freed first, so no return below can leak the request.
    pressrequest r = *static_cast<pressrequest*>(data);
    delete static_cast<pressrequest*>(data);
    gtkshell& shell = *r.shell;
    // A question that came up meanwhile is answered first, as with a click.
    if (!shell.ready() || shell.dialogs > 0) return G_SOURCE_REMOVE;
    shell.use();
    // The button's index is added to the first button command: index 2 sends evbutton + 2.
    int32_t command = evbutton + r.button;
    if (shell.trace) trace::command(std::to_string(command).c_str(), "the accessibility interface");
    holdcanvas hold(shell.dialog->window.lock);
    shell.dialog->window.onevent(command, 0, 0, 0, 0, 0);
    return G_SOURCE_REMOVE;
}

gint part_n_actions(AtkAction* a) {
    auto* p = reinterpret_cast<AccessPart*>(a);
    return p->kind == partkind::button ? 1 : 0;
}

gboolean part_do_action(AtkAction* a, gint i) {
    auto* p = reinterpret_cast<AccessPart*>(a);
    // Only checks and queues. TRUE means the press was accepted, not that the command has run;
    // runpress checks the shell again, since its state can change in between.
    if (i != 0 || p->kind != partkind::button || !p->owner || !p->owner->ready() ||
        p->owner->shell->dialogs > 0)
        return FALSE;
    g_idle_add(runpress, new pressrequest{p->owner->shell, p->index});
    return TRUE;
}

const gchar* part_action_name(AtkAction* a, gint i) {
    return i == 0 && part_n_actions(a) ? "click" : nullptr;
}

const gchar* part_action_localized(AtkAction* a, gint i) {
    return i == 0 && part_n_actions(a) ? "按" : nullptr;
}

void part_action_init(AtkActionIface* iface) {
    iface->get_n_actions = part_n_actions;
    iface->do_action = part_do_action;
    iface->get_name = part_action_name;
    iface->get_localized_name = part_action_localized;
}

// The canvas widget's origin in the coordinates asked for.
void canvasorigin(const accessstate& st, AtkCoordType coords, gint& x, gint& y) {
    x = y = 0;
    if (coords == ATK_XY_PARENT) return;
    GdkWindow* w = gtk_widget_get_window(st.widget);
    if (!w) return;
    GtkAllocation a;
    gtk_widget_get_allocation(st.widget, &a);
    gdk_window_get_origin(w, &x, &y);
    // A widget without its own window shares its parent's, so its offset inside that window is
    // added: origin 100 and allocation 20 give 120.
    if (!gtk_widget_get_has_window(st.widget)) {
        x += a.x;
        y += a.y;
    }
    // Screen positions become relative to the top window by subtracting its origin: 120 with the
    // window at 80 gives 40.
    if (coords == ATK_XY_WINDOW) {
        GdkWindow* top = gdk_window_get_toplevel(w);
        gint tx = 0, ty = 0;
        gdk_window_get_origin(top, &tx, &ty);
        x -= tx;
        y -= ty;
    }
}

void part_extents(AtkComponent* c, gint* x, gint* y, gint* w, gint* h, AtkCoordType coords) {
    auto* p = reinterpret_cast<AccessPart*>(c);
    *x = *y = *w = *h = 0;
    // The zeros set above are the answer for a part whose canvas is gone or not ready.
    if (!p->owner || !p->owner->ready()) return;
    viewport r;
    {
        // The lock covers only the reading of the view's rectangle; the window system is asked
        // after it is released.
        holdcanvas hold(p->owner->window().lock);
        r = partport(*p->owner, *p);
    }
    // Right and bottom are inclusive, hence the + 1 below: left 10 and right 19 make a width of
    // 10.
    gint ox = 0, oy = 0;
    canvasorigin(*p->owner, coords, ox, oy);
    *x = ox + r.left;
    *y = oy + r.top;
    *w = r.right - r.left + 1;
    *h = r.bottom - r.top + 1;
}

void part_component_init(AtkComponentIface* iface) {
    iface->get_extents = part_extents;
}

gint part_n_children(AtkObject* o) {
    auto* p = reinterpret_cast<AccessPart*>(o);
    return p->kind == partkind::candidates && p->owner ? p->owner->shownmany : 0;
}

AtkObject* part_ref_child(AtkObject* o, gint i) {
    auto* p = reinterpret_cast<AccessPart*>(o);
    // The index counts candidates on show, not digits. With digits 1 and 3 shown, child 1 is the
    // object of digit 3. The caller gets a reference of its own.
    if (p->kind != partkind::candidates || !p->owner || i < 0 || i >= p->owner->shownmany)
        return nullptr;
    return ATK_OBJECT(g_object_ref(p->owner->candidates[p->owner->shown[i]]));
}

gint part_index(AtkObject* o) {
    auto* p = reinterpret_cast<AccessPart*>(o);
    if (!p->owner) return -1;
    // The reverse of part_ref_child: a digit is searched among those shown, and one not on show
    // has no index. Other parts answer with their place in parts.
    if (p->kind == partkind::candidate) {
        for (int32_t i = 0; i < p->owner->shownmany; i++)
            if (p->owner->shown[i] == p->index) return i;
        return -1;
    }
    auto& parts = p->owner->parts;
    auto it = std::find(parts.begin(), parts.end(), o);
    return it == parts.end() ? -1 : gint(it - parts.begin());
}

AtkStateSet* part_states(AtkObject* o) {
    // The parent class hands over a new set, which is extended here and passed on to the caller.
    AtkStateSet* s = ATK_OBJECT_CLASS(access_part_parent_class)->ref_state_set(o);
    auto* p = reinterpret_cast<AccessPart*>(o);
    if (p->owner && p->owner->ready()) {
        atk_state_set_add_state(s, ATK_STATE_VISIBLE);
        atk_state_set_add_state(s, ATK_STATE_SHOWING);
        atk_state_set_add_state(s, ATK_STATE_ENABLED);
        atk_state_set_add_state(s, ATK_STATE_SENSITIVE);
    } else {
        // Reached when the canvas's object is gone, though a client may still hold the part, and
        // also while the program is not ready.
        atk_state_set_add_state(s, ATK_STATE_DEFUNCT);
    }
    return s;
}

}  // namespace

static void access_part_init(AccessPart* p) {
    // Until newpart fills it in, a part has no owner and its methods give their empty answers.
    p->owner = nullptr;
    p->kind = partkind::status;
    p->index = 0;
}

static void access_part_class_init(AccessPartClass* c) {
    AtkObjectClass* o = ATK_OBJECT_CLASS(c);
    o->get_n_children = part_n_children;
    o->ref_child = part_ref_child;
    o->get_index_in_parent = part_index;
    o->ref_state_set = part_states;
}

namespace {

// --- keeping the assistive technology told --------------------------------

// Builds the children once the program has its views, and names them.
void syncparts(accessstate& st) {
    const CquillarcDlg& dlg = *st.shell->dialog;
    // Nothing to do while the texts the names come from stay the same.
    std::string source = dlg.window.status.text();
    // The zero byte between texts keeps their borders visible: "ab", "c" and "a", "bc" must not
    // compare equal.
    if (dlg.buttonbar)
        for (int32_t i = 0; i < dlg.buttonbar->buttoncount; i++)
            if (dlg.buttonbar->buttons[i]) (source += '\0') += dlg.buttonbar->buttons[i]->label;
    if (const pyinput* in = dlg.inputline) {
        (source += '\0') += in->modelabel();
        // The flag is part of the comparison because candidateof depends on it as well as on the
        // selectors' texts.
        source += in->candidatesshown ? '\1' : '\0';
        (source += in->selector1.text) += in->selector2.text;
    }
    // With no parts yet the work goes on even for equal texts, since the button bar may have
    // appeared meanwhile.
    if (!st.parts.empty() && source == st.toldsource) return;
    st.toldsource = std::move(source);
    std::vector<std::string> names;
    // A missing button still adds an empty name, so an index in names is the button's index and
    // its place in parts.
    if (dlg.buttonbar)
        for (int32_t i = 0; i < dlg.buttonbar->buttoncount; i++)
            names.push_back(dlg.buttonbar->buttons[i]
                                ? gbktoutf8(dlg.buttonbar->buttons[i]->label, badbytes::drop)
                                : std::string());
    std::string status = gbktoutf8(dlg.window.status.text(), badbytes::drop);
    const pyinput* in = dlg.inputline;
    std::string mode = in ? gbktoutf8(in->modelabel(), badbytes::drop) : std::string();
    std::string cands[candidateslots];
    int32_t shown[candidateslots], shownmany = 0;
    for (int32_t d = 0; in && d < candidateslots; d++) {
        cands[d] = candidateof(*in, d);
        if (!cands[d].empty()) shown[shownmany++] = d;
    }
    bool made = false;
    // Done once, so the order is fixed: buttons, status, mode, list. With five buttons these are 0
    // to 4, 5, 6 and 7. The candidates stay out of parts because they are the list's children.
    if (st.parts.empty() && dlg.buttonbar) {
        for (size_t i = 0; i < names.size(); i++)
            st.parts.push_back(newpart(st, st.self, partkind::button, int32_t(i)));
        st.parts.push_back(newpart(st, st.self, partkind::status, 0));
        st.parts.push_back(newpart(st, st.self, partkind::mode, 0));
        AtkObject* list = newpart(st, st.self, partkind::candidates, 0);
        st.candidatelist = reinterpret_cast<AccessPart*>(list);
        st.parts.push_back(list);
        atk_object_set_name(list, "候选");
        for (int32_t d = 0; d < candidateslots; d++)
            st.candidates[d] = newpart(st, list, partkind::candidate, d);
        made = true;
    }
    if (st.parts.empty()) return;
    size_t n = names.size();
    for (size_t i = 0; i < n && i < st.parts.size(); i++) updatename(st.parts[i], names[i]);
    // Holds when the list follows the two labels: with five buttons and eight parts, 7 < 8, and
    // the names go to 5 and 6.
    if (n + 2 < st.parts.size()) {
        updatename(st.parts[n], status);
        updatename(st.parts[n + 1], mode);
    }
    for (int32_t d = 0; d < candidateslots; d++)
        updatename(st.candidates[d], std::to_string(d) + " " + cands[d]);
    // Compares which digits are on show, not their texts; a new text under the same digit is told
    // by its name alone.
    bool listchanged = shownmany != st.shownmany || !std::equal(shown, shown + shownmany, st.shown);
    if (listchanged) {
        AtkObject* list = ATK_OBJECT(st.candidatelist);
        // Told from last to first, so each index is still right after the removals before it. The
        // old digits are needed here and are overwritten only afterwards.
        for (int32_t i = st.shownmany - 1; i >= 0; i--)
            g_signal_emit_by_name(list, "children-changed::remove", i, st.candidates[st.shown[i]]);
        std::copy(shown, shown + shownmany, st.shown);
        st.shownmany = shownmany;
        for (int32_t i = 0; i < shownmany; i++)
            g_signal_emit_by_name(list, "children-changed::add", i, st.candidates[shown[i]]);
    }
    // Comes last so that the new children already have their names when they are announced.
    if (made)
        for (size_t i = 0; i < st.parts.size(); i++)
            g_signal_emit_by_name(st.self, "children-changed::add", gint(i), st.parts[i]);
}

// Compares the editor with what was last told and tells what changed: the
// text, the caret, the selection, the parts' names. Cheap while nothing
// changed: one comparison of the text's bytes.
void sync(accessstate& st) {
    if (!st.ready()) return;
    textchange d;
    std::string removed, inserted;
    bool caretmoved = false, selectionchanged = false;
    {
        holdcanvas hold(st.window().lock);
        const editview& e = *st.shell->dialog->editor;
        int32_t n = std::clamp(e.length, 0, maxtext);
        // The sizes are compared first, so memcmp runs only when both sides hold n bytes.
        if (int32_t(st.text.gbk.size()) != n ||
            memcmp(st.text.gbk.data(), e.text.get(), size_t(n))) {
            accesstext now = st.reader.read(e.text.get(), n);
            d = difference(st.text, now);
            // The removed characters must be cut from the old text before it is replaced, the
            // inserted ones from the new. With at 2, removed 1 and inserted 3, these are the old
            // range 2 to 3 and the new range 2 to 5.
            removed = st.text.slice(d.at, d.at + d.removed);
            st.text = std::move(now);
            inserted = st.text.slice(d.at, d.at + d.inserted);
        }
        // Worked out after the text is replaced, because byte positions must be turned into
        // characters of the current text.
        int32_t caret = st.text.characterat(e.cursor);
        int32_t lo = std::min(e.cursor, e.anchor), hi = std::max(e.cursor, e.anchor);
        int32_t s = 0, t = 0;
        if (lo != hi) {
            s = st.text.characterat(lo);
            // The character at the higher position belongs to the selection, so 1 is added for the
            // exclusive end: characters 1 and 4 give 1 to 5, held to the text's length.
            t = std::min(st.text.characterat(hi) + 1, st.text.count());
        }
        caretmoved = caret != st.caret;
        selectionchanged = s != st.selstart || t != st.selend;
        st.caret = caret;
        st.selstart = s;
        st.selend = t;
        syncparts(st);
    }
    // Emitted after the lock is released and the record updated, so a listener that asks back
    // finds the new state and isn't told the same change twice. Removal goes first, as both use
    // the same offset.
    if (d.removed)
        g_signal_emit_by_name(st.self, "text-remove::system", d.at, d.removed, removed.c_str());
    if (d.inserted)
        g_signal_emit_by_name(st.self, "text-insert::system", d.at, d.inserted, inserted.c_str());
    if (caretmoved) g_signal_emit_by_name(st.self, "text-caret-moved", st.caret);
    if (selectionchanged) g_signal_emit_by_name(st.self, "text-selection-changed");
}

void afterevent(GtkWidget*, GdkEvent*, gpointer data) {
    sync(*static_cast<accessstate*>(data));
}

gboolean syncidle(gpointer data) {
    auto& st = *static_cast<accessstate*>(data);
    // Cleared before the comparison: this source ends on return, and a later paint must be able to
    // queue another.
    st.idle = 0;
    sync(st);
    return G_SOURCE_REMOVE;
}

// Every change of the program's picture is painted: after a paint the
// editor is compared once more, for what no event of the window changed
// (a file opened at start, a flight's end). Connected ahead of the
// shell's paint, which ends the signal.
gboolean ondrawn(GtkWidget* w, cairo_t*, gpointer) {
    // Null until the accessible object has been set up, so a paint before that queues nothing.
    auto* st = static_cast<accessstate*>(g_object_get_data(G_OBJECT(w), statekey));
    if (st && !st->idle) st->idle = g_idle_add(syncidle, st);
    // FALSE lets the signal go on to the handlers connected later.
    return FALSE;
}

// --- the text ------------------------------------------------------------------

// The editor now, as the interface's answers read it.
const accesstext& current(AtkText* t) {
    accessstate& st = *stateof(t);
    // Callers get a reference into the record, so its content lasts only until a later sync
    // replaces the text.
    sync(st);
    return st.text;
}

gchar* text_get(AtkText* t, gint start, gint end) {
    // The copy belongs to the caller, who frees it with g_free.
    return g_strdup(current(t).slice(start, end).c_str());
}

gint text_count(AtkText* t) {
    return current(t).count();
}

gint text_caret(AtkText* t) {
    // Called for its comparison only, which refreshes the caret read next.
    current(t);
    return stateof(t)->caret;
}

gunichar text_char(AtkText* t, gint offset) {
    const accesstext& x = current(t);
    // The offset just past the last character is a valid caret place but has no character, so it
    // gives 0.
    if (offset < 0 || offset >= x.count()) return 0;
    return g_utf8_get_char(x.utf8.c_str() + x.utf8at[offset]);
}

// A change of the editor through the interface: the program's own way in
// (the canvas awake, under its lock), never while a dialog is open, and
// told at once.
template <class fn>
gboolean edit(AtkText* t, fn change) {
    accessstate& st = *stateof(t);
    if (!st.ready() || st.shell->dialogs > 0 || !st.shell->dialog->editor->active) return FALSE;
    // Tells earlier changes separately and makes st.text match the editor, so the offsets given to
    // change convert to the right byte positions.
    sync(st);
    st.shell->use();
    gboolean ok;
    {
        holdcanvas hold(st.window().lock);
        ok = change(*st.shell->dialog->editor, st.text);
    }
    // Runs outside the block above because it takes the lock itself and emits signals.
    sync(st);
    return ok;
}

gboolean text_setcaret(AtkText* t, gint offset) {
    return edit(t, [&](editview& e, const accesstext& x) {
        accesscaret(e, x.position(offset));
        return TRUE;
    });
}

gint text_nselections(AtkText* t) {
    current(t);
    return stateof(t)->selend > stateof(t)->selstart ? 1 : 0;
}

gchar* text_selection(AtkText* t, gint n, gint* start, gint* end) {
    const accesstext& x = current(t);
    accessstate& st = *stateof(t);
    // There is at most one selection, numbered 0; any other number, or an empty range, gives null
    // and zero offsets.
    if (n != 0 || st.selend <= st.selstart) {
        *start = *end = 0;
        return nullptr;
    }
    *start = st.selstart;
    *end = st.selend;
    return g_strdup(x.slice(st.selstart, st.selend).c_str());
}

gboolean text_setselection(AtkText* t, gint n, gint start, gint end) {
    if (n != 0) return FALSE;
    return edit(t, [&](editview& e, const accesstext& x) {
        // A negative end stands for the end of the text. Both positions are converted before the
        // editor is touched.
        accessselect(e, x.position(start), x.position(end < 0 ? x.count() : end));
        return TRUE;
    });
}

gboolean text_addselection(AtkText* t, gint start, gint end) {
    // The editor has a single selection, so adding one sets it.
    return text_setselection(t, 0, start, end);
}

gboolean text_removeselection(AtkText* t, gint n) {
    if (n != 0) return FALSE;
    gint caret = text_caret(t);
    return text_setcaret(t, caret);
}

gchar* text_string(AtkText* t, gint offset, AtkTextGranularity g, gint* start, gint* end) {
    const accesstext& x = current(t);
    // An offset past the end is pulled back: with 5 characters, 9 gives the empty range 5 to 5.
    int32_t s = std::clamp(offset, 0, x.count()), e = std::min(s + 1, x.count());
    switch (g) {
        case ATK_TEXT_GRANULARITY_CHAR:
            break;
        case ATK_TEXT_GRANULARITY_WORD:
            wordaround(x, s, s, e);
            break;
        // Sentence and paragraph requests are answered with the line too.
        default:
            linearound(x, s, s, e);
            break;
    }
    *start = s;
    *end = e;
    return g_strdup(x.slice(s, e).c_str());
}

gchar* text_at(AtkText* t, gint offset, AtkTextBoundary b, gint* start, gint* end) {
    // Maps the boundary kinds to granularities for text_string; whatever is neither character nor
    // word becomes a line.
    AtkTextGranularity g = ATK_TEXT_GRANULARITY_LINE;
    if (b == ATK_TEXT_BOUNDARY_CHAR) g = ATK_TEXT_GRANULARITY_CHAR;
    if (b == ATK_TEXT_BOUNDARY_WORD_START || b == ATK_TEXT_BOUNDARY_WORD_END)
        g = ATK_TEXT_GRANULARITY_WORD;
    return text_string(t, offset, g, start, end);
}

void text_init(AtkTextIface* iface) {
    iface->get_text = text_get;
    iface->get_character_count = text_count;
    iface->get_caret_offset = text_caret;
    iface->set_caret_offset = text_setcaret;
    iface->get_character_at_offset = text_char;
    iface->get_n_selections = text_nselections;
    iface->get_selection = text_selection;
    iface->set_selection = text_setselection;
    iface->add_selection = text_addselection;
    iface->remove_selection = text_removeselection;
    iface->get_string_at_offset = text_string;
    iface->get_text_at_offset = text_at;
}

void edit_settext(AtkEditableText* t, const gchar* s) {
    std::string utf8 = s ? s : "";
    edit(ATK_TEXT(t), [&](editview& e, const accesstext&) {
        // The editor's own byte length is used, so no conversion from characters is needed.
        accessdelete(e, 0, e.length);
        return accessinsert(e, 0, utf8) ? TRUE : FALSE;
    });
}

void edit_insert(AtkEditableText* t, const gchar* s, gint length, gint* position) {
    if (!s || !position) return;
    // The length is in bytes, and a negative one means up to the closing zero. strnlen stops early
    // at a zero: 10 with "abc" takes 3.
    std::string utf8 = length < 0 ? std::string(s) : std::string(s, strnlen(s, size_t(length)));
    // Position is read here as a character offset and written back below as the caret last told,
    // also when the edit was refused.
    int32_t at = *position;
    edit(ATK_TEXT(t), [&](editview& e, const accesstext& x) {
        return accessinsert(e, x.position(at), utf8) ? TRUE : FALSE;
    });
    *position = stateof(t)->caret;
}

void edit_delete(AtkEditableText* t, gint start, gint end) {
    edit(ATK_TEXT(t), [&](editview& e, const accesstext& x) {
        // As in text_setselection, a negative end reaches to the end of the text.
        accessdelete(e, x.position(start), x.position(end < 0 ? x.count() : end));
        return TRUE;
    });
}

void edit_init(AtkEditableTextIface* iface) {
    iface->set_text_contents = edit_settext;
    iface->insert_text = edit_insert;
    iface->delete_text = edit_delete;
}

}  // namespace

static void canvas_accessible_init(CanvasAccessible* a) {
    // Made with the object and deleted in finalize. Until initialize sets the shell, ready() is
    // false.
    a->state = new accessstate;
    a->state->self = ATK_OBJECT(a);
}

namespace {

void canvas_accessible_initialize(AtkObject* o, gpointer data) {
    ATK_OBJECT_CLASS(canvas_accessible_parent_class)->initialize(o, data);
    accessstate& st = *stateof(o);
    st.widget = GTK_WIDGET(data);
    // Relies on newaccessiblecanvas having attached the shell before anyone asks for the
    // accessible object.
    st.shell = static_cast<gtkshell*>(g_object_get_data(G_OBJECT(data), shellkey));
    atk_object_set_role(o, ATK_ROLE_TEXT);
    atk_object_set_name(o, "编辑区");
    st.canvasevents = g_signal_connect(st.widget, "event-after", G_CALLBACK(afterevent), &st);
    // Key events reach the top window first, so watching the canvas alone could miss what they
    // change.
    if (st.shell && st.shell->mainwindow) {
        st.toplevel = st.shell->mainwindow;
        st.windowevents = g_signal_connect(st.toplevel, "event-after", G_CALLBACK(afterevent), &st);
    }
    // From here on ondrawn finds the record and can queue comparisons.
    g_object_set_data(G_OBJECT(st.widget), statekey, &st);
    sync(st);
}

void canvas_accessible_finalize(GObject* o) {
    accessstate* st = stateof(o);
    if (st->idle) g_source_remove(st->idle);
    // All back pointers are cleared before any reference is dropped, since a client may keep a
    // part alive after this record is deleted.
    for (AtkObject* p : st->parts) reinterpret_cast<AccessPart*>(p)->owner = nullptr;
    for (AtkObject* c : st->candidates)
        if (c) reinterpret_cast<AccessPart*>(c)->owner = nullptr;
    for (AtkObject* c : st->candidates)
        if (c) g_object_unref(c);
    for (AtkObject* p : st->parts) g_object_unref(p);
    // Comes before the parent's finalize, while the object holding the pointer still exists.
    delete st;
    G_OBJECT_CLASS(canvas_accessible_parent_class)->finalize(o);
}

// The widget goes away before its object: its handlers go with it.
void canvas_accessible_widget_unset(GtkAccessible* a) {
    accessstate& st = *stateof(a);
    // The queued comparison and both event handlers carry a pointer to this record, so all are
    // withdrawn here, while widget and top window are still known.
    if (st.idle) g_source_remove(st.idle);
    st.idle = 0;
    if (st.widget) g_object_set_data(G_OBJECT(st.widget), statekey, nullptr);
    if (st.widget && st.canvasevents) g_signal_handler_disconnect(st.widget, st.canvasevents);
    if (st.toplevel && st.windowevents) g_signal_handler_disconnect(st.toplevel, st.windowevents);
    st.canvasevents = st.windowevents = 0;
    st.widget = st.toplevel = nullptr;
    // With no shell, sync returns at once and text queries answer from what was last told.
    st.shell = nullptr;
    GTK_ACCESSIBLE_CLASS(canvas_accessible_parent_class)->widget_unset(a);
}

gint canvas_n_children(AtkObject* o) {
    accessstate& st = *stateof(o);
    // The object can be made before the program is ready; the first count asked for after that
    // builds the children.
    if (st.parts.empty() && st.ready()) sync(st);
    return gint(st.parts.size());
}

AtkStateSet* canvas_states(AtkObject* o) {
    AtkStateSet* s = ATK_OBJECT_CLASS(canvas_accessible_parent_class)->ref_state_set(o);
    atk_state_set_add_state(s, ATK_STATE_MULTI_LINE);
    // Editable follows readiness, the same first condition edit checks.
    if (stateof(o)->ready()) atk_state_set_add_state(s, ATK_STATE_EDITABLE);
    return s;
}

AtkObject* canvas_ref_child(AtkObject* o, gint i) {
    accessstate& st = *stateof(o);
    if (i < 0 || i >= gint(st.parts.size())) return nullptr;
    return ATK_OBJECT(g_object_ref(st.parts[size_t(i)]));
}

}  // namespace

static void canvas_accessible_class_init(CanvasAccessibleClass* c) {
    G_OBJECT_CLASS(c)->finalize = canvas_accessible_finalize;
    AtkObjectClass* o = ATK_OBJECT_CLASS(c);
    o->initialize = canvas_accessible_initialize;
    o->get_n_children = canvas_n_children;
    o->ref_child = canvas_ref_child;
    o->ref_state_set = canvas_states;
    GTK_ACCESSIBLE_CLASS(c)->widget_unset = canvas_accessible_widget_unset;
}

static void quillarc_canvas_init(QuillarcCanvas*) {}

static void quillarc_canvas_class_init(QuillarcCanvasClass* c) {
    // Makes GTK create a CanvasAccessible when this widget's accessible object is asked for.
    gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(c), canvas_accessible_get_type());
}

GtkWidget* newaccessiblecanvas(gtkshell& shell) {
    GtkWidget* w = GTK_WIDGET(g_object_new(quillarc_canvas_get_type(), nullptr));
    // Only the pointer is stored, so the shell must outlive the widget's use of it.
    g_object_set_data(G_OBJECT(w), shellkey, &shell);
    // Connected at creation because handlers run in the order they were connected, and this one
    // has to precede the shell's paint.
    g_signal_connect(w, "draw", G_CALLBACK(ondrawn), nullptr);
    return w;
}
