#include "app/mybitmapwin.h"

#include <utility>

#include "editor/editview.h"
#include "views/keys.h"
#include "views/myview.h"

void mybitmapwin::resizecanvas(int32_t w, int32_t h) {
    holdcanvas hold(lock);
    canvas.resize(w, h);
    winwidth = canvas.width;
    winheight = canvas.height;
}

void amybitmapwin::registerview(amyview* v) {
    // A null view, or one beyond the 100 slots, is dropped silently. Registration order is both
    // the drawing order and the order in which events are offered.
    if (v && viewcount < maxviews) views[viewcount++] = v;
}

void amybitmapwin::drawviews() {
    for (int32_t i = 0; i < viewcount; i++) views[i]->draw();
}

bool amybitmapwin::offerviews(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    for (int32_t i = 0; i < viewcount; i++)
        if (views[i]->onevent(type, a, b, c, d, e)) return true;
    return false;
}

void amybitmapwin::onlbuttondown(int32_t flags, int32_t x, int32_t y) {
    holdcanvas hold(lock);
    tookinput();
    // A double or triple click selects in the editor and means nothing to
    // the other views (its first click has reached them).
    if (flags & (mousedoubleclick | mousetripleclick)) {
        if (editor) editor->onevent(evclick, x, y, flags, 0, 0);
        return;
    }
    // Without an input method the window takes the click itself.
    if (input)
        input->onevent(evclick, x, y, flags, 0, 0);
    else
        onevent(evclick, x, y, flags, 0, 0);
}

void amybitmapwin::onmousemove(int32_t flags, int32_t x, int32_t y) {
    holdcanvas hold(lock);
    tookinput();
    onevent(evmove, x, y, flags, 0, 0);
}

void amybitmapwin::onmousewheel(int32_t flags, int32_t delta, int32_t x, int32_t y) {
    holdcanvas hold(lock);
    tookinput();
    onevent(evwheel, x, y, flags, int32_t(int16_t(delta)), 0);
}

void amybitmapwin::onkeydown(int32_t vk, int32_t repeat, int32_t flags, int16_t ctrlstate) {
    holdcanvas hold(lock);
    tookinput();
    // The right Shift key's first press belongs to the input method.
    if (vk == vkshift && flags == scanrightshift) {
        if (input) input->onevent(evkey, vk, flags, repeat, ctrlstate, 0);
        return;
    }
    // Enter commits an open composition; the input method passes it on
    // when there is none.
    if (vk == vkenter && input) {
        input->onevent(evkey, vk, flags, repeat, ctrlstate, 0);
        return;
    }
    onevent(evkey, vk, flags, repeat, ctrlstate, 0);
}

void amybitmapwin::onchar(int32_t ch, int32_t repeat, int32_t flags) {
    holdcanvas hold(lock);
    tookinput();
    if (input)
        input->onevent(evchar, ch, flags, repeat, 0, 0);
    else
        onevent(evchar, ch, flags, repeat, 0, 0);
}

void amybitmapwin::tookinput() {
    if (flight.flightbusy.load()) inputinflight = true;
}

void amybitmapwin::pictureback() {
    // Only after input: a flight the user let run puts back exactly the
    // picture from before it. Typing changes these; the button bar stays.
    if (!std::exchange(inputinflight, false)) return;
    if (editor) editor->draw();
    status.draw();
    if (input) input->draw();
}
