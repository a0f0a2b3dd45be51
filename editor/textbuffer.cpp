/*
 * Keeps the text as a vector of blocks, with `starts` mapping positions to them. An edit changes
 * the blocks' bytes, renumbers from the first changed block, walks the characters around the
 * change to mend their attributes, and records the changed range for takechange. That order
 * matters, because the attribute walk looks positions up through `starts` and `total`. Hashes and
 * line feed counts are cached per block and made stale by touch, so fingerprint and
 * linebreaksbefore recompute just the blocks whose bytes changed.
 */
#include "editor/textbuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

static_assert(textblockbytes == 1 << 16, "settext finds a block by shifting");
constexpr int32_t blockshift = 16;
// A block this small merges with a neighbour.
constexpr int32_t smallblock = textblockbytes / 4;

// The fingerprint's hashes: a polynomial in a base modulo the Mersenne
// prime 2^61 - 1, and one in another base modulo 2^64.
constexpr uint64_t hashprime = (uint64_t(1) << 61) - 1;
constexpr uint64_t hashbasea = 0x1F3A5C7E9B2D4F61ull % hashprime;
// An even base would reach 0 modulo 2^64 by its 64th power, and bytes further from the end would
// stop counting.
constexpr uint64_t hashbaseb = 0x9E3779B97F4A7C15ull;  // odd

// Since 2^61 is 1 modulo the prime, the 61-bit digits of r can simply be added: 2^61 + 5 gives 5 +
// 1 = 6. The second fold leaves at most the prime plus 1, so one subtraction finishes.
uint64_t reduce(unsigned __int128 r) {
    uint64_t s = (uint64_t(r) & hashprime) + (uint64_t(r >> 61) & hashprime) + uint64_t(r >> 122);
    s = (s & hashprime) + (s >> 61);
    return s >= hashprime ? s - hashprime : s;
}

uint64_t mulmod(uint64_t x, uint64_t y) {
    return reduce((unsigned __int128)x * y);
}

uint64_t addmod(uint64_t x, uint64_t y) {
    uint64_t s = x + y;
    return s >= hashprime ? s - hashprime : s;
}

// The powers 1 .. 8 of the bases.
struct hashpowers {
    uint64_t a[9], b[9];
    hashpowers() {
        a[0] = b[0] = 1;
        for (int i = 1; i <= 8; i++) {
            a[i] = mulmod(a[i - 1], hashbasea);
            b[i] = b[i - 1] * hashbaseb;
        }
    }
};
const hashpowers powers;

// Both hashes of t[0, n) (each byte counted plus one), and the bases to
// the power n, eight bytes a step.
void hashbytes(const char* t, size_t n, uint64_t& ha, uint64_t& hb, uint64_t& pa, uint64_t& pb) {
    const auto* u = reinterpret_cast<const unsigned char*>(t);
    ha = hb = 0;
    pa = pb = 1;
    size_t j = 0;
    // Eight Horner steps in one: the old hash is multiplied by the eighth power, and byte k gets
    // power 7 - k. sa can wait for one reduction at the end, being below 2^122 plus eight products
    // below 2^70.
    for (; j + 8 <= n; j += 8) {
        unsigned __int128 sa = (unsigned __int128)ha * powers.a[8];
        uint64_t sb = hb * powers.b[8];
        for (int k = 0; k < 8; k++) {
            uint64_t v = uint64_t(u[j + size_t(k)]) + 1;
            sa += (unsigned __int128)v * powers.a[7 - k];
            sb += v * powers.b[7 - k];
        }
        ha = reduce(sa);
        hb = sb;
        pa = mulmod(pa, powers.a[8]);
        pb *= powers.b[8];
    }
    for (; j < n; j++) {
        uint64_t v = uint64_t(u[j]) + 1;
        ha = addmod(mulmod(ha, hashbasea), v);
        hb = hb * hashbaseb + v;
        pa = mulmod(pa, hashbasea);
        pb *= hashbaseb;
    }
}

}  // namespace

// One entry even without blocks, so that starts.back() == total holds from the beginning.
textbuffer::textbuffer() : starts{0} {}

textbuffer::span textbuffer::cut(span s, int32_t lo, int32_t hi) {
    int32_t a = std::max(s.at, lo), b = std::min(s.at + s.n, hi);
    if (b <= a) return {a, 0, nullptr, nullptr};
    return {a, b - a, s.bytes + (a - s.at), s.attrs + (a - s.at)};
}

