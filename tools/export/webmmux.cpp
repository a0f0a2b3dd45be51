/*
 * Builds the parts of a WebM file in memory and writes them in one forward pass, without seeking
 * in out. Elements nest from the inside out: a child's bytes are finished first, then child() puts
 * the id and size before them. writewebm() fills the head, info and tracks, groups the frames into
 * clusters, and then computes the cues, whose positions depend on the sizes of everything before
 * each cluster. Frame times come from webmframems(), so blocks, references and cues agree.
 */
#include "tools/export/webmmux.h"

#include <cstring>

#include "tools/export/bigendian.h"

namespace {

// Element IDs (with their length marker bits, as they are stored).
enum : uint32_t {
    ebml = 0x1A45DFA3,
    ebmlversion = 0x4286,
    ebmlreadversion = 0x42F7,
    ebmlmaxidlength = 0x42F2,
    ebmlmaxsizelength = 0x42F3,
    doctype = 0x4282,
    doctypeversion = 0x4287,
    doctypereadversion = 0x4285,
    segment = 0x18538067,
    info = 0x1549A966,
    timestampscale = 0x2AD7B1,
    duration = 0x4489,
    muxingapp = 0x4D80,
    writingapp = 0x5741,
    tracks = 0x1654AE6B,
    trackentry = 0xAE,
    tracknumber = 0xD7,
    trackuid = 0x73C5,
    tracktype = 0x83,
    flaglacing = 0x9C,
    language = 0x22B59C,
    codecid = 0x86,
    defaultduration = 0x23E383,
    maxblockadditionid = 0x55EE,
    video = 0xE0,
    pixelwidth = 0xB0,
    pixelheight = 0xBA,
    alphamode = 0x53C0,
    colour = 0x55B0,
    matrixcoefficients = 0x55B1,
    range = 0x55B9,
    transfercharacteristics = 0x55BA,
    primaries = 0x55BB,
    cues = 0x1C53BB6B,
    cuepoint = 0xBB,
    cuetime = 0xB3,
    cuetrackpositions = 0xB7,
    cuetrack = 0xF7,
    cueclusterposition = 0xF1,
    cluster = 0x1F43B675,
    timestamp = 0xE7,
    simpleblock = 0xA3,
    blockgroup = 0xA0,
    block = 0xA1,
    blockadditions = 0x75A1,
    blockmore = 0xA6,
    blockaddid = 0xEE,
    blockadditional = 0xA5,
    referenceblock = 0xFB,
};

constexpr int64_t nanosecondsperms = 1000000;  // TimestampScale: blocks in ms
constexpr uint32_t videotrack = 1;
constexpr uint32_t bt709 = 1;        // H.273 primaries, transfer, matrix
constexpr uint32_t studiorange = 1;  // Matroska's "broadcast range"
constexpr uint8_t keyflag = 0x80;
// A block stores its offset in 16 signed bits, hence this largest value.
constexpr int64_t maxblockoffset = 32767;  // ms after the cluster's time
const std::string appname = "quillarc-export";

int idlength(uint32_t id) {
    // The marker bits are part of the id, so its value gives the length: 0xA3 takes 1 byte, 0x4286
    // takes 2, 0x2AD7B1 takes 3.
    return id > 0xFFFFFF ? 4 : id > 0xFFFF ? 3 : id > 0xFF ? 2 : 1;
}

// An EBML size: 1 to 8 bytes, the shortest that holds it.
void vint(bigendian& b, uint64_t v) {
    // Value bits that are all ones mean an unknown size, so such a value moves to the next length:
    // 126 is stored as 0xFE, 127 as 0x40 0x7F. The marker bit sits just above the 7 * n value
    // bits.
    int n = 1;
    while (n < 8 && v >= (uint64_t(1) << (7 * n)) - 1) n++;
    b.number(v | uint64_t(1) << (7 * n), n);
}

// An element's id and size, as they stand before its body of n bytes.
std::vector<uint8_t> elementhead(uint32_t id, uint64_t n) {
    bigendian b;
    b.number(id, idlength(id));
    vint(b, n);
    return b.bytes;
}

struct element : bigendian {
    void child(uint32_t id, const std::vector<uint8_t>& body) {
        append(elementhead(id, body.size()));
        append(body);
    }
    void uint(uint32_t id, uint64_t v, int width = 0) {
        // Width 0 picks the fewest bytes, at least one: 0 takes 1 byte and 1000000 takes 3. A
        // caller that needs a known size passes the width.
        if (!width)
            for (width = 1; width < 8 && v >> (8 * width); width++) {
            }
        bigendian b;
        b.number(v, width);
        child(id, b.bytes);
    }
    void string(uint32_t id, const std::string& s) { child(id, {s.begin(), s.end()}); }
    void real(uint32_t id, double v) {
        uint64_t bits;
        memcpy(&bits, &v, sizeof bits);
        bigendian b;
        b.u64(bits);
        child(id, b.bytes);
    }
};

// A block's head: the track, the time after the cluster's, the flags.
std::vector<uint8_t> blockhead(int64_t offset, uint8_t flags) {
    bigendian b;
    // The track number is stored like an EBML size, so track 1 becomes the single byte 0x81.
    b.u8(0x80 | videotrack);
    b.u16(uint32_t(uint16_t(int16_t(offset))));
    b.u8(flags);
    return b.bytes;
}

}  // namespace

int64_t webmframems(int64_t i, int32_t fps) {
    // Rounded from the frame number each time, so errors do not add up: at 30 fps frames 1, 2 and
    // 3 fall at 33, 67 and 100 ms.
    return (i * 1000 + fps / 2) / fps;
}

