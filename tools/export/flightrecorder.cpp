#include "tools/export/flightrecorder.h"

#include <cstring>

#include "app/headless.h"
#include "app/quillarcdlg.h"
#include "editor/editview.h"
#include "font/settings.h"
#include "views/buttongroup.h"

namespace {

// The button "飞字" in the bar.
constexpr int32_t flybutton = 7;

}  // namespace

int32_t filmtimes::duration(int32_t i) const {
    if (i + 1 < count) return at(i + 1) - at(i);
    return int32_t(1000 / fps);
}

filmtimes filmschedule(const filmoptions& o) {
    filmtimes t;
    t.fps = o.fps < minfilmfps ? minfilmfps : o.fps > maxfilmfps ? maxfilmfps : o.fps;
    if (o.outonly) {
        // Both ends included: frame 0 laid out, and the arrival.
        t.start = layoutms;
        t.count = int32_t(int64_t(arrivalms - layoutms) * t.fps / 1000) + 1;
    } else {
        // Every moment before the picture from before comes back.
        t.start = 0;
        t.count = int32_t((int64_t(showms) * t.fps + 999) / 1000);
    }
    return t;
}

bool recordflight(const filmoptions& o,
                  const std::function<bool(const uint32_t* pixels, int32_t index)>& frame) {
    headlessplatform plat;
    bool finished = false;
    {
        // The exporter's flight writes no stroke dump.
        programfiles files;
        files.strokedump.clear();
        CquillarcDlg dialog(plat, files);
        dialog.oninitdialog(o.width, o.height);
        plat.settle();
        // The text and its parameter line in the editor, the cursor on the
        // text, as a person would leave them before pressing "飞字".
        {
            holdcanvas hold(dialog.window.lock);
            editview& e = *dialog.editor;
            for (size_t i = 0; i < o.text.size(); i++) {
                auto b = uint8_t(o.text[i]);
                if (b >= 0x80 && i + 1 < o.text.size())
                    e.insertbytes(b, uint8_t(o.text[++i]));
                else
                    e.insertbytes(b);
            }
            if (!o.params.empty()) {
                e.insertlinebreak();
                for (char c : o.params) e.insertbytes(uint8_t(c));
            }
            e.locate(0);
            dialog.window.set.fontnumber = o.style;
        }
        // The press of "飞字", at the middle of its button.
        const viewport& b = dialog.buttonbar->buttons[flybutton]->port;
        dialog.window.onlbuttondown(1, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
        plat.settle();

        filmtimes times = filmschedule(o);
        int64_t origin = plat.now();
        finished = true;
        for (int32_t i = 0; i < times.count; i++) {
            int64_t wanted = origin + times.at(i);
            if (wanted > plat.now()) plat.advance(wanted - plat.now());
            holdcanvas hold(dialog.window.lock);
            if (!frame(dialog.window.canvas.pixels.get(), i)) {
                finished = false;
                break;
            }
        }
        // The program's threads use the dialog: end them before it goes.
        plat.shutdown();
    }
    return finished;
}
