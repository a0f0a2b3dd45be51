// The editor's text handling beside its drawing: a file of 1 MB of UTF-8
// Chinese decoded into the editor's GBK form and encoded back, the
// clipboard's UTF-8 conversion, and edits with their undo history on a
// text of 500 KB (each edit lays the whole text out again, as the editor
// does; the history's share is what this measures beside it). Counters:
// bytes per second, and the history's bytes after the run. And the
// recovery file of a 1 MB text: the copy the UI thread makes, and the
// whole write (encoded, written, synced, renamed) that a thread of the
// host makes from it, in a temporary folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/headless.h"
#include "app/quillarcdlg.h"
#include "editor/editview.h"
#include "editor/encoding.h"
#include "editor/recovery.h"

namespace {

// Chinese text in UTF-8, a line feed after every 40 characters.
std::string chineseutf8(size_t bytes) {
    static const char* const chars[] = {"中", "文", "字", "飞", "行", "程", "序", "笔"};
    std::string s;
    for (size_t i = 0; s.size() < bytes; i++) {
        s += chars[(i * 7 + i / 3) % 8];
        if (i % 40 == 39) s += "\n";
    }
    return s;
}

void decode(benchmark::State& state) {
    std::string raw = chineseutf8(1000000);
    for (auto _ : state) {
        decodedtext d = decodefile(raw.data(), raw.size());
        benchmark::DoNotOptimize(d.text.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(raw.size()));
}

void encode(benchmark::State& state) {
    std::string raw = chineseutf8(1000000);
    decodedtext d = decodefile(raw.data(), raw.size());
    for (auto _ : state) {
        std::string out = encodefile(d.text.data(), d.text.size(), d.form);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.text.size()));
}

void clipboardcopy(benchmark::State& state) {
    std::string raw = chineseutf8(100000);
    int32_t replaced = 0;
    std::string gbk = utf8togbk(raw, badbytes::replace, &replaced);
    for (auto _ : state) {
        std::string u = gbktoutf8(gbk, badbytes::replace);
        benchmark::DoNotOptimize(u.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gbk.size()));
}

struct program {
    headlessplatform plat;
    CquillarcDlg dialog;
    explicit program(const programfiles& files = {}) : dialog(plat, files) {
        dialog.oninitdialog(1920, 1080);
        plat.settle();
    }
    ~program() { plat.shutdown(); }
    editview& editor() { return *dialog.window.editor; }
    void put(const std::string& gbk) {
        editview& e = editor();
        e.settext(gbk);
        e.locate(e.length() / 2);
    }
};

// One typed character in the middle of 500 KB (a typing group: the history
// grows by a byte an edit).
void typing(benchmark::State& state) {
    program p;
    int32_t replaced = 0;
    p.put(utf8togbk(chineseutf8(750000), badbytes::replace, &replaced));
    editview& e = p.editor();
    for (auto _ : state) e.insertbytes('a');
    state.counters["historybytes"] = double(e.undo.bytes);
}

// The undo and the redo of a Delete of 100 KB in the middle of 500 KB.
void undoredo(benchmark::State& state) {
    program p;
    int32_t replaced = 0;
    p.put(utf8togbk(chineseutf8(750000), badbytes::replace, &replaced));
    editview& e = p.editor();
    e.anchor = e.cursor + 100000;
    e.selecting = true;
    e.deleterange();
    for (auto _ : state) {
        e.undoedit();
        e.redoedit();
    }
    state.counters["historybytes"] = double(e.undo.bytes);
}

// Bytes of the text a recovery write is measured with.
constexpr size_t recoverytext = 1000000;

// The UI thread's share of a recovery write: the text copied.
void recoverycopy(benchmark::State& state) {
    program p;
    int32_t replaced = 0;
    p.put(utf8togbk(chineseutf8(1500000), badbytes::replace, &replaced).substr(0, recoverytext));
    editview& e = p.editor();
    for (auto _ : state) {
        std::string copy = e.text.str();
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(e.length()));
}

// The whole write of the recovery file of a 1 MB text, as a signal makes it.
void recoverywrite(benchmark::State& state) {
    char folder[] = "/tmp/quillarc-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    {
        programfiles files;
        files.state = folder;
        program p(files);
        int32_t replaced = 0;
        p.put(
            utf8togbk(chineseutf8(1500000), badbytes::replace, &replaced).substr(0, recoverytext));
        recoverykeeper& keeper = *p.dialog.recovery;
        for (auto _ : state)
            if (!keeper.writenow()) state.SkipWithError("the write failed");
        state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.editor().length()));
        keeper.remove();
    }
    std::filesystem::remove_all(folder);
}

}  // namespace

BENCHMARK(decode)->Name("file_decode_utf8_1MB")->Unit(benchmark::kMillisecond);
BENCHMARK(encode)->Name("file_encode_utf8_1MB")->Unit(benchmark::kMillisecond);
BENCHMARK(clipboardcopy)->Name("clipboard_gbk_to_utf8_67KB")->Unit(benchmark::kMicrosecond);
BENCHMARK(typing)->Name("typing_500KB_with_history")->Unit(benchmark::kMicrosecond);
BENCHMARK(undoredo)->Name("undo_redo_100KB_delete_in_500KB")->Unit(benchmark::kMillisecond);
BENCHMARK(recoverycopy)->Name("recovery_copy_1MB")->Unit(benchmark::kMicrosecond);
BENCHMARK(recoverywrite)->Name("recovery_write_1MB")->Unit(benchmark::kMillisecond);
