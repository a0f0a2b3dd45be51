#include "tools/export/mp4mux.h"

#include "tools/export/bigendian.h"

namespace {

constexpr uint32_t movieticks = 1000;      // the movie's time: milliseconds
constexpr uint32_t fixedone = 0x00010000;  // 16.16 fixed point 1.0
constexpr uint32_t undlanguage = 0x55C4;   // "und", three 5-bit letters
constexpr uint64_t maxbox = 0xFFFFFFFFu;

// A box: its size, its four-letter type, then what it holds.
std::vector<uint8_t> box(const char* type, const std::vector<uint8_t>& body) {
    bigendian b;
    b.u32(uint32_t(8 + body.size()));
    b.text(std::string(type, 4));
    b.append(body);
    return b.bytes;
}
// A full box: a box that starts with a version and flags.
std::vector<uint8_t> fullbox(const char* type, uint32_t flags, const std::vector<uint8_t>& body) {
    bigendian b;
    b.u32(flags);  // version 0
    b.append(body);
    return box(type, b.bytes);
}

// The unity transformation matrix of mvhd and tkhd.
void matrix(bigendian& b) {
    for (uint32_t v : {fixedone, 0u, 0u, 0u, fixedone, 0u, 0u, 0u, 0x40000000u}) b.u32(v);
}

std::vector<uint8_t> samplebox(const videoformat& f, const std::vector<uint8_t>& setup) {
    bigendian avc1;
    avc1.zeros(6);
    avc1.u16(1);  // data reference index
    avc1.zeros(16);
    avc1.u16(uint32_t(f.width));
    avc1.u16(uint32_t(f.height));
    avc1.u32(0x00480000);  // 72 dpi
    avc1.u32(0x00480000);
    avc1.u32(0);
    avc1.u16(1);       // frames per sample
    avc1.zeros(32);    // compressor name
    avc1.u16(0x0018);  // colour, no alpha
    avc1.u16(0xFFFF);
    avc1.append(box("avcC", setup));
    // BT.709 colours in limited range (nclx: primaries, transfer, matrix).
    bigendian colr;
    colr.text("nclx");
    colr.u16(1);
    colr.u16(1);
    colr.u16(1);
    colr.u8(0);
    avc1.append(box("colr", colr.bytes));
    bigendian stsd;
    stsd.u32(1);
    stsd.append(box("avc1", avc1.bytes));
    return fullbox("stsd", 0, stsd.bytes);
}

}  // namespace

