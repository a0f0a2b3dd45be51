// Whole novels in the editor: a 50 MB GBK novel (paragraphs of the real
// clauses of the Pinyin evaluation set, made GBK by iconv, repeated, CR LF
// line breaks) on the headless platform at 1920 x 1080, size 50.
//
// "text_open": loadfile of the novel's file (read, decoded, set, laid out)
// and the first page drawn, in real time (the fingerprint of the file's
// text, which the window title's next tick works out, untimed); its peer
// "gtk_settext":
// gtk_text_buffer_set_text of the same text in UTF-8 into a new
// GtkTextBuffer (the buffer behind gedit), in the same program.
// "text_type/size:S/at:W": one hanzi typed (its two evchar events and the
// redraw that follows) at the start (0), middle (1) or end (2) of a text of
// S thousand bytes (50 MB, or 100 KB of the same novel), taken out again
// untimed;
// "text_type_ends": the same at the start right after one at the end.
// "text_replaceranges": 10,000 ranges across the 50 MB replaced as one undo
// step (what a replace-all asks of the editor).
// "text_memory": the program's resident memory grown by loading the novel
// and typing 1,000 hanzi at places across it (undo history included), as
// a multiple of the text's size (counter "times").
//
// The structures weighed for the buffer, each holding bytes and one
// attribute byte per byte: "structure_ends/kind:K" inserts a byte at the
// end and then at the start of the 50 MB text, K = 0 the blocks of
// editor/textbuffer (the one used), 1 one gap buffer, 2 a piece table;
// "structure_read/kind:K" reads every byte in order (what the layout does).
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <iconv.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/headless.h"
#include "app/quillarcdlg.h"
#include "editor/editview.h"
#include "procstatus.h"

