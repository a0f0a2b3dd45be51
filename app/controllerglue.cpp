// The controller's calls into the editor and the flight.
#include "app/controller.h"
#include "app/mybitmapwin.h"
#include "editor/editview.h"
#include "fly/flight.h"

void redraweditor(amybitmapwin& win) {
    if (win.editor) win.editor->draw();
}

void relayouteditor(amybitmapwin& win) {
    if (win.editor) win.editor->relayout();
}

void startflightfromeditor(amybitmapwin& win) {
    // The text is lent through get(), so the editor keeps owning it; without an editor a null text
    // of length 0 goes instead.
    if (win.editor)
        startflight(win.editor->text.get(), win.editor->length, win.editor->cursor);
    else
        startflight(nullptr, 0, 0);
}
