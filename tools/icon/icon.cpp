// quillarc-icon: writes the program's icons for installing, as the desktop
// looks them up: FOLDER/hicolor/NxN/apps/quillarc.png for the usual sizes
// and FOLDER/hicolor/scalable/apps/quillarc.svg.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/appicon.h"
#include "app/png.h"

// Writes the PNGs from the smallest size to the largest, then the SVG, and stops with status 1 at
// the first file that cannot be written; the files before it stay.
int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: quillarc-icon FOLDER\n");
        return 2;
    }
    namespace fs = std::filesystem;
    fs::path root = fs::path(argv[1]) / "hicolor";
    std::error_code ec;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        std::string n = std::to_string(size);
        fs::path dir = root / (n + "x" + n) / "apps";
        // The error code keeps this from throwing; a folder that could not be made shows when the
        // write into it fails.
        fs::create_directories(dir, ec);
        mybitmap c(size, size);
        if (!drawappicon(c) ||
            !writepng((dir / "quillarc.png").string(), c.pixels.get(), c.width, c.height)) {
            fprintf(stderr, "quillarc-icon: cannot write %s\n", (dir / "quillarc.png").c_str());
            return 1;
        }
    }
    fs::path dir = root / "scalable" / "apps";
    fs::create_directories(dir, ec);
    std::ofstream svg(dir / "quillarc.svg", std::ios::binary);
    svg << appiconsvg();
    // A failed open or write leaves the stream in a failed state, so this one check covers both.
    if (!svg.flush()) {
        fprintf(stderr, "quillarc-icon: cannot write %s\n", (dir / "quillarc.svg").c_str());
        return 1;
    }
    return 0;
}
