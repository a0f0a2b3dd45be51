// Conversions between UTF-8 and GBK (code page 936), through iconv.
#pragma once

#include <string>

// UTF-8 to GBK; characters GBK lacks, and bytes that are not UTF-8, are
// dropped.
std::string utf8togbk(const std::string& utf8);
// GBK to UTF-8; a byte that starts no GBK character (a lone lead byte, for
// instance) is dropped.
std::string gbktoutf8(const std::string& gbk);
