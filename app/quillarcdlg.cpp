#include "app/quillarcdlg.h"

#include "editor/editview.h"
#include "editor/files.h"
#include "editor/findbar.h"
#include "editor/recovery.h"
#include "font/gbk.h"
#include "font/screen.h"
#include "ime/phraselearning.h"
#include "ime/pyinput.h"
#include "views/buttongroup.h"
#include "views/myview.h"
#include "views/privatefile.h"
#include "views/statusline.h"

namespace {

// Colour of the background under every view.
constexpr uint32_t backgroundcolour = colouryellow;

// The buttons, in the order of their event numbers 300, 301, ...
const char* const buttonlabels[] = {"读入", "保存", "另存", "清空", "复制", "粘贴",
                                    "剪切", "飞字", "显示", "字体", "大小", "粗细"};

}  // namespace

// The views the dialog creates, owned for its life.
struct CquillarcDlg::parts {
    viewport statusport;
    buttongroup bar;
    editview editor;
    findbar find;
    phraselearning learning;
    std::unique_ptr<pyinput> input;
    recoverykeeper recovery;
    parts(program* w, const programfiles& files)
        : editor(w),
          find(w, editor),
          learning(files.learning),
          recovery(editor, recoveryfolder(files)) {
        bar.window = w;
        editor.savejournal = savejournalfolder(files);
    }
};

CquillarcDlg::CquillarcDlg(host& d, const programfiles& f)
    : window(d), files(f), owned(new parts(&window, f)) {
    recovery = &owned->recovery;
    window.flight.strokedump = files.strokedump;
}

CquillarcDlg::~CquillarcDlg() = default;

void CquillarcDlg::oninitdialog(int32_t width, int32_t height) {
    holdcanvas hold(window.lock);
    // The canvas.
    window.resizecanvas(width, height);
    surface* paint = &window.drawing;
    // Status line.
    owned->statusport = viewport(paint, 0, 0, width, statusbottom);
    window.status.statusport = &owned->statusport;
    // Button bar.
    buttonbar = &owned->bar;
    buttonbar->port.on = paint;
    window.buttonbar = buttonbar;
    for (const char* label : buttonlabels)
        buttonbar->addbutton(utf8togbk(label, badbytes::drop).c_str());
    buttonbar->setwidth(width);
    window.registerview(buttonbar);
    // The find line, closed: ahead of the editor, so that what is typed
    // while it is open goes there.
    findline = &owned->find;
    findline->relayout(width);
    window.registerview(findline);
    // Editor: created, laid out and registered after the bar.
    editor = &owned->editor;
    editor->port.redhorizontals = true;
    editor->relayout();
    window.editor = editor;
    window.registerview(editor);
    // The picture.
    window.canvas.fill(backgroundcolour);
    window.drawviews();
    // Input method: not registered; the window calls it first.
    owned->input.reset(new pyinput(
        &window, viewport(paint, 0, inputtop, window.winwidth, inputbottom), &owned->learning));
    window.input = owned->input.get();
    inputline = owned->input.get();
    owned->find.composing = [line = inputline] {
        return line->compositionlength() > 0 || !line->preedit.empty();
    };
    owned->find.redrawinput = [line = inputline] { line->draw(); };
    owned->input->port = viewport(paint, 0, inputstarttop, width, inputstartbottom);
    owned->input->port.clear();
    owned->input->draw();
    ready = true;
    finishkilledsaves();
}

void CquillarcDlg::onsize(int32_t width, int32_t height) {
    if (!ready) return;
    holdcanvas hold(window.lock);
    window.resizecanvas(width, height);
    owned->statusport.right = width;
    buttonbar->setwidth(width);
    // Input line: right edge and layout.
    owned->input->port.right = width;
    owned->input->inputlayout(inputtop, inputbottom);
    // Find line and editor: relayout.
    owned->find.relayout(width);
    editor->relayout();
    window.canvas.fill(backgroundcolour);
    window.drawviews();
    // Input method: drawn after the registered views.
    owned->input->draw();
}

pyinput* CquillarcDlg::inputmethod() const {
    return owned->input.get();
}

void CquillarcDlg::finishkilledsaves() {
    const std::string& journal = editor->savejournal;
    if (journal.empty() || !makeprivatefolder(journal)) return;
    finishedsaves done = finishsaves(journal);
    for (const std::string& f : done.restored)
        window.status.showstatus(
            utf8togbk("文件" + f + "上次保存时中断，已恢复保存前的内容", badbytes::drop));
}

bool CquillarcDlg::mayclose() {
    holdcanvas hold(window.lock);
    return !editor || editor->mayclose();
}
