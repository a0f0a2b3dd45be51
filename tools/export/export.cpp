// quillarc-export: the flight of a line of text as an animation file
// (animated GIF, animated WebP, a numbered PNG sequence, MP4 or WebM
// video), drawn by the program itself on the headless platform, frame by frame in program time.
#include <getopt.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/framesequence.h"
#include "fly/flight.h"
#include "fly/writing.h"
#include "font/font.h"
#include "font/gbk.h"
#include "font/glyphless.h"
#include "font/settings.h"
#include "tools/export/animwriter.h"
#include "tools/export/filmexport.h"
#include "tools/export/filmfit.h"
#include "tools/export/flightrecorder.h"
#include "tools/export/framecolours.h"
#include "tools/export/gifanim.h"
#include "views/numbers.h"

namespace {

// These limits hold for -w and -H as well as for the boxes in --params. The usage text and the
// --params message repeat them as plain numbers, so a change here has to be made there too.
constexpr int32_t mincharside = 2;  // character box, pixels
constexpr int32_t maxcharside = 5000;
constexpr double maxstroke = 1000.0;  // outline width, pixels
// The longest writing a film takes, program milliseconds.
constexpr int64_t maxwritefilmms = 3600000;
constexpr int32_t barwidth = 40;  // characters of the terminal progress bar

const char* usage =
    "usage: quillarc-export [OPTIONS] TEXT OUTPUT\n"
    "Writes the flight of TEXT (UTF-8; an empty TEXT flies the default line) as\n"
    "an animation. OUTPUT's extension chooses the kind of file:\n"
    "  .gif   animated GIF        .webp  animated WebP (lossless)\n"
    "  .png   numbered pictures NAME-0000.png, NAME-0001.png, ...\n"
    "  .mp4   H.264 video         .webm  VP9 video\n"
    "OUTPUT - writes to standard output (a pipe or a file, not a terminal) the\n"
    "kind --format names: gif, webp, mp4 or webm.\n"
    "options:\n"
    "      --format KIND       gif, webp, png, mp4 or webm: the kind of file (for\n"
    "                          OUTPUT -; with a file name it must be its extension)\n"
    "  -s, --size WxH          picture size, 16 to 4096 each (960x540)\n"
    "  -r, --fps N             frames a second, 1 to 60, GIF 1 to 50 (25)\n"
    "  -p, --part whole|out    the whole 45-second show, or the flight out from\n"
    "                          the layout to the arrival (whole)\n"
    "  -f, --style N           stroke style 0 to 5, as the button 字体 cycles it, or\n"
    "                          brush (5: filled, antialiased brush strokes) (1)\n"
    "  -t, --stroke-width T    width of the flying outlines, pixels (20)\n"
    "  -w, --char-width W      character box width, 2 to 5000 (200)\n"
    "  -H, --char-height H     character box height, 2 to 5000 (the width)\n"
    "  -P, --params LINE       the three values as the line below the text gives\n"
    "                          them to 飞字: \"T,W,H\" (instead of -t, -w, -H)\n"
    "      --background C      the background: a colour (white) or transparent\n"
    "                          (PNG, WebP, WebM; GIF as one transparent colour)\n"
    "      --ink C             the strokes' colour (black); a colour is #RRGGBB\n"
    "                          or a name: black, white, grey, red, green, blue,\n"
    "                          yellow, cyan, magenta, orange, navy, ...\n"
    "      --no-loop           play once (GIF and WebP loop forever otherwise)\n"
    "      --no-fit            keep the character box as given or 200 (by default\n"
    "                          the box is chosen so that the whole line fits)\n"
    "      --from S, --to S    only the show's seconds S .. S (program time)\n"
    "      --speed X           X times as fast (2: twice as fast)\n"
    "      --hold S            each still phase at most S seconds\n"
    "      --loop out-and-back the flight out and back without the long holds,\n"
    "                          a seamless loop\n"
    "      --write             TEXT written in stroke order as 写字 writes it,\n"
    "                          instead of the flight (--hold cuts the hold at\n"
    "                          the end; by default the line is as large as the\n"
    "                          picture allows, -w/-H/--params place it as 飞字)\n"
    "      --stroke-time S     with --write: seconds a stroke takes (0.5)\n"
    "      --char-pause S      with --write: seconds before each character (1)\n"
    "  -y, --replace           write over pictures NAME-NNNN.png that exist (a\n"
    "                          sequence is refused otherwise)\n"
    "  -q, --quiet             no progress bar and no report\n"
    "      --progress-lines    print \"progress I N\" on standard output after\n"
    "                          every frame, for a program that shows the progress\n"
    "                          (not with OUTPUT -)\n"
    "  -h, --help              this text\n"
    "      --version           the version\n"
    "Exit status: 0 written, 1 failed to write, 2 bad input, 130 interrupted.\n";

// Two flags because they answer different questions: stopping ends the export, while interrupted
// picks the message and the exit status 130. A closed progress reader sets only stopping.
std::atomic<bool> interrupted{false};  // by a signal
std::atomic<bool> stopping{false};     // by a signal or a closed standard output
// A signal handler may do very little, and stdio is not allowed in it. So it sets the flags and
// leaves discarding the output and the message to main.
void oninterrupt(int) {
    interrupted = true;
    stopping = true;
}

// Thrown by parse and its helpers for whatever the user gave wrongly. main catches it, prints the
// message and ends with status 2, before a writer exists.
struct badinput {
    std::string message;
};

// Both bounds are included. end == s catches an empty word, *end catches trailing text as in
// "20px", and errno catches overflow as in "1e999". strtod also reads "nan", which would pass both
// range comparisons, so isfinite has to refuse it. The decimal point relies on main having set
// LC_NUMERIC to "C".
double readnumber(const char* what, const char* s, double lo, double hi) {
    char* end = nullptr;
    errno = 0;
    double v = strtod(s, &end);
    if (end == s || *end || errno || !std::isfinite(v) || v < lo || v > hi) {
        char range[96];
        snprintf(range, sizeof range, " (from %g to %g)", lo, hi);
        throw badinput{std::string("bad ") + what + " '" + s + "'" + range};
    }
    return v;
}

int32_t readwhole(const char* what, const char* s, int32_t lo, int32_t hi) {
    int64_t v;
    if (!readwholenumber(s, lo, hi, v))
        throw badinput{std::string("bad ") + what + " '" + s + "' (from " + std::to_string(lo) +
                       " to " + std::to_string(hi) + ")"};
    return int32_t(v);
}

// Program seconds as whole milliseconds, lo .. hi milliseconds.
int32_t seconds(const char* what, const char* s, int32_t lo, int32_t hi) {
    // The bounds come in milliseconds and are divided so that the error message names them in
    // seconds, as the user types them. lround takes the nearest millisecond: 2.0006 gives 2001,
    // where a plain cast would give 2000.
    return int32_t(std::lround(readnumber(what, s, lo / 1000.0, hi / 1000.0) * 1000.0));
}

// The characters of a GBK text that the built-in font (with the further
// hanzi's) draws (a space draws nothing).
int32_t drawncharacters(const std::string& gbk) {
    int32_t n = 0;
    for (size_t i = 0; i < gbk.size(); i++) {
        uint16_t code = uint8_t(gbk[i]);
        // A byte from 0x80 up takes the next one with it, the first byte in the low half of the
        // code: 0xC4 0xE3 becomes 0xE3C4. Such a byte at the very end stays a code of its own, so
        // nothing is read past the text.
        if (code >= 0x80 && i + 1 < gbk.size()) code = uint16_t(code | uint8_t(gbk[++i]) << 8);
        if (code != ' ' && hasglyph(builtinfont(), code)) n++;
    }
    return n;
}

// Says how many characters of the text have no glyph (not an error: they
// show as boxes, and fly nothing).
void sayglyphless(const std::string& gbk) {
    int32_t n = glyphlesscount(builtinfont(), gbk.data(), gbk.size());
    if (n == 1) fprintf(stderr, "quillarc-export: 1 character has no glyph; it shows as a box\n");
    if (n > 1)
        fprintf(stderr, "quillarc-export: %d characters have no glyph; they show as boxes\n",
                int(n));
}

// Units step at 1024, with one decimal: 1023 gives "1023 bytes" and 1536 gives "1.5 kB".
std::string sizetext(long long bytes) {
    char b[32];
    if (bytes >= 1024 * 1024)
        snprintf(b, sizeof b, "%.1f MB", bytes / 1048576.0);
    else if (bytes >= 1024)
        snprintf(b, sizeof b, "%.1f kB", bytes / 1024.0);
    else
        snprintf(b, sizeof b, "%lld bytes", bytes);
    return b;
}

void drawbar(int32_t done, int32_t count) {
    // 30 of 120 frames fill 30 * 40 / 120 = 10 of the 40 places. A count of 0 shows a full bar
    // instead of dividing by zero.
    int32_t fill = count ? done * barwidth / count : barwidth;
    char bar[barwidth + 1];
    for (int32_t i = 0; i < barwidth; i++) bar[i] = i < fill ? '#' : '.';
    bar[barwidth] = 0;
    // The carriage return draws each bar over the last one, and no newline follows; main writes it
    // once the export is over.
    fprintf(stderr, "\r[%s] %3d%% %d/%d frames", bar, count ? done * 100 / count : 100, done,
            count);
    fflush(stderr);
}

// Long options without a letter.
enum : int {
    // Starting at 256 keeps these values above the character codes that getopt_long returns for
    // letters, ':' and '?', so the switch in parse can tell them apart.
    optbackground = 256,
    optink,
    optnofit,
    optfrom,
    optto,
    optspeed,
    opthold,
    optloop,
    optwrite,
    optstroketime,
    optcharpause,
    optformat
};

// What parse hands to main. When parse returns, kind is no longer just --format but the kind
// settled by outputkind; it is none if the extension is unknown. main later turns a relative
// output into a full path.
struct request {
    filmoptions film;
    filmcolours colours;
    std::string output;
    animkind kind = animkind::none;  // --format, else by OUTPUT's extension
    bool loop = true, quiet = false, progresslines = false, replace = false;
};

// The kind of file of r's output, checked against --format.
animkind outputkind(const request& r) {
    if (r.output == standardoutput) {
        if (r.kind == animkind::none)
            throw badinput{"OUTPUT - (standard output) needs --format gif, webp, mp4 or webm"};
        if (r.kind == animkind::png)
            throw badinput{
                "--format png writes a sequence of files; it cannot go to standard output"};
        // Progress lines would land in the middle of the animation's bytes.
        if (r.progresslines)
            throw badinput{"--progress-lines writes on standard output; not with OUTPUT -"};
        return r.kind;
    }
    // --format gif with "clip.webp" is refused here. An unknown extension without --format passes
    // as none: makeanimwriter then words the error, and main ends with status 2 for it.
    animkind named = kindofoutput(r.output);
    if (r.kind != animkind::none && named != r.kind)
        throw badinput{std::string("--format ") + kindname(r.kind) + " but OUTPUT " + r.output +
                       " is not ." + kindname(r.kind)};
    return named;
}

// Reads the options first and only notes what was given, because they may come in any order;
// combinations are checked after the loop. Then follow the text, the parameter line, the length of
// a writing, the frame schedule, the fit to the picture and last the output with the limits of its
// kind. Bad input leaves by throwing badinput, while --help and --version exit from inside the
// loop.
request parse(int argc, char** argv) {
    // L, G and V serve only as return values here. The short option string does not list them, so
    // -L, -G and -V are unknown options.
    static const option longs[] = {{"size", required_argument, nullptr, 's'},
                                   {"fps", required_argument, nullptr, 'r'},
                                   {"part", required_argument, nullptr, 'p'},
                                   {"style", required_argument, nullptr, 'f'},
                                   {"stroke-width", required_argument, nullptr, 't'},
                                   {"char-width", required_argument, nullptr, 'w'},
                                   {"char-height", required_argument, nullptr, 'H'},
                                   {"params", required_argument, nullptr, 'P'},
                                   {"no-loop", no_argument, nullptr, 'L'},
                                   {"replace", no_argument, nullptr, 'y'},
                                   {"background", required_argument, nullptr, optbackground},
                                   {"ink", required_argument, nullptr, optink},
                                   {"no-fit", no_argument, nullptr, optnofit},
                                   {"from", required_argument, nullptr, optfrom},
                                   {"to", required_argument, nullptr, optto},
                                   {"speed", required_argument, nullptr, optspeed},
                                   {"hold", required_argument, nullptr, opthold},
                                   {"loop", required_argument, nullptr, optloop},
                                   {"write", no_argument, nullptr, optwrite},
                                   {"stroke-time", required_argument, nullptr, optstroketime},
                                   {"char-pause", required_argument, nullptr, optcharpause},
                                   {"format", required_argument, nullptr, optformat},
                                   {"quiet", no_argument, nullptr, 'q'},
                                   {"progress-lines", no_argument, nullptr, 'G'},
                                   {"help", no_argument, nullptr, 'h'},
                                   {"version", no_argument, nullptr, 'V'},
                                   {nullptr, 0, nullptr, 0}};
    request r;
    double stroke = 20.0;
    int32_t cw = 200, ch = 0;
    // given rules out --params and turns off the fit of a flight. For a writing only boxgiven
    // turns off the scaling, so --write -t 12 still fills the picture while --write -w 100 keeps
    // its box.
    bool given = false;     // any of -t, -w, -H
    bool boxgiven = false;  // -w or -H
    bool pacegiven = false, partgiven = false;
    std::string params;
    bool haveparams = false;
    bool fit = true;
    // Silences getopt_long's own messages. The colon at the start of the option string below makes
    // a missing value return ':' instead of '?', so that the two mistakes get different texts.
    opterr = 0;
    optind = 1;
    int c;
    while ((c = getopt_long(argc, argv, ":s:r:p:f:t:w:H:P:qyh", longs, nullptr)) != -1) {
        switch (c) {
            case 's': {
                std::string v = optarg;
                // Splits at the first x: "960x540" has it at 3, giving "960" and "540". A missing
                // half leaves an empty string for readwhole to judge.
                size_t x = v.find_first_of("xX");
                if (x == std::string::npos)
                    throw badinput{"bad size '" + v + "' (WxH, as 960x540)"};
                r.film.width = readwhole("width", v.substr(0, x).c_str(), minfilmside, maxfilmside);
                r.film.height =
                    readwhole("height", v.substr(x + 1).c_str(), minfilmside, maxfilmside);
                break;
            }
            case 'r':
                r.film.fps = readwhole("frame rate", optarg, minfilmfps, maxfilmfps);
                break;
            case 'p':
                if (strcmp(optarg, "whole") == 0)
                    r.film.outonly = false;
                else if (strcmp(optarg, "out") == 0)
                    r.film.outonly = true;
                else
                    throw badinput{std::string("bad part '") + optarg + "' (whole or out)"};
                partgiven = true;
                break;
            case 'f':
                // "brush" is another spelling of the highest style number, so both ways set the
                // same value.
                r.film.style = strcmp(optarg, "brush") == 0
                                   ? brushstyle
                                   : readwhole("style", optarg, 0, brushstyle);
                break;
            case 't':
                stroke = readnumber("stroke width", optarg, 0.0, maxstroke);
                given = true;
                break;
            case 'w':
                cw = readwhole("character width", optarg, mincharside, maxcharside);
                given = boxgiven = true;
                break;
            case 'H':
                ch = readwhole("character height", optarg, mincharside, maxcharside);
                given = boxgiven = true;
                break;
            case 'P':
                params = optarg;
                haveparams = true;
                break;
            case 'L':
                r.loop = false;
                break;
            case optbackground:
                // Set on each --background, so that a colour given later turns off an earlier
                // transparent.
                r.colours.transparent = strcmp(optarg, "transparent") == 0;
                if (!r.colours.transparent && !readcolour(optarg, r.colours.background))
                    throw badinput{std::string("bad --background '") + optarg +
                                   "' (#RRGGBB, a colour's name or transparent)"};
                break;
            case optink:
                if (!readcolour(optarg, r.colours.ink))
                    throw badinput{std::string("bad --ink '") + optarg +
                                   "' (#RRGGBB or a colour's name)"};
                break;
            case optnofit:
                fit = false;
                break;
            case optfrom:
                r.film.fromms = seconds("--from", optarg, 0, showms);
                break;
            case optto:
                r.film.toms = seconds("--to", optarg, 0, showms);
                break;
            case opthold:
                r.film.holdms = seconds("--hold", optarg, 0, showms);
                break;
            case optspeed:
                r.film.speed = readnumber("--speed", optarg, minfilmspeed, maxfilmspeed);
                break;
            case optloop:
                if (strcmp(optarg, "out-and-back") != 0)
                    throw badinput{std::string("bad --loop '") + optarg + "' (out-and-back)"};
                r.film.outandback = true;
                break;
            case optwrite:
                r.film.write = true;
                break;
            case optstroketime:
                r.film.strokems =
                    seconds("--stroke-time", optarg, minwritestrokems, maxwritestrokems);
                pacegiven = true;
                break;
            case optcharpause:
                r.film.pausems = seconds("--char-pause", optarg, 0, maxwritepausems);
                pacegiven = true;
                break;
            case optformat:
                r.kind = kindnamed(optarg);
                if (r.kind == animkind::none)
                    throw badinput{std::string("bad --format '") + optarg +
                                   "' (gif, webp, png, mp4 or webm)"};
                break;
            case 'q':
                r.quiet = true;
                break;
            case 'y':
                r.replace = true;
                break;
            case 'G':
                r.progresslines = true;
                break;
            case 'h':
                fputs(usage, stdout);
                exit(0);
            case 'V':
                printf("quillarc-export %s\n", QUILLARC_VERSION);
                exit(0);
            case ':':
                // A value can only be missing at the end of the command line, so the last word
                // taken is the option itself.
                throw badinput{std::string("option ") + argv[optind - 1] + " needs a value"};
            default: {
                // For an unknown short option optopt holds its letter, which matters in a cluster
                // such as -qx. For an unknown long one it is 0, and the word just passed is
                // argv[optind - 1].
                std::string o = optopt ? std::string("-") + char(optopt) : argv[optind - 1];
                throw badinput{"unknown option " + o};
            }
        }
    }
    // GNU getopt_long moves the words that are not options to the end, so options may also follow
    // TEXT and OUTPUT. A TEXT that begins with a dash needs "--" before it; a single "-" counts as
    // a plain word.
    if (argc - optind != 2) throw badinput{"give TEXT and OUTPUT"};
    if (haveparams && given) throw badinput{"give either --params or -t/-w/-H, not both"};
    if (!r.film.write && pacegiven)
        throw badinput{"--stroke-time and --char-pause go with --write"};
    if (r.film.write && (partgiven || r.film.outandback))
        throw badinput{"--part and --loop are the flight's; --write writes the whole line"};

    // The text, in GBK, as the editor would hold it.
    std::string utf8 = argv[optind];
    if (utf8.find_first_of("\r\n") != std::string::npos)
        throw badinput{"TEXT is one line; it has a line break"};
    std::string gbk = utf8togbk(utf8, badbytes::drop);
    // Whatever the conversion drops or changes makes the way back differ from the input. The text
    // is then refused rather than flown with characters missing.
    if (gbktoutf8(gbk, badbytes::drop) != utf8) throw badinput{"TEXT is not UTF-8"};
    // The limit counts GBK bytes, not characters; a hanzi takes two.
    if (gbk.size() > size_t(flighttextsize - 1))
        throw badinput{"TEXT is " + std::to_string(gbk.size()) +
                       " bytes in GBK; 飞字 flies at most " + std::to_string(flighttextsize - 1)};
    // An empty text may pass, since a flight then uses the default line. A text of spaces alone is
    // refused, as it would draw nothing.
    if (!gbk.empty() && drawncharacters(gbk) == 0)
        throw badinput{"TEXT has no character the font draws"};
    r.film.text = gbk;

    // The parameter line.
    if (haveparams) {
        if (params.size() > size_t(flighttextsize - 1) ||
            params.find_first_of("\r\n") != std::string::npos)
            throw badinput{"bad --params '" + params + "'"};
        double t;
        int32_t w, h;
        // Read here only to check the values; the line itself is passed on as the user wrote it.
        flightsettings(params.c_str(), t, w, h);
        // Written as a negated range so that a t that is not a number, for which each comparison
        // is false, is refused as well.
        if (!(t >= 0 && t <= maxstroke) || w < mincharside || w > maxcharside || h < mincharside ||
            h > maxcharside)
            throw badinput{"--params '" + params +
                           "' gives sizes out of range (width 0 to 1000, boxes 2 to 5000)"};
        r.film.params = params;
    } else if (given) {
        // ch is 0 only while -H is not given, as -H takes at least 2, and the height then follows
        // the width: -w 300 alone gives "20,300,300". With --write and -t 12 alone the line is
        // just "12".
        char line[96];
        // Writing with only the stroke width given: the line still as
        // large as the picture allows.
        if (r.film.write && !boxgiven)
            snprintf(line, sizeof line, "%.6g", stroke);
        else
            snprintf(line, sizeof line, "%.6g,%d,%d", stroke, int(cw), int(ch ? ch : cw));
        r.film.params = line;
    } else if (r.film.write && !fit) {
        // A writing without a parameter line is laid out as large as the picture allows, so
        // --no-fit has to spell out the defaults of stroke and cw.
        r.film.params = "20,200,200";
    }
    if (r.film.write) {
        if (r.film.text.empty()) throw badinput{"give a TEXT to write"};
        // The length depends on the style, the stroke time and the pause, so it is measured with
        // the same values the film will use. It must be in r.film.writems before filmschedule is
        // asked below.
        settings pace;
        pace.fontnumber = r.film.style;
        pace.writestrokems = r.film.strokems;
        pace.writepausems = r.film.pausems;
        int64_t length = writinglength(builtinfont(), pace, r.film.text.c_str());
        // This limit also keeps the length well inside int32_t for the cast that follows.
        if (length > maxwritefilmms)
            throw badinput{"writing TEXT takes " + std::to_string(length / 1000) +
                           " s; a film is at most " + std::to_string(maxwritefilmms / 1000)};
        r.film.writems = int32_t(length);
    }
    if (r.film.outandback && r.film.outonly)
        throw badinput{"give either --loop or --part, not both"};
    // A negative time takes no part in this comparison; the options themselves cannot give one, as
    // seconds starts at 0. Equal times pass here and are left to the frame count below.
    if (r.film.fromms >= 0 && r.film.toms >= 0 && r.film.toms < r.film.fromms)
        throw badinput{"--to " + std::to_string(r.film.toms / 1000.0) + " lies before --from"};
    if (filmschedule(r.film).count == 0) throw badinput{"--from/--to leave no frame of the show"};
    // The fit: boxes and stroke width for the picture (a writing lays
    // itself out for the canvas; it takes only the scale).
    if (r.film.write) {
        // For a writing only the scale is fitted, and not if a box or --params was given; a stroke
        // width alone does not prevent it.
        if (fit && !haveparams && !boxgiven) r.film.scale = fitscale(r.film.width, r.film.height);
    } else if (fit && !haveparams && !given) {
        filmfit f;
        // Reached only when no size was given at all. The parameter line, scale and margin come
        // from the same fit and are taken over together.
        if (!fitfilm(r.film.text, r.film.width, r.film.height, f))
            throw badinput{"the line does not fit " + std::to_string(r.film.width) + "x" +
                           std::to_string(r.film.height) + " (give -w, or --no-fit)"};
        r.film.params = f.params;
        r.film.scale = f.scale;
        r.film.margin = f.margin;
    }
    r.output = argv[optind + 1];
    if (r.output.empty()) throw badinput{"OUTPUT is empty"};
    // Replaces the --format value with the settled kind, which main relies on from here on. The
    // checks below need it and so cannot be made while the options are read.
    animkind kind = r.kind = outputkind(r);
    // -r was checked only against the general limit, because the kind of file was not known then.
    if (kind == animkind::gif && r.film.fps > maxgiffps)
        throw badinput{"bad frame rate '" + std::to_string(r.film.fps) + "' (GIF from 1 to " +
                       std::to_string(maxgiffps) + ")"};
    // none is let through so that an unknown extension gets its own message later instead of this
    // one about MP4.
    if (r.colours.transparent && kind != animkind::none && !kindhasalpha(kind))
        throw badinput{
            "--background transparent: MP4 video has no transparency (use .webm, "
            ".webp, .png or .gif)"};
    // 4:2:0 video stores colour at half the resolution in both directions, so 961x540 is refused
    // for MP4.
    if (kind == animkind::mp4 && (r.film.width % 2 || r.film.height % 2))
        throw badinput{"bad size '" + std::to_string(r.film.width) + "x" +
                       std::to_string(r.film.height) + "' (MP4 needs an even width and height)"};
    return r;
}

}  // namespace

