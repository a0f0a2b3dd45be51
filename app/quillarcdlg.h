// The main dialog: builds the screen at start-up and lays it out again on
// every size change.
//
// Bands, rows from the top: status line 0 .. 62, button bar 66 .. 125,
// input line 125 .. 187 (129 .. 183 until the first size change), editor
// 187 .. bottom.
#pragma once

#include <cstdint>
#include <memory>

#include "app/mybitmapwin.h"

struct buttongroup;
struct editview;

// The main dialog and everything it creates. The program makes one and
// never destroys it; a test makes one per case and throws it away.
struct CquillarcDlg {
    amybitmapwin window;
    buttongroup* buttonbar = nullptr;
    editview* editor = nullptr;
    bool ready = false;

    explicit CquillarcDlg(platform* p);
    ~CquillarcDlg();
    CquillarcDlg(const CquillarcDlg&) = delete;
    CquillarcDlg& operator=(const CquillarcDlg&) = delete;

    // Start-up with the client area the maximised window reports.
    void oninitdialog(int32_t width, int32_t height);
    // A size change of the client area; ignored until start-up has finished.
    void onsize(int32_t width, int32_t height);
    // Asked before the window closes: false keeps it open.
    bool mayclose();

private:
    void repaintloop();
    struct parts;
    std::unique_ptr<parts> owned;  // the views, owned for the dialog's life
};
