/*
 * Moves text between a file's bytes and the editor's GBK text, with one loop, rebreak, handling
 * line breaks in both directions. On opening, decodefile picks the encoding, converts to GBK, then
 * makes the breaks CR LF while collecting their styles into the form. On saving, encodefile
 * restores the breaks first and converts the encoding after. In between, followbreaks has to see
 * each edit of a mixed text, or the table's entries no longer line up with the text's line feeds.
 */
#include "editor/encoding.h"

#include <algorithm>

namespace {

constexpr char cr = '\r';
constexpr char lf = '\n';
constexpr char utf8bom[] = "\xEF\xBB\xBF";

bool high(unsigned char b) {
    return b & 0x80;
}

bool hasnonascii(const char* t, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (high(uint8_t(t[i]))) return true;
    return false;
}

const char* breakbytes(linebreakstyle s) {
    switch (s) {
        case linebreakstyle::lf:
            return "\n";
        case linebreakstyle::cr:
            return "\r";
        default:
            return "\r\n";
    }
}

// Every line break of t[0, n) as `to`, or, for the k-th break that ends in
// a LF while k < mixed.size(), in mixed[k]'s style. The style of every
// break found goes to styles.
std::string rebreak(const char* t, size_t n, const char* to, std::vector<linebreakstyle>* styles,
                    const std::vector<linebreakstyle>& mixed = {}) {
    std::string out;
    out.reserve(n + n / 8 + 16);
    size_t lfs = 0;  // breaks ending in a LF so far
    // A lone CR takes no entry, since the table is indexed by line feeds. With mixed {lf, crlf}
    // and `to` CR LF, "a\r\nb\rc\r\n" comes out as "a\nb\r\nc\r\n".
    auto put = [&](bool endslf) {
        if (endslf && lfs < mixed.size())
            out += breakbytes(mixed[lfs]);
        else
            out += to;
        if (endslf) lfs++;
    };
    for (size_t j = 0; j < n; j++) {
        char b = t[j];
        if (b == cr) {
            bool pair = j + 1 < n && t[j + 1] == lf;
            if (styles) styles->push_back(pair ? linebreakstyle::crlf : linebreakstyle::cr);
            if (pair) j++;
            put(pair);
        } else if (b == lf) {
            if (styles) styles->push_back(linebreakstyle::lf);
            put(true);
        } else {
            // Copies the whole run up to the next break. Testing single bytes works because no
            // later byte of a GBK or GB18030 character is below 0x30, so none looks like CR or LF.
            size_t k = j + 1;
            while (k < n && t[k] != cr && t[k] != lf) k++;
            out.append(t + j, k - j);
            j = k - 1;
        }
    }
    return out;
}

}  // namespace

std::vector<linebreakstyle> followbreaks(fileform& form, size_t before, size_t gone, const char* in,
                                         int32_t i, const std::vector<linebreakstyle>& given) {
    if (form.mixed.empty()) return {};
    size_t k = std::min(before, form.mixed.size());
    // k is already within the table, so this subtraction cannot wrap below zero.
    gone = std::min(gone, form.mixed.size() - k);
    auto first = form.mixed.begin() + std::ptrdiff_t(k);
    std::vector<linebreakstyle> removed(first, first + std::ptrdiff_t(gone));
    first = form.mixed.erase(first, first + std::ptrdiff_t(gone));
    size_t added = size_t(std::count(in, in + std::max(i, 0), lf));
    // With mixed {crlf, lf, lf}, breaks crlf, before 1 and gone 1, putting in two line feeds with
    // none given returns {lf} and leaves {crlf, crlf, crlf, lf}. Undoing it with before 1, gone 2
    // and given {lf} restores the first table.
    if (given.size() == added)
        form.mixed.insert(first, given.begin(), given.end());
    else
        form.mixed.insert(first, added, form.breaks);
    return removed;
}

std::string crlfbreaks(const char* t, size_t n) {
    return rebreak(t, n, "\r\n", nullptr);
}

std::string lfbreaks(const char* t, size_t n) {
    return rebreak(t, n, "\n", nullptr);
}

