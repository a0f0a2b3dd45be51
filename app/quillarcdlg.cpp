#include "app/quillarcdlg.h"

#include "app/keyboard.h"
#include "app/settings.h"
#include "views/myview.h"

// Colour of the background under every view.
constexpr uint32_t backgroundcolour = colouryellow;

struct CquillarcDlg::parts {};

CquillarcDlg::CquillarcDlg(platform* p) : window(p), owned(new parts) {
    resetsettings();
    programkeyboard = keyboard();
    canvaswindow = &window;
}

CquillarcDlg::~CquillarcDlg() {
    if (canvaswindow == &window) {
        canvaswindow = nullptr;
        programcanvas = nullptr;
    }
}

void CquillarcDlg::oninitdialog(int32_t width, int32_t height) {
    holdcanvas hold(window.lock);
    window.resizecanvas(width, height);
    window.create();
    programcanvas = &window.canvas;
    window.canvas.fill(backgroundcolour);
    window.drawviews();
    window.plat->startthread([this] { repaintloop(); });
    ready = true;
}

void CquillarcDlg::onsize(int32_t width, int32_t height) {
    if (!ready) return;
    holdcanvas hold(window.lock);
    window.resizecanvas(width, height);
    window.canvas.fill(backgroundcolour);
    window.drawviews();
    window.plat->requestrepaint();
}

void CquillarcDlg::repaintloop() {
    platform* p = window.plat;
    while (p->sleep(100)) p->requestrepaint();
}

bool CquillarcDlg::mayclose() { return true; }
