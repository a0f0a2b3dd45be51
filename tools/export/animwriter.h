// Animation files: one interface over the kinds the exporter writes,
// chosen by the output's extension.
//   .gif   animated GIF (giflib): every frame only the rectangle that
//          changed, with the unchanged pixels inside it transparent; a frame
//          equal to the one before lengthens that one instead.
//   .webp  animated WebP, lossless (libwebp's animation encoder, which finds
//          the changed rectangles itself).
//   .png   a numbered sequence of whole pictures: NAME-0000.png, ...
//   .mp4   H.264 video, 4:2:0 (videoanim.h)
//   .webm  VP9 video, with an alpha stream when the pictures have alpha
// A file is written under a temporary name beside the output and renamed
// when it is complete, so that an export that fails or is cancelled leaves
// no partial file and an existing file stays as it was until then.
// The output "-" is standard output (not for a sequence): the GIF goes
// out frame by frame, the WebP and the videos whole at finish(), so that a
// cancelled export of those writes nothing there.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class animwriter {
  public:
    virtual ~animwriter() = default;
    // Adds the next frame: width x height words 0xXXRRGGBB (the top byte
    // is alpha when the format has alpha, else ignored), shown for ms
    // milliseconds. False on a write error (see
    // error()).
    virtual bool add(const uint32_t* pixels, int32_t ms) = 0;
    // Completes the file(s) and puts them in place. False on a write error.
    virtual bool finish() = 0;
    // Removes whatever was written so far; the writer takes nothing more.
    virtual void discard() = 0;
    // The files finish() has put in place.
    virtual std::vector<std::string> written() const = 0;
    const std::string& error() const { return problem; }

  protected:
    std::string problem;
};

enum class animkind { none, gif, webp, png, mp4, webm };

struct animformat {
    animkind kind = animkind::none;  // none: by the output's extension
    int32_t width = 0, height = 0;
    int32_t fps = 25;    // video: the frame rate of the file
    bool loop = true;    // GIF and WebP: play forever
    bool alpha = false;  // the pixels' top byte is their alpha
};

// The kind of file an output name asks for, by its extension (any case).
animkind kindofoutput(const std::string& path);
// The kind by its name as kindname gives it: gif, webp, png, mp4, webm.
animkind kindnamed(const std::string& name);
const char* kindname(animkind k);

// The output name that stands for standard output.
constexpr const char* standardoutput = "-";

// A writer for path, or null with the reason in error. The output's folder
// must be writable: the writer creates its temporary file at once. The
// partial files an earlier export of path left (killed before it could
// remove them) are removed first: removepartials.
std::unique_ptr<animwriter> makeanimwriter(const std::string& path, const animformat& f,
                                           std::string& error);
// Opaque pictures, 25 frames a second.
std::unique_ptr<animwriter> makeanimwriter(const std::string& path, int32_t width, int32_t height,
                                           bool loop, std::string& error);

// The kinds of file that hold alpha (GIF only as one transparent colour).
bool kindhasalpha(animkind k);

// Removes the temporary files of earlier exports of path beside it: the
// names tempbeside gives path (and, for a sequence, its pictures), regular
// files of this user that no running export holds locked.
void removepartials(const std::string& path);

// A temporary file beside path (same folder, hidden name
// ".BASE.part-XXXXXX"); the descriptor is open for writing and holds the
// file locked (flock) until it is closed. Empty name and -1 on failure,
// with errno set.
std::string tempbeside(const std::string& path, int& fd);

// A file written whole under a temporary name beside its place, then put
// in place; removed if it is dropped first. For the path standardoutput
// the file is a copy of descriptor 1, closed at the end.
struct fileinplace {
    std::string path, temp;
    FILE* file = nullptr;
    // Creates the temporary file; false with the reason in problem (for
    // standard output: closed, or a pipe nobody reads any more).
    bool open(const std::string& p, std::string& problem);
    // Closes the file and renames it to path; wrote says whether every
    // write went through. False with the reason in problem (then dropped).
    bool place(bool wrote, std::string& problem);
    // Closes and removes the temporary file.
    void drop();
    // False, with the reason in problem, once the output is a pipe whose
    // reader has gone: writing on would only fail.
    bool stillread(std::string& problem) const;
    // The reason a write failed with errno err.
    std::string writeproblem(int err) const;
};