decodedtext decodefile(const char* raw, size_t n) {
    decodedtext d;
    auto starts = [&](const char* mark, size_t k) {
        return n >= k && std::string(raw, k) == std::string(mark, k);
    };
    std::string gbk;
    // Marks are tested before validutf8, because a file with the UTF-8 mark is valid UTF-8 too and
    // would keep the mark as text.
    if (starts(utf8bom, 3)) {
        d.form = {textencoding::utf8, true, linebreakstyle::lf, {}};
        gbk = utf8togbk({raw + 3, n - 3}, badbytes::replace, &d.replaced);
    } else if (starts("\xFF\xFE", 2) || starts("\xFE\xFF", 2)) {
        bool le = uint8_t(raw[0]) == 0xFF;
        d.form = {le ? textencoding::utf16le : textencoding::utf16be, true, linebreakstyle::lf, {}};
        gbk = utf16togbk({raw + 2, n - 2}, le, badbytes::replace, &d.replaced);
    } else if (hasnonascii(raw, n) && validutf8({raw, n})) {
        d.form = {textencoding::utf8, false, linebreakstyle::lf, {}};
        gbk = utf8togbk({raw, n}, badbytes::replace, &d.replaced);
    } else {
        // Four-byte sequences do not matter here: such a file opens as GBK, and widenform relabels
        // it later.
        d.form = {textencoding::gbk, false, linebreakstyle::crlf, {}};
    }
    // A GBK file's bytes are the text's as they stand.
    bool asis = d.form.encoding == textencoding::gbk;
    std::vector<linebreakstyle> styles;
    d.text = rebreak(asis ? raw : gbk.data(), asis ? n : gbk.size(), "\r\n", &styles);
    if (!styles.empty()) d.form.breaks = styles[0];
    // "a\nb\r\nc\r" gives breaks lf and mixed {lf, crlf, cr}. Each break is now CR LF, so entry k
    // matches the text's k-th LF, even for a lone CR.
    if (std::any_of(styles.begin(), styles.end(),
                    [&](linebreakstyle s) { return s != d.form.breaks; }))
        d.form.mixed = std::move(styles);
    return d;
}

std::string encodefile(const char* t, size_t n, const fileform& form) {
    std::string gbk = rebreak(t, n, breakbytes(form.breaks), nullptr, form.mixed);
    // Returns before the mark is considered, so form.bom has no effect for these two encodings.
    if (form.encoding == textencoding::gbk || form.encoding == textencoding::gb18030) return gbk;
    std::string utf8 = gbktoutf8(gbk, badbytes::replace);
    if (form.encoding == textencoding::utf8) return form.bom ? utf8bom + utf8 : utf8;
    bool le = form.encoding == textencoding::utf16le;
    std::string out = form.bom ? (le ? "\xFF\xFE" : "\xFE\xFF") : "";
    return out + utf8toutf16(utf8, le);
}

bool widenform(fileform& form, const char* t, size_t n) {
    if (form.encoding != textencoding::gbk) return false;
    // Steps by whole characters, so that a trail byte is not tested as the start of a four-byte
    // one.
    for (size_t j = 0; j < n; j += size_t(gbkcharbytes(t + j, n - j)))
        if (gbkfourbytes(t + j, n - j)) {
            form.encoding = textencoding::gb18030;
            return true;
        }
    return false;
}

std::string formname(const fileform& form) {
    std::string name;
    switch (form.encoding) {
        case textencoding::gbk:
            name = "GBK";
            break;
        case textencoding::utf8:
            name = "UTF-8";
            break;
        case textencoding::utf16le:
            name = "UTF-16LE";
            break;
        case textencoding::utf16be:
            name = "UTF-16BE";
            break;
        case textencoding::gb18030:
            name = "GB18030";
            break;
    }
    if (form.bom && form.encoding == textencoding::utf8) name += " BOM";
    name += "，";
    // Comes before the switch because in a mixed form `breaks` is just the first break's style and
    // the one for new lines.
    if (!form.mixed.empty()) return name + "混合换行";
    switch (form.breaks) {
        case linebreakstyle::crlf:
            name += "CR LF";
            break;
        case linebreakstyle::lf:
            name += "LF";
            break;
        case linebreakstyle::cr:
            name += "CR";
            break;
    }
    return name;
}