// lastblock is a hint that edits may leave stale, hence the checks against blocks.size() and
// starts. There must be a block, or size() - 1 wraps. With starts {0, 100, 250}, p = 100 makes
// upper_bound stop at index 2, so the block is 1.
size_t textbuffer::blockof(int32_t p) const {
    size_t k = lastblock;
    if (k < blocks.size() && starts[k] <= p && p < starts[k + 1]) return k;
    if (p >= total) return blocks.size() - 1;
    k = size_t(std::upper_bound(starts.begin(), starts.end(), p) - starts.begin()) - 1;
    lastblock = k;
    return k;
}

textbuffer::span textbuffer::spanat(int32_t p) const {
    if (p < 0 || p >= total) return {};
    size_t k = blockof(p);
    const block& b = blocks[k];
    return {starts[k], b.size(), b.bytes.data(), b.attrs.data()};
}

char textbuffer::at(int32_t p) const {
    if (p < 0 || p >= total) return 0;
    size_t k = blockof(p);
    return blocks[k].bytes[size_t(p - starts[k])];
}

uint8_t textbuffer::attr(int32_t p) const {
    if (p >= 0 && p < total) {
        size_t k = blockof(p);
        return blocks[k].attrs[size_t(p - starts[k])];
    }
    if (p == total && total > 0 && (attr(total - 1) & attrlead)) return attrtrail;
    return 0;
}

// p must lie in [0, total). There is no touch here, as the cached hashes and counts depend on the
// bytes alone.
void textbuffer::setattr(int32_t p, uint8_t a) {
    size_t k = blockof(p);
    blocks[k].attrs[size_t(p - starts[k])] = a;
}

void textbuffer::copyout(int32_t p, int32_t n, char* out) const {
    forspans(p, p + n, [&](const span& s) {
        memcpy(out + (s.at - p), s.bytes, size_t(s.n));
        return true;
    });
}

std::string textbuffer::slice(int32_t start, int32_t end) const {
    start = std::clamp(start, 0, total);
    end = std::clamp(end, start, total);
    std::string out(size_t(end - start), '\0');
    copyout(start, end - start, out.data());
    return out;
}

bool textbuffer::equals(const char* s, size_t n) const {
    if (n != size_t(total)) return false;
    bool same = true;
    forspans(0, total, [&](const span& p) {
        same = memcmp(s + p.at, p.bytes, size_t(p.n)) == 0;
        return same;
    });
    return same;
}

int32_t textbuffer::linebreaksbefore(int32_t p) const {
    p = std::min(p, total);
    if (p <= 0) return 0;
    // Looked up by the last byte to count, so p at a block's end stays within that block. With
    // blocks of 100 and 80 bytes, p = 120 takes the cached count of the first and scans 20 bytes
    // of the second.
    size_t k = blockof(p - 1);
    int32_t n = 0;
    for (size_t i = 0; i < k; i++) {
        const block& b = blocks[i];
        if (!b.counted) {
            b.lfs = int32_t(std::count(b.bytes.begin(), b.bytes.end(), '\n'));
            b.counted = true;
        }
        n += b.lfs;
    }
    const std::string& t = blocks[k].bytes;
    return n + int32_t(std::count(t.begin(), t.begin() + (p - starts[k]), '\n'));
}

// starts[from] must already be right, as the sums go on from it; callers pass a block at or before
// the first whose size changed.
void textbuffer::renumber(size_t from) {
    starts.resize(blocks.size() + 1);
    from = std::min(from, blocks.size());
    if (from == 0) starts[0] = 0;
    for (size_t k = from; k < blocks.size(); k++) starts[k + 1] = starts[k] + blocks[k].size();
    total = starts.back();
}

// Block k + 1 is looked at before k, so that erasing one does not shift the other. Then block k,
// if small, is joined once: to the next block if the two fit in one, or else to the previous.
// starts is stale until the caller renumbers.
void textbuffer::tidy(size_t k) {
    // Empty blocks go; a small block joins a neighbour it fits beside.
    for (size_t i = std::min(k + 2, blocks.size()); i-- > k && i < blocks.size();)
        if (blocks[i].bytes.empty()) blocks.erase(blocks.begin() + std::ptrdiff_t(i));
    auto join = [&](size_t a) {  // block a + 1 appended to block a
        block& x = blocks[a];
        block& y = blocks[a + 1];
        x.bytes += y.bytes;
        x.attrs.insert(x.attrs.end(), y.attrs.begin(), y.attrs.end());
        x.touch();
        blocks.erase(blocks.begin() + std::ptrdiff_t(a + 1));
    };
    if (k < blocks.size() && blocks[k].size() < smallblock) {
        if (k + 1 < blocks.size() && blocks[k].size() + blocks[k + 1].size() <= textblockbytes)
            join(k);
        else if (k > 0 && blocks[k - 1].size() + blocks[k].size() <= textblockbytes)
            join(k - 1);
    }
}