bool writemp4(FILE* out, const videoformat& f, const std::vector<uint8_t>& setup,
              const std::vector<encodedframe>& frames) {
    const uint32_t count = uint32_t(frames.size());
    const uint32_t trackticks = uint32_t(f.fps) * mp4ticksperframe;
    const uint64_t trackduration = uint64_t(count) * mp4ticksperframe;
    const uint64_t movieduration =
        (uint64_t(count) * movieticks + uint32_t(f.fps) / 2) / uint32_t(f.fps);
    uint64_t data = 0;
    for (const encodedframe& e : frames) data += e.data.size();

    bigendian ftyp;
    ftyp.text("isom");
    ftyp.u32(0x200);
    ftyp.text("isomiso2avc1mp41");
    std::vector<uint8_t> head = box("ftyp", ftyp.bytes);

    // The sample tables; the chunk offsets follow once moov's size is known.
    bigendian stts, stss, stsc, stsz;
    stts.u32(1);
    stts.u32(count);
    stts.u32(mp4ticksperframe);
    uint32_t keys = 0;
    for (const encodedframe& e : frames) keys += e.key;
    stss.u32(keys);
    for (uint32_t i = 0; i < count; i++)
        if (frames[i].key) stss.u32(i + 1);
    stsc.u32(1);
    stsc.u32(1);  // from the first chunk on,
    stsc.u32(1);  // one sample a chunk,
    stsc.u32(1);  // of the first description
    stsz.u32(0);
    stsz.u32(count);
    for (const encodedframe& e : frames) stsz.u32(uint32_t(e.data.size()));

    auto moovwith = [&](uint64_t firstsample) {
        bigendian stco;
        stco.u32(count);
        uint64_t at = firstsample;
        for (const encodedframe& e : frames) {
            stco.u32(uint32_t(at));
            at += e.data.size();
        }
        bigendian stbl;
        stbl.append(samplebox(f, setup));
        stbl.append(fullbox("stts", 0, stts.bytes));
        stbl.append(fullbox("stss", 0, stss.bytes));
        stbl.append(fullbox("stsc", 0, stsc.bytes));
        stbl.append(fullbox("stsz", 0, stsz.bytes));
        stbl.append(fullbox("stco", 0, stco.bytes));

        bigendian vmhd, dref, url, minf;
        vmhd.zeros(8);                       // graphics mode copy, no colour
        url.bytes = fullbox("url ", 1, {});  // the data is in this file
        dref.u32(1);
        dref.append(url.bytes);
        minf.append(fullbox("vmhd", 1, vmhd.bytes));
        minf.append(box("dinf", fullbox("dref", 0, dref.bytes)));
        minf.append(box("stbl", stbl.bytes));

        bigendian mdhd, hdlr, mdia;
        mdhd.u32(0);
        mdhd.u32(0);
        mdhd.u32(trackticks);
        mdhd.u32(uint32_t(trackduration));
        mdhd.u16(undlanguage);
        mdhd.u16(0);
        hdlr.u32(0);
        hdlr.text("vide");
        hdlr.zeros(12);
        hdlr.text("VideoHandler");
        hdlr.u8(0);
        mdia.append(fullbox("mdhd", 0, mdhd.bytes));
        mdia.append(fullbox("hdlr", 0, hdlr.bytes));
        mdia.append(box("minf", minf.bytes));

        bigendian tkhd, trak;
        tkhd.u32(0);
        tkhd.u32(0);
        tkhd.u32(1);  // track 1
        tkhd.u32(0);
        tkhd.u32(uint32_t(movieduration));
        tkhd.zeros(8);
        tkhd.u16(0);  // layer
        tkhd.u16(0);  // alternate group
        tkhd.u16(0);  // volume: not sound
        tkhd.u16(0);
        matrix(tkhd);
        tkhd.u32(uint32_t(f.width) << 16);
        tkhd.u32(uint32_t(f.height) << 16);
        trak.append(fullbox("tkhd", 3, tkhd.bytes));  // enabled, in the movie
        trak.append(box("mdia", mdia.bytes));

        bigendian mvhd, moov;
        mvhd.u32(0);
        mvhd.u32(0);
        mvhd.u32(movieticks);
        mvhd.u32(uint32_t(movieduration));
        mvhd.u32(fixedone);  // rate
        mvhd.u16(0x0100);    // volume
        mvhd.zeros(10);
        matrix(mvhd);
        mvhd.zeros(24);
        mvhd.u32(2);  // the next track's number
        moov.append(fullbox("mvhd", 0, mvhd.bytes));
        moov.append(box("trak", trak.bytes));
        return box("moov", moov.bytes);
    };
    // moov's size does not depend on the offsets it holds.
    size_t moovsize = moovwith(0).size();
    uint64_t first = head.size() + moovsize + 8;
    if (first + data > maxbox) return false;
    std::vector<uint8_t> moov = moovwith(first);

    bigendian mdat;
    mdat.u32(uint32_t(8 + data));
    mdat.text("mdat");
    bool ok = fwrite(head.data(), 1, head.size(), out) == head.size() &&
              fwrite(moov.data(), 1, moov.size(), out) == moov.size() &&
              fwrite(mdat.bytes.data(), 1, mdat.size(), out) == mdat.size();
    for (const encodedframe& e : frames)
        ok = ok && fwrite(e.data.data(), 1, e.data.size(), out) == e.data.size();
    return ok;
}
