// The main dialog, which is the program record: everything the running
// program has lives in it, the canvas window (with the canvas, its lock, the
// settings, the keyboard, the status line and the flight's state) and the
// views (the status line's viewport, the button bar, the editor, the input
// method). Start-up builds one and never destroys it; a test builds one per
// case and throws it away, so no state outlives its program.
//
// It builds the screen at start-up and lays it out again on every size
// change, band by band (font/screen.h).
#pragma once

#include <cstdint>
#include <memory>

#include "app/mybitmapwin.h"
#include "app/programfiles.h"

struct buttongroup;
struct editview;
struct findbar;
struct pyinput;
class recoverykeeper;

struct CquillarcDlg {
    amybitmapwin window;
    buttongroup* buttonbar = nullptr;
    editview* editor = nullptr;
    findbar* findline = nullptr;
    pyinput* inputline = nullptr;
    // The editor's recovery file (editor/recovery.h).
    recoverykeeper* recovery = nullptr;
    bool ready = false;
    const programfiles files;

    // The program on the desktop d, keeping its files where `files` says.
    explicit CquillarcDlg(host& d, const programfiles& files = {});
    ~CquillarcDlg();
    CquillarcDlg(const CquillarcDlg&) = delete;
    CquillarcDlg& operator=(const CquillarcDlg&) = delete;

    // Start-up with the client area the maximised window reports.
    void oninitdialog(int32_t width, int32_t height);
    // A size change of the client area; ignored until start-up has finished.
    void onsize(int32_t width, int32_t height);
    // Asked before the window closes: false keeps it open.
    bool mayclose();
    // The input method, once start-up has made it (else nullptr).
    pyinput* inputmethod() const;

  private:
    // Finishes the saves of an earlier run that were killed (editor/files.h).
    void finishkilledsaves();
    struct parts;
    std::unique_ptr<parts> owned;  // the views, owned for the dialog's life
};