int32_t textbuffer::fixattrs(int32_t from, int32_t reach) {
    // The attributes before `from` are those of the text before the edit;
    // a character that starts up to three bytes earlier may now reach
    // into the new bytes.
    int32_t j = std::max(from - 3, 0);
    while (j > 0 && j < total && (attr(j) & attrtrail)) j--;
    while (j < total) {
        // From reach on, the attributes date from before the edit, so a character start here means
        // the old pairing holds again. One high byte put in front of a run of two-byte characters
        // shifts the pairs, and the walk goes on until they fall in step.
        if (j >= reach && !(attr(j) & attrtrail)) break;
        char t[4];
        uint8_t a[4];
        int32_t n = std::min(4, total - j);
        copyout(j, n, t);
        int32_t k = characterattrs(t, n, a);
        for (int32_t q = 0; q < k && q < n; q++) setattr(j + q, a[q]);
        j += k;
    }
    return std::min(j, total);
}

void textbuffer::noteedit(int32_t start, int32_t end, int32_t inserted, int32_t reached) {
    // Inserting 10 bytes at 50 of 100, with the walk stopping at 60, gives before 100, from 44 and
    // tail 110 - 60 = 50. The tail is counted from the end because an edit shifts the positions
    // there.
    int32_t before = total - inserted + (end - start);
    // fixattrs began at the character that holds start - 3, which starts
    // at most three bytes before it.
    int32_t from = std::max(std::min(start, total) - 6, 0);
    int32_t tail = total - std::max(reached, start + inserted);
    if (!pending.any) {
        pending = {true, from, tail, before};
    } else {
        // A later edit can widen the range but leaves oldsize, which belongs to the text at the
        // last takechange.
        pending.from = std::min(pending.from, from);
        pending.tail = std::min(pending.tail, tail);
    }
    edits++;
}

bool textbuffer::insert(int32_t p, const char* s, int32_t n) {
    if (n <= 0) return true;
    if (int64_t(total) + n > limit) return false;
    p = std::clamp(p, 0, total);
    try {
        if (blocks.empty()) {
            blocks.emplace_back();
            renumber(0);
        }
        size_t k = blockof(p);
        block& b = blocks[k];
        size_t o = size_t(p - starts[k]);
        if (b.size() + n <= textblockbytes) {
            // Reserved before the bytes change: once they are in, inserting the attributes cannot
            // run out of memory, and the two keep equal length.
            b.attrs.reserve(b.attrs.size() + size_t(n));
            b.bytes.insert(o, s, size_t(n));
            b.attrs.insert(b.attrs.begin() + std::ptrdiff_t(o), size_t(n), 0);
            b.touch();
        } else {
            // The block's head, the new bytes and its tail, in blocks of
            // about equal size.
            size_t m = b.bytes.size() + size_t(n);
            // A full block of 65536 bytes with 10 more makes two pieces of 32773, which leaves
            // both room to grow.
            size_t pieces = (m + textblockbytes - 1) / textblockbytes;
            std::string whole;
            whole.reserve(m);
            whole.append(b.bytes, 0, o).append(s, size_t(n)).append(b.bytes, o);
            std::vector<block> made(pieces);
            std::vector<uint8_t> zero;
            for (size_t i = 0, at = 0; i < pieces; i++) {
                size_t len = m / pieces + (i < m % pieces ? 1 : 0);
                made[i].bytes.assign(whole, at, len);
                made[i].attrs.resize(len);
                at += len;
            }
            // The old attributes stay where the old bytes went.
            auto put = [&](size_t from, const uint8_t* a, size_t len) {
                for (size_t i = 0, at = 0; i < pieces && len > 0; i++) {
                    size_t size = made[i].bytes.size();
                    if (from < at + size) {
                        size_t c = std::min(len, at + size - from);
                        memcpy(made[i].attrs.data() + (from - at), a, c);
                        from += c;
                        a += c;
                        len -= c;
                    }
                    at += size;
                }
            };
            put(0, b.attrs.data(), o);
            put(o + size_t(n), b.attrs.data() + o, b.attrs.size() - o);
            // The reserves come before blocks[k] is replaced, so running out of memory leaves the
            // text as it was. They may move the blocks, so b must not be used from here on.
            blocks.reserve(blocks.size() + pieces);
            starts.reserve(blocks.size() + pieces + 1);
            blocks[k] = std::move(made[0]);
            blocks.insert(blocks.begin() + std::ptrdiff_t(k + 1),
                          std::make_move_iterator(made.begin() + 1),
                          std::make_move_iterator(made.end()));
        }
        renumber(k);
    } catch (const std::bad_alloc&) {
        return false;
    }
    noteedit(p, p, n, fixattrs(p, p + n));
    return true;
}