// Everything that can be refused is checked before makeanimwriter, which may remove old partial
// files and create a new one. After that each way out either finishes the writer or discards it.
// Status 2 stands for bad input, 1 for output that could not be written and 130 for a signal.
int main(int argc, char** argv) {
    // Numbers in messages and the parameter line with a decimal point.
    setlocale(LC_NUMERIC, "C");
    request r;
    try {
        r = parse(argc, argv);
    } catch (const badinput& e) {
        fprintf(stderr, "quillarc-export: %s\n(quillarc-export --help shows the options)\n",
                e.message.c_str());
        return 2;
    }
    bool tostdout = r.output == standardoutput;
    struct stat st;
    if (tostdout && isatty(STDOUT_FILENO)) {
        fprintf(stderr,
                "quillarc-export: standard output is a terminal; send it to a file or a "
                "pipe (... - > clip.%s)\n",
                kindname(r.kind));
        return 2;
    }
    // A stat that fails, as for an output that does not exist yet, counts as no folder.
    if (!tostdout && stat(r.output.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        fprintf(stderr, "quillarc-export: %s is a folder\n", r.output.c_str());
        return 2;
    }
    // The output by its full name: the export runs in a folder of its own.
    if (!tostdout && r.output[0] != '/') {
        // With a null buffer getcwd allocates the string, so it is freed here. If it fails the
        // name stays relative, and free accepts the null.
        char* here = getcwd(nullptr, 0);
        if (here) r.output = std::string(here) + "/" + r.output;
        free(here);
    }
    // The pictures of a sequence are never written over unasked.
    if (r.kind == animkind::png && !r.replace) {
        // Without --replace a single existing picture stops the run before the writer is made, so
        // nothing has changed on disk yet.
        std::vector<std::string> there = existingframes(r.output);
        if (!there.empty()) {
            fprintf(stderr,
                    "quillarc-export: %s exists (%zu picture%s of this sequence); "
                    "--replace writes over them\n",
                    there[0].c_str(), there.size(), there.size() == 1 ? "" : "s");
            return 1;
        }
    }
    // A reader that goes away makes the writes fail (EPIPE) rather than
    // end the program unannounced.
    signal(SIGPIPE, SIG_IGN);
    std::string error;
    animformat format;
    format.kind = r.kind;
    format.width = r.film.width;
    format.height = r.film.height;
    format.fps = r.film.fps;
    format.loop = r.loop;
    format.alpha = r.colours.transparent;
    std::unique_ptr<animwriter> writer = makeanimwriter(r.output, format, error);
    if (!writer) {
        fprintf(stderr, "quillarc-export: %s\n", error.c_str());
        // Without a kind the output name itself was bad, hence 2; otherwise the file could not be
        // started.
        return r.kind == animkind::none ? 2 : 1;
    }
    // The wrapper takes over the writer and stands in its place, so the calls below reach the file
    // through it. Plain colours go without it.
    if (!r.colours.plain())
        writer = recolouredwriter(std::move(writer), r.colours, format.width, format.height);

    // From here on these signals no longer end the process but set the flags. stopping is handed
    // to exportfilm and tested once more before finish.
    struct sigaction sa {};
    sa.sa_handler = oninterrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);

    if (!r.quiet) sayglyphless(r.film.text);
    // Kept for the report at the end, which takes the frame count and the length from it.
    filmtimes times = filmschedule(r.film);
    // The bar needs a terminal on standard error; in a log its carriage returns would pile up as
    // one long line.
    bool bar = !r.quiet && isatty(2);
    bool progressgone = false;  // nobody reads the progress lines any more
    bool all = exportfilm(r.film, *writer, stopping, [&](int32_t done, int32_t count) {
        // Draws at frames 1, 9, 17 and so on, and at the last one, so that the bar ends full
        // whatever the count.
        if (bar && (done % 8 == 1 || done == count)) drawbar(done, count);
        // The flush sends each line at once for the program reading along. It also finds a closed
        // reader straight away: with SIGPIPE ignored the write fails, and the export is told to
        // stop.
        if (r.progresslines &&
            (printf("progress %d %d\n", int(done), int(count)) < 0 || fflush(stdout) != 0)) {
            progressgone = true;
            stopping = true;
        }
    });
    if (bar) fputc('\n', stderr);
    // finish comes last in the condition, so it runs only if the frames are complete and nothing
    // asked to stop. A signal that arrives during a finish that succeeds is not looked at again,
    // and the file stays.
    if (!all || stopping || !writer->finish()) {
        writer->discard();
        // The causes are tested from the outside in: a signal first, then the lost progress
        // reader, and only then the writer's own error, which may be empty if the writer did not
        // fail.
        if (interrupted) {
            fprintf(stderr, "quillarc-export: interrupted; nothing written\n");
            return 130;
        }
        if (progressgone) {
            fprintf(stderr,
                    "quillarc-export: standard output was closed (the progress lines); "
                    "nothing written\n");
            return 1;
        }
        fprintf(stderr, "quillarc-export: %s\n", writer->error().c_str());
        return 1;
    }
    if (!r.quiet) {
        std::vector<std::string> files = writer->written();
        long long bytes = 0;
        // A file that stat cannot reach adds nothing to the sum instead of failing an export that
        // is already in place.
        for (const std::string& f : files)
            if (stat(f.c_str(), &st) == 0) bytes += st.st_size;
        // This local hides the function seconds for the rest of the block.
        double seconds = double(times.length()) / 1000.0;
        std::string what = files.size() == 1 ? files[0] : files.front() + " .. " + files.back();
        std::string size = ", " + sizetext(bytes);
        if (tostdout) {
            what = std::string("standard output (") + kindname(r.kind) + ")";
            size.clear();
        }
        // Beside a stream on standard output the report goes to the errors.
        fprintf(tostdout ? stderr : stdout, "wrote %s: %d frames, %dx%d, %d fps, %.2f s%s\n",
                what.c_str(), int(times.count), int(r.film.width), int(r.film.height),
                int(r.film.fps), seconds, size.c_str());
    }
    return 0;
}
