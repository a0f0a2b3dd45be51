/*
 * Turns an output path into numbered picture names and finds the pictures already on disk. The
 * folder scan passes each entry to the same name test, which accepts the digit form the name
 * builder writes. The scan therefore finds old pictures whatever their number.
 */
#include "app/framesequence.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>

namespace {

// Fewest digits in a picture's number.
constexpr size_t framedigits = 4;

}  // namespace

std::string framename(const std::string& path, int32_t i) {
    size_t dot = path.rfind('.');
    // Room for the dash, ten digits, a minus sign and the closing zero.
    char number[16];
    snprintf(number, sizeof number, "-%0*d", int(framedigits), int(i));
    return path.substr(0, dot) + number + path.substr(dot);
}

bool isframename(const std::string& base, const std::string& name) {
    size_t dot = base.rfind('.');
    std::string stem = base.substr(0, dot) + "-";
    std::string ext = dot == std::string::npos ? "" : base.substr(dot);
    // Keeps the stem and extension from overlapping, and the subtraction below from wrapping.
    if (name.size() < stem.size() + framedigits + ext.size() ||
        name.compare(0, stem.size(), stem) ||
        name.compare(name.size() - ext.size(), ext.size(), ext))
        return false;
    std::string digits = name.substr(stem.size(), name.size() - stem.size() - ext.size());
    // Only the numbers framename writes: four digits, or more without a leading zero.
    return digits.size() >= framedigits &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           (digits.size() == framedigits || digits[0] != '0');
}

std::vector<std::string> existingframes(const std::string& path) {
    size_t slash = path.rfind('/');
    // The slash stays, so "out/a.png" scans "out/" and results are folder + n.
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::vector<std::string> found;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return found;
    while (dirent* d = readdir(dir)) {
        std::string n = d->d_name;
        if (isframename(base, n)) found.push_back(slash == std::string::npos ? n : folder + n);
    }
    closedir(dir);
    // Text order, not number order: a-10000.png comes before a-9999.png.
    std::sort(found.begin(), found.end());
    return found;
}
