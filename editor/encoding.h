// Text crossing the editor's edge: files in GBK, UTF-8 or UTF-16 with any
// line-break style, and the clipboard in UTF-8, turned into the editor's
// own form (GBK, line breaks CR LF) and back. Conversions are font/gbk's:
// a character GBK cannot hold is kept as its GB18030 four-byte sequence;
// only bytes that are no character become `replacementgbk`, counted.
//
// Glossary:
//   editor form   GBK bytes (four-byte GB18030 sequences for characters GBK
//                 lacks) with CR LF line breaks, as the editor holds them.
//   file form     how a file stored its text: encoding, byte-order mark and
//                 line-break style; remembered on open and used on save.
//   lossy         text that held bytes that are no character, replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "font/gbk.h"

// gb18030: a GBK file that got characters GBK cannot hold; written as the
// editor holds it (the GBK bytes as they were, the others in four bytes).
enum class textencoding : uint8_t { gbk, utf8, utf16le, utf16be, gb18030 };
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
// A GBK form becomes GB18030 when t[0, n) holds a four-byte character,
// which GBK cannot hold: the file keeps every GBK byte as it was and loses
// nothing. Whether it changed.
bool widenform(fileform& form, const char* t, size_t n);
// "GBK，CR LF", "UTF-8 BOM，LF", "GBK，混合换行", ...: the form as the
// status line names it (UTF-8).
std::string formname(const fileform& form);

// Line breaks only: every CR LF, lone LF and lone CR becomes CR LF
// (crlfbreaks) or LF (lfbreaks).
std::string crlfbreaks(const char* t, size_t n);
std::string lfbreaks(const char* t, size_t n);

// Keeps a mixed form's table in step with an edit of the editor's text:
// the bytes after the text's first `before` line feeds, holding `gone` line
// feeds, replaced by in[0, i). The breaks removed leave the table and are
// returned; those put in get the styles given (when there is one for each
// of them: an undo gives back the ones it removed), else the form's style.
std::vector<linebreakstyle> followbreaks(fileform& form, size_t before, size_t gone, const char* in,
                                         int32_t i, const std::vector<linebreakstyle>& given = {});
