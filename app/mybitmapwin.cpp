#include "app/mybitmapwin.h"

#include <cstring>

#include "views/keys.h"
#include "views/myview.h"

mybitmapwin::mybitmapwin(platform* p) : plat(p) {}

// The screen surface's pixels are written by the first copy of the canvas
// before anything shows them, so they need no clearing.
static pixelbuffer screenfor(int32_t w, int32_t h) {
    return w > 0 && h > 0 ? allocpixels(size_t(w) * size_t(h)) : pixelbuffer();
}

bool mybitmapwin::keepsscreen() const {
    return !plat || plat->wantsscreencopy();
}

void mybitmapwin::create() {
    holdcanvas hold(lock);
    if (!screen && keepsscreen()) screen = screenfor(winwidth, winheight);
}

void mybitmapwin::resizecanvas(int32_t w, int32_t h) {
    holdcanvas hold(lock);
    resizing = true;
    canvas.resize(w, h);
    winwidth = canvas.width;
    winheight = canvas.height;
    screen = keepsscreen() ? screenfor(winwidth, winheight) : pixelbuffer();
    resizing = false;
}

void mybitmapwin::copytoscreen() {
    // The canvas always has the screen's size: both change together.
    if (canvas.width == winwidth && canvas.height == winheight && !canvas.empty())
        memcpy(screen.get(), canvas.pixels.get(), size_t(winwidth) * size_t(winheight) * 4);
}

const uint32_t* mybitmapwin::shownpixels() {
    if (resizing || canvas.empty()) return nullptr;
    if (!keepsscreen()) return canvas.pixels.get();
    if (!screen) return nullptr;
    copytoscreen();
    return screen.get();
}

void mybitmapwin::refresh() {
    holdcanvas hold(lock);
    const uint32_t* shown = shownpixels();
    if (shown && plat) plat->present(shown, winwidth, winheight);
}

bool mybitmapwin::askyesno(const std::string& question) {
    releasecanvas let(lock);
    return plat && plat->askyesno(question);
}

reply mybitmapwin::ask(const std::string& question) {
    releasecanvas let(lock);
    return plat ? plat->ask(question) : reply::dismissed;
}

int32_t mybitmapwin::choose(const std::string& question, const std::vector<std::string>& buttons) {
    releasecanvas let(lock);
    return plat ? plat->choose(question, buttons) : -1;
}

bool mybitmapwin::opendialog(std::string& path) {
    releasecanvas let(lock);
    return plat && plat->opendialog(path);
}

bool mybitmapwin::savedialog(std::string& path) {
    releasecanvas let(lock);
    return plat && plat->savedialog(path);
}

bool mybitmapwin::clipput(const std::string& text) {
    return plat && plat->clipput(text);
}

bool mybitmapwin::clipget(std::string& text) {
    return plat && plat->clipget(text);
}

bool mybitmapwin::sleep(int ms) {
    return !plat || plat->sleep(ms);
}

void mybitmapwin::startthread(std::function<void()> body) {
    if (plat) plat->startthread(std::move(body));
}

amybitmapwin::amybitmapwin(platform* p) : mybitmapwin(p) {}

void amybitmapwin::registerview(amyview* v) {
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
    // Without an input method the window takes the click itself.
    if (input)
        input->onevent(evclick, x, y, flags, 0, 0);
    else
        onevent(evclick, x, y, flags, 0, 0);
}

void amybitmapwin::onmousemove(int32_t flags, int32_t x, int32_t y) {
    holdcanvas hold(lock);
    onevent(evmove, x, y, flags, 0, 0);
}

void amybitmapwin::onmousewheel(int32_t flags, int32_t delta, int32_t x, int32_t y) {
    holdcanvas hold(lock);
    onevent(evwheel, x, y, flags, int32_t(int16_t(delta)), 0);
}

void amybitmapwin::onkeydown(int32_t vk, int32_t repeat, int32_t flags, int16_t ctrlstate) {
    holdcanvas hold(lock);
    // The right Shift key's first press belongs to the input method.
    if (vk == vkshift && flags == scanrightshift) {
        if (input) input->onevent(evkey, vk, flags, repeat, ctrlstate, 0);
        return;
    }
    onevent(evkey, vk, flags, repeat, ctrlstate, 0);
}

void amybitmapwin::onchar(int32_t ch, int32_t repeat, int32_t flags) {
    holdcanvas hold(lock);
    if (input)
        input->onevent(evchar, ch, flags, repeat, 0, 0);
    else
        onevent(evchar, ch, flags, repeat, 0, 0);
}