void textbuffer::remove(int32_t start, int32_t end) {
    start = std::clamp(start, 0, total);
    end = std::clamp(end, start, total);
    if (end == start) return;
    size_t k0 = blockof(start), k1 = blockof(end - 1);
    size_t o0 = size_t(start - starts[k0]), o1 = size_t(end - starts[k1]);
    if (k0 == k1) {
        block& b = blocks[k0];
        b.bytes.erase(o0, o1 - o0);
        b.attrs.erase(b.attrs.begin() + std::ptrdiff_t(o0), b.attrs.begin() + std::ptrdiff_t(o1));
        b.touch();
    } else {
        block& a = blocks[k0];
        a.bytes.resize(o0);
        a.attrs.resize(o0);
        a.touch();
        block& z = blocks[k1];
        z.bytes.erase(0, o1);
        z.attrs.erase(z.attrs.begin(), z.attrs.begin() + std::ptrdiff_t(o1));
        z.touch();
        // The blocks strictly between go whole; what is left of k1 is then block k0 + 1, where
        // tidy drops it if empty.
        blocks.erase(blocks.begin() + std::ptrdiff_t(k0 + 1), blocks.begin() + std::ptrdiff_t(k1));
    }
    tidy(k0);
    // tidy may have joined block k0 to the one before it, whose size then changed too.
    size_t from = k0 > 0 ? k0 - 1 : 0;
    if (blocks.size() == 1 && blocks[0].bytes.empty()) blocks.clear();
    renumber(from);
    noteedit(start, end, 0, fixattrs(start, start));
}

bool textbuffer::settext(const char* s, size_t n) {
    if (n > size_t(limit)) return false;
    std::vector<block> made;
    try {
        made.resize((n + textblockbytes - 1) / textblockbytes);
        for (size_t i = 0; i < made.size(); i++) {
            size_t at = i << blockshift, len = std::min(n - at, size_t(textblockbytes));
            made[i].bytes.assign(s + at, len);
            made[i].attrs.resize(len);
        }
        // Nothing after this allocates, so a failure leaves the old text in place.
        starts.reserve(made.size() + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The attributes block by block; a character's later bytes may fall
    // in the next block.
    static const struct asciiattrs {
        // A shortcut for bytes below 0x80, which must agree with what characterattrs gives for
        // them.
        uint8_t a[128] = {};
        asciiattrs() {
            a[uint8_t('\n')] = attrlf;
            a[uint8_t('\t')] = attrtab;
        }
    } ascii;
    // j runs on across blocks: a two-byte character at 65535 puts its second attribute at offset 0
    // of block 1 and moves j to 65537, so block 1 goes on from its offset 1.
    size_t j = 0;
    for (size_t i = 0; i < made.size(); i++) {
        uint8_t* a = made[i].attrs.data();
        size_t base = i << blockshift, end = base + made[i].bytes.size();
        for (; j < end; j++) {
            uint8_t b = uint8_t(s[j]);
            if (b < 0x80) {
                a[j - base] = ascii.a[b];
                continue;
            }
            uint8_t c[4];
            int32_t left = int32_t(std::min(n - j, size_t(4)));
            int32_t k = characterattrs(s + j, left, c);
            for (int32_t q = 0; q < k && q < left; q++) {
                size_t at = j + size_t(q);
                if (at < end)
                    a[at - base] = c[q];
                else
                    made[i + 1].attrs[at - end] = c[q];
            }
            j += size_t(k) - 1;
        }
    }
    int32_t before = total;
    blocks = std::move(made);
    lastblock = 0;
    renumber(0);
    // No byte is known to have stayed, so from and tail are 0; a change already pending keeps its
    // older oldsize.
    pending = {true, 0, 0, pending.any ? pending.oldsize : before};
    edits++;
    return true;
}

textfingerprint textbuffer::fingerprint() const {
    textfingerprint f;
    f.size = total;
    for (const block& b : blocks) {
        if (!b.hashed) {
            hashbytes(b.bytes.data(), b.bytes.size(), b.ha, b.hb, b.pa, b.pb);
            b.hashed = true;
        }
        // The hash of two joined stretches is the first times the base to the second's length,
        // plus the second, so the result does not depend on where the blocks are cut.
        f.a = addmod(mulmod(f.a, b.pa), b.ha);
        f.b = f.b * b.pb + b.hb;
    }
    return f;
}

bufferchange textbuffer::takechange() {
    bufferchange c = pending;
    pending = bufferchange{};
    return c;
}

size_t textbuffer::memoryuse() const {
    size_t n = blocks.capacity() * sizeof(block) + starts.capacity() * sizeof(int32_t);
    for (const block& b : blocks) n += b.bytes.capacity() + b.attrs.capacity();
    return n;
}