bool writewebm(FILE* out, const videoformat& f, const std::vector<encodedframe>& frames) {
    element head;
    {
        element e;
        e.uint(ebmlversion, 1);
        e.uint(ebmlreadversion, 1);
        e.uint(ebmlmaxidlength, 4);
        e.uint(ebmlmaxsizelength, 8);
        e.string(doctype, "webm");
        e.uint(doctypeversion, 4);
        e.uint(doctypereadversion, 2);
        head.child(ebml, e.bytes);
    }
    element body;  // the segment's
    {
        element e;
        e.uint(timestampscale, nanosecondsperms);
        e.real(duration, double(frames.size()) * 1000.0 / f.fps);
        e.string(muxingapp, appname);
        e.string(writingapp, appname);
        body.child(info, e.bytes);
    }
    {
        element c, v, t, all;
        c.uint(matrixcoefficients, bt709);
        c.uint(range, studiorange);
        c.uint(transfercharacteristics, bt709);
        c.uint(primaries, bt709);
        v.uint(pixelwidth, uint32_t(f.width));
        v.uint(pixelheight, uint32_t(f.height));
        if (f.alpha) v.uint(alphamode, 1);
        v.child(colour, c.bytes);
        t.uint(tracknumber, videotrack);
        t.uint(trackuid, videotrack);
        t.uint(tracktype, 1);  // video
        t.uint(flaglacing, 0);
        t.string(language, "und");
        t.string(codecid, "V_VP9");
        t.uint(defaultduration, uint64_t((1000000000LL + f.fps / 2) / f.fps));
        if (f.alpha) t.uint(maxblockadditionid, 1);
        t.child(video, v.bytes);
        all.child(trackentry, t.bytes);
        body.child(tracks, all.bytes);
    }
    // The clusters, each from a key frame on (or when block times would
    // pass what a block can say).
    std::vector<element> clusters;
    std::vector<int64_t> clustertimes;
    std::vector<bool> clusterkeys;
    int64_t start = 0;
    for (size_t i = 0; i < frames.size(); i++) {
        const encodedframe& fr = frames[i];
        int64_t ms = webmframems(int64_t(i), f.fps);
        // With 25 fps and a key frame only at the start, frame 820 at 32800 ms passes the limit
        // and opens a cluster without a key frame; clusterkeys keeps that one out of the cues.
        if (clusters.empty() || fr.key || ms - start > maxblockoffset) {
            clusters.emplace_back();
            clusters.back().uint(timestamp, uint64_t(ms));
            clustertimes.push_back(ms);
            clusterkeys.push_back(fr.key);
            start = ms;
        }
        element& c = clusters.back();
        // A SimpleBlock cannot carry additions, so only video without alpha uses it; its key flag
        // lives in the block's head.
        if (!f.alpha) {
            element b;
            b.bytes = blockhead(ms - start, fr.key ? keyflag : 0);
            b.append(fr.data);
            c.child(simpleblock, b.bytes);
            continue;
        }
        element b, more, additions, group;
        // The flags stay 0 here: in a block group the absence of a reference marks the key frame.
        b.bytes = blockhead(ms - start, 0);
        b.append(fr.data);
        group.child(block, b.bytes);
        more.uint(blockaddid, 1);
        more.child(blockadditional, fr.alpha);
        additions.child(blockmore, more.bytes);
        group.child(blockadditions, additions.bytes);
        if (!fr.key) {
            // Refers to the frame before; a key frame refers to none.
            int64_t before = webmframems(int64_t(i) - 1, f.fps);
            bigendian ref;
            // A signed time relative to this block: at 30 fps frame 2 refers to 33 - 67 = -34,
            // stored as 0xFFDE.
            ref.u16(uint32_t(uint16_t(int16_t(before - ms))));
            group.child(referenceblock, ref.bytes);
        }
        c.child(blockgroup, group.bytes);
    }
    // The cues, of fixed-width numbers so that their size is known before
    // the positions they hold.
    auto cuesat = [&](uint64_t firstcluster) {
        element all;
        uint64_t at = firstcluster;
        for (size_t k = 0; k < clusters.size(); k++) {
            if (clusterkeys[k]) {
                element pos, point;
                pos.uint(cuetrack, videotrack, 1);
                pos.uint(cueclusterposition, at, 8);
                point.uint(cuetime, uint64_t(clustertimes[k]), 8);
                point.child(cuetrackpositions, pos.bytes);
                all.child(cuepoint, point.bytes);
            }
            // Advances over every cluster, cued or not, by its head and body, so that the next
            // position stays right.
            at += elementhead(cluster, clusters[k].size()).size() + clusters[k].size();
        }
        element e;
        e.child(cues, all.bytes);
        return e.bytes;
    };
    // The first call only measures: position 0 takes as many bytes as the real one. Positions
    // count from the start of the segment's body, so the first cluster sits at body.size() +
    // cuessize.
    size_t cuessize = cuesat(0).size();
    body.append(cuesat(body.size() + cuessize));
    uint64_t total = body.size();
    for (const element& c : clusters) total += elementhead(cluster, c.size()).size() + c.size();
    // The total covers info, tracks, cues and clusters, and has to be known by now because the
    // size stands before them.
    head.number(segment, 4);
    vint(head, total);
    bool ok = fwrite(head.bytes.data(), 1, head.size(), out) == head.size() &&
              fwrite(body.bytes.data(), 1, body.size(), out) == body.size();
    for (const element& c : clusters) {
        std::vector<uint8_t> h = elementhead(cluster, c.size());
        ok = ok && fwrite(h.data(), 1, h.size(), out) == h.size() &&
             fwrite(c.bytes.data(), 1, c.size(), out) == c.size();
    }
    return ok;
}