namespace {

constexpr size_t novelbytes = 50000000;
constexpr size_t smallbytes = 100000;
// A hanzi in GBK, typed as two bytes.
constexpr const char* typedhanzi = "\xd6\xd0";

std::string convert(const std::string& in, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) return {};
    std::string out(in.size() * 2 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    size_t left = in.size(), room = out.size();
    char* dst = out.data();
    iconv(cd, &src, &left, &dst, &room);
    iconv_close(cd);
    out.resize(out.size() - room);
    return out;
}

// The novel in GBK: paragraphs of twenty clauses, repeated to n bytes (cut
// at a line break).
std::string novel(size_t n) {
    static std::string all;
    if (all.empty()) {
        std::ifstream f(QUILLARC_PINYINEVAL_DIR "/clauses.tsv");
        std::string line, utf8;
        int k = 0;
        while (std::getline(f, line)) {
            if (line.empty() || line[0] == '#') continue;
            size_t a = line.find('\t'), b = line.find('\t', a + 1);
            if (a == std::string::npos || b == std::string::npos) continue;
            utf8 += (k % 20 == 0 ? "\u3000\u3000" : "") + line.substr(a + 1, b - a - 1);
            utf8 += ++k % 20 == 0 ? "\u3002\r\n" : "\uff0c";
        }
        std::string gbk = convert(utf8 + "\u3002\r\n", "GBK//IGNORE", "UTF-8");
        while (all.size() < novelbytes && !gbk.empty()) all += gbk;
    }
    std::string s = all.substr(0, std::min(n, all.size()));
    size_t end = s.rfind("\r\n");
    if (end != std::string::npos) s.resize(end + 2);
    return s;
}

// The novel's file, written once.
const std::string& novelfile() {
    static std::string path = [] {
        char folder[] = "/tmp/quillarc-bench-XXXXXX";
        std::string p = mkdtemp(folder) ? std::string(folder) + "/novel.txt" : "";
        std::ofstream(p, std::ios::binary) << novel(novelbytes);
        return p;
    }();
    return path;
}

struct program {
    headlessplatform plat;
    CquillarcDlg dialog{plat};
    program() {
        dialog.oninitdialog(1920, 1080);
        dialog.window.set.charsize = 50;
        plat.settle();
        editor().relayout();
    }
    ~program() { plat.shutdown(); }
    editview& editor() { return *dialog.window.editor; }
};

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void textopen(benchmark::State& state) {
    program p;
    const std::string& path = novelfile();
    for (auto _ : state) {
        if (!p.editor().loadfile(path)) state.SkipWithError("the novel did not load");
        benchmark::DoNotOptimize(p.dialog.window.canvas.pixels[0]);
        // What the window title's next tick does: the file's fingerprint
        // worked out while the text is still the file's.
        state.PauseTiming();
        benchmark::DoNotOptimize(p.editor().changed());
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(p.editor().length());
    state.counters["lines"] = double(p.editor().linecount());
}

void gtksettext(benchmark::State& state) {
    std::string utf8 = convert(novel(novelbytes), "UTF-8", "GBK");
    for (auto _ : state) {
        GtkTextBuffer* b = gtk_text_buffer_new(nullptr);
        gtk_text_buffer_set_text(b, utf8.data(), int(utf8.size()));
        benchmark::DoNotOptimize(b);
        state.PauseTiming();
        g_object_unref(b);
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(utf8.size());
}

// Where text_type types: the start, the middle, the end.
int32_t place(const editview& e, int64_t at) {
    return at == 0 ? 0 : at == 1 ? e.characterstart(e.length() / 2) : e.length();
}

void typeone(editview& e) {
    e.onevent(evchar, int8_t(typedhanzi[0]), 0, 0, 0, 0);
    e.onevent(evchar, int8_t(typedhanzi[1]), 0, 0, 0, 0);
}

// One hanzi typed at the cursor, timed, after the page is drawn; taken out
// again untimed.
void timedtype(benchmark::State& state, program& p) {
    editview& e = p.editor();
    e.draw();
    auto t = std::chrono::steady_clock::now();
    typeone(e);
    benchmark::DoNotOptimize(p.dialog.window.canvas.pixels[0]);
    state.SetIterationTime(seconds(t));
    e.backspace();
}

void texttype(benchmark::State& state) {
    program p;
    editview& e = p.editor();
    e.settext(novel(size_t(state.range(0)) * 1000));
    int32_t at = place(e, state.range(1));
    for (auto _ : state) {
        e.locate(at);
        timedtype(state, p);
    }
    state.counters["bytes"] = double(e.length());
}

void texttypeends(benchmark::State& state) {
    program p;
    editview& e = p.editor();
    e.settext(novel(novelbytes));
    for (auto _ : state) {
        e.locate(e.length());
        typeone(e);
        e.locate(0);
        timedtype(state, p);
        e.locate(e.length());
        e.backspace();
    }
}

// 10,000 ranges spread over the 50 MB text replaced by a hanzi as one undo
// step (editview::replaceranges), laid out again; undone untimed.
void textreplace(benchmark::State& state) {
    program p;
    editview& e = p.editor();
    e.settext(novel(novelbytes));
    std::vector<std::pair<int32_t, int32_t>> ranges;
    for (int32_t i = 0; i < 10000; i++) {
        int32_t at = e.characterstart(int32_t(int64_t(e.length()) * i / 10000));
        ranges.push_back({at, e.characterend(e.characterend(at))});
    }
    for (auto _ : state) {
        if (!e.replaceranges(ranges, typedhanzi)) state.SkipWithError("no room");
        state.PauseTiming();
        e.undoedit();
        state.ResumeTiming();
    }
}

void textmemory(benchmark::State& state) {
    for (auto _ : state) {
        program p;
        editview& e = p.editor();
        long before = procstatusfield("/proc/self/status", "VmRSS:");
        if (!e.loadfile(novelfile())) state.SkipWithError("the novel did not load");
        for (int i = 0; i < 1000; i++) {
            e.undo.breaktyping();
            e.locate(e.characterstart(int32_t(int64_t(e.length()) * i / 1000)));
            typeone(e);
        }
        long after = procstatusfield("/proc/self/status", "VmRSS:");
        state.counters["mib"] = double(after - before) / 1024;
        state.counters["times"] = double(after - before) * 1024 / double(e.length());
        state.counters["buffer_times"] = double(e.text.memoryuse()) / double(e.length());
        state.counters["history_mib"] = double(e.undo.bytes) / (1 << 20);
    }
}

// --- the structures weighed ---------------------------------------------------

// One gap buffer of bytes and one of attributes.
struct gapbuffer {
    std::vector<char> bytes;
    std::vector<uint8_t> attrs;
    size_t gap = 0, gapend = 0;
    explicit gapbuffer(const std::string& s) : bytes(s.size() + 4096), attrs(s.size() + 4096) {
        memcpy(bytes.data() + 4096, s.data(), s.size());
        gapend = 4096;
    }
    void moveto(size_t p) {
        if (p < gap) {
            size_t n = gap - p;
            memmove(&bytes[gapend - n], &bytes[p], n);
            memmove(&attrs[gapend - n], &attrs[p], n);
            gap -= n, gapend -= n;
        } else if (p > gap) {
            size_t n = p - gap;
            memmove(&bytes[gap], &bytes[gapend], n);
            memmove(&attrs[gap], &attrs[gapend], n);
            gap += n, gapend += n;
        }
    }
    void insert(size_t p, char b) {
        moveto(p);
        bytes[gap] = b;
        attrs[gap] = 0;
        gap++;
    }
    void remove(size_t p) {
        moveto(p);
        gapend++;
    }
    size_t size() const { return bytes.size() - (gapend - gap); }
    char at(size_t p) const { return p < gap ? bytes[p] : bytes[p + gapend - gap]; }
};

// A piece table: the original bytes and an added buffer, each with its
// attributes, and the pieces that make the text, their starts kept.
struct piecetable {
    std::string original, added;
    std::vector<uint8_t> originalattrs, addedattrs;
    struct piece {
        bool add;
        size_t start, n;
    };
    std::vector<piece> pieces;
    std::vector<size_t> starts;
    explicit piecetable(const std::string& s)
        : original(s), originalattrs(s.size()), pieces{{false, 0, s.size()}}, starts{0, s.size()} {}
    void renumber(size_t from) {
        starts.resize(pieces.size() + 1);
        for (size_t i = from; i < pieces.size(); i++) starts[i + 1] = starts[i] + pieces[i].n;
    }
    size_t find(size_t p) const {
        return size_t(std::upper_bound(starts.begin(), starts.end(), p) - starts.begin()) - 1;
    }
    void insert(size_t p, char b) {
        size_t k = std::min(find(p), pieces.size() - 1);
        piece at = pieces[k];
        size_t o = p - starts[k];
        added += b;
        addedattrs.push_back(0);
        piece mid{true, added.size() - 1, 1};
        std::vector<piece> made;
        if (o > 0) made.push_back({at.add, at.start, o});
        made.push_back(mid);
        if (o < at.n) made.push_back({at.add, at.start + o, at.n - o});
        pieces.erase(pieces.begin() + std::ptrdiff_t(k));
        pieces.insert(pieces.begin() + std::ptrdiff_t(k), made.begin(), made.end());
        renumber(k);
    }
    void remove(size_t p) {
        size_t k = find(p);
        piece& at = pieces[k];
        size_t o = p - starts[k];
        if (o == 0) {
            at.start++, at.n--;
        } else if (o == at.n - 1) {
            at.n--;
        } else {
            piece tail{at.add, at.start + o + 1, at.n - o - 1};
            at.n = o;
            pieces.insert(pieces.begin() + std::ptrdiff_t(k + 1), tail);
        }
        renumber(k);
    }
    size_t size() const { return starts.back(); }
};

void structureends(benchmark::State& state) {
    std::string s = novel(novelbytes);
    textbuffer blocks;
    blocks.settext(s);
    gapbuffer gap(s);
    piecetable pieces(s);
    for (auto _ : state) {
        switch (state.range(0)) {
            case 0:
                blocks.insert(blocks.size(), "a", 1);
                blocks.insert(0, "a", 1);
                state.PauseTiming();
                blocks.remove(0, 1);
                blocks.remove(blocks.size() - 1, blocks.size());
                state.ResumeTiming();
                break;
            case 1:
                gap.insert(gap.size(), 'a');
                gap.insert(0, 'a');
                state.PauseTiming();
                gap.remove(0);
                gap.remove(gap.size() - 1);
                state.ResumeTiming();
                break;
            default:
                pieces.insert(pieces.size(), 'a');
                pieces.insert(0, 'a');
                state.PauseTiming();
                pieces.remove(0);
                pieces.remove(pieces.size() - 1);
                state.ResumeTiming();
        }
    }
}

void structureread(benchmark::State& state) {
    std::string s = novel(novelbytes);
    textbuffer blocks;
    blocks.settext(s);
    gapbuffer gap(s);
    gap.moveto(s.size() / 2);
    piecetable pieces(s);
    // A thousand edits' worth of pieces.
    for (size_t i = 1; i <= 1000; i++) pieces.insert(s.size() * i / 1001, 'a');
    for (auto _ : state) {
        uint32_t sum = 0;
        if (state.range(0) == 0) {
            bytereader r(blocks);
            for (int32_t p = 0; p < blocks.size(); p++) sum += uint8_t(r.at(p));
        } else if (state.range(0) == 1) {
            for (size_t p = 0; p < gap.size(); p++) sum += uint8_t(gap.at(p));
        } else {
            for (const auto& q : pieces.pieces) {
                const char* t = (q.add ? pieces.added.data() : pieces.original.data()) + q.start;
                for (size_t j = 0; j < q.n; j++) sum += uint8_t(t[j]);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}

}  // namespace

BENCHMARK(textopen)->Name("text_open")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(gtksettext)
    ->Name("gtk_settext")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(texttype)
    ->Name("text_type")
    ->ArgNames({"size", "at"})
    ->ArgsProduct({{int64_t(novelbytes / 1000), int64_t(smallbytes / 1000)}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(texttypeends)->Name("text_type_ends")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(textreplace)->Name("text_replaceranges")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(textmemory)->Name("text_memory")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(structureends)
    ->Name("structure_ends")
    ->ArgNames({"kind"})
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(structureread)
    ->Name("structure_read")
    ->ArgNames({"kind"})
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond);
