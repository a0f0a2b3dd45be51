// What the About box says beside the program's name: the version, the
// licence and the sources of the data the program is built from.
#pragma once

// The build defines the version from the project's version (CMakeLists.txt).
#ifndef QUILLARC_VERSION
#error "QUILLARC_VERSION is defined by the build"
#endif

constexpr const char* creditsversion = QUILLARC_VERSION;
constexpr const char* creditslicence =
    "quillarc 的程序以 MIT 许可证发布 (Copyright 2026-2027 The quillarc developers)";

// One line a source: the font (hanzi, Latin, traced glyphs), then the
// dictionaries; THIRD_PARTY.md gives the versions.
constexpr const char* creditslines[] = {
    "汉字笔划：hanzi-writer-data (Make Me a Hanzi)，源自文鼎 AR PL KaitiM GB 与 AR PL UKai，"
    "Arphic Public License",
    "拉丁字母与符号：Hershey 字体，A. V. Hershey (U. S. National Bureau of Standards)，"
    "格式 James Hurt (Cognition, Inc.)",
    "假名、西里尔字母、注音与符号：描自 Noto Sans CJK SC (Adobe, Google)，SIL Open Font License "
    "1.1",
    "拼音与五笔词典：RIME (pinyin-simp: Apache License 2.0; luna-pinyin, wubi, essay: GNU LGPL "
    "3.0)",
};
