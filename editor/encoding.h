// Text crossing the editor's edge: files in GBK, UTF-8 or UTF-16 with any
// line-break style, and the clipboard in UTF-8, turned into the editor's
// own form (GBK, line breaks CR LF) and back. Conversions go through
// iconv's GB18030, which decodes every GBK character; a character that the
// editor's two-byte text cannot hold becomes `replacementgbk`, and is
// counted, never dropped or split.
//
// Glossary:
//   editor form   GBK bytes with CR LF line breaks, as the editor holds them.
//   file form     how a file stored its text: encoding, byte-order mark and
//                 line-break style; remembered on open and used on save.
//   lossy         text that held characters GBK cannot hold, replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class textencoding : uint8_t { gbk, utf8, utf16le, utf16be };
enum class linebreakstyle : uint8_t { crlf, lf, cr };

struct fileform {
    textencoding encoding = textencoding::gbk;
    bool bom = false;
    linebreakstyle breaks = linebreakstyle::crlf;
    // A file whose breaks differ: each break's own style, in text order (the
    // k-th LF of the editor's text is break k); empty when every break is in
    // `breaks`. Breaks past its end (new lines) are written in `breaks`.
    std::vector<linebreakstyle> mixed;
    bool operator==(const fileform&) const = default;
};

// "□": what a character that GBK cannot hold becomes.
constexpr char replacementgbk[] = "\xA1\xF5";
// The full-width space as the input method types it (GB18030 reads it as a
// private-use character; outside the editor it is U+3000).
constexpr unsigned char fullwidthspacelead = 0xA3, fullwidthspacetrail = 0xA0;

struct decodedtext {
    std::string text;  // editor form
    fileform form;
    int32_t replaced = 0;  // characters replaced by replacementgbk
};

// A file's bytes in the editor's form. The encoding: a UTF-8 or UTF-16
// byte-order mark, else UTF-8 when the bytes are valid UTF-8 and not all
// ASCII, else GBK. The line-break style is the first break's (a file
// without one: CR LF for GBK, LF otherwise), and where breaks differ each
// one's style is kept in form.mixed. Every break (CR LF, LF, CR) becomes
// CR LF; in a GBK file every other byte stays exactly as it was.
decodedtext decodefile(const char* raw, size_t n);
// The editor's text t[0, n) as a file of the given form: every line break
// (CR LF, a lone LF or a lone CR) in the form's style (break k of a mixed
// form in its own), the text in its encoding, with its byte-order mark. A GBK byte that starts no
// character is written as is to a GBK file and as U+FFFD to a Unicode one.
std::string encodefile(const char* t, size_t n, const fileform& form);
// "GBK，CR LF", "UTF-8 BOM，LF", "GBK，混合换行", ...: the form as the
// status line names it (UTF-8).
std::string formname(const fileform& form);

// The editor's GBK bytes as UTF-8, character by character (a lead byte is
// paired only with a byte that completes a GBK character; one that
// completes none becomes U+FFFD). Line breaks pass unchanged.
std::string gbktoutf8text(const char* t, size_t n);
// UTF-8 as GBK: characters GBK cannot hold, and bytes that are not UTF-8,
// become replacementgbk and are counted in replaced.
std::string utf8togbktext(const std::string& utf8, int32_t& replaced);
// Line breaks only: every CR LF, lone LF and lone CR becomes CR LF
// (crlfbreaks) or LF (lfbreaks).
std::string crlfbreaks(const char* t, size_t n);
std::string lfbreaks(const char* t, size_t n);
// How many stretches of bytes that are not UTF-8 utf8togbktext replaces in s.
int32_t invalidutf8(const std::string& s);

// Keeps a mixed form's table in step with an edit of the editor's text t
// (before the edit): the bytes [at, at + o) replaced by in[0, i). The breaks
// removed leave the table and are returned; those put in get the styles
// given (when there is one for each of them: an undo gives back the ones
// it removed), else the form's style.
std::vector<linebreakstyle> followbreaks(fileform& form, const char* t, int32_t at, int32_t o,
                                         const char* in, int32_t i,
                                         const std::vector<linebreakstyle>& given = {});
