// The recovery file: a running program's unsaved text, kept in a private
// folder so that a kill, a crash, a lost display or a signal loses nothing.
//
// Each running program keeps at most one file, "recovery-PID-XXXXXX" in the
// folder (0700), 0600, replaced whole through a synced temporary file and a
// rename, and locked (flock) by the program from before it takes the name
// until it goes: a file nobody holds is an earlier run's. It is written a
// short while after the text changed, at once when the program is told to
// end, and removed once the text equals the saved one or the program quits
// cleanly. The next start offers each file nobody holds: 恢复 gives its text
// back, changed, under its file name and form; 丢弃 removes it; a dismissed
// question keeps it. A file that cannot be read as one is renamed NAME.bad
// and the user told.
//
// The format: "quillarc-recovery 1\n", then fields "LENGTH:BYTES\n": the
// file name (UTF-8, empty for a new text), the encoding, the byte-order
// mark (0 or 1), the line-break style, the styles of a file of mixed breaks
// (one digit per break), the cursor, the text (the editor's form); then
// "end\n".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "editor/encoding.h"

struct editview;

struct recoveryrecord {
    std::string filename;
    fileform form;
    int32_t cursor = 0;
    std::string text;
    bool operator==(const recoveryrecord&) const = default;
};

std::string encoderecovery(const recoveryrecord& r);
// False for anything but a whole record whose text is in the editor's form
// and fits it.
bool decoderecovery(const std::string& bytes, recoveryrecord& r);

// When a change is written: once the text has been still this long, or
// this long after the first change not yet written while typing goes on;
// how often the window looks (milliseconds).
constexpr int64_t recoveryquietms = 2000;
constexpr int64_t recoverylongestms = 10000;
constexpr int32_t recoverytickms = 500;

// The names in the folder: files of running programs and of earlier runs,
// and what a corrupt one is renamed to.
constexpr const char* recoveryprefix = "recovery-";
constexpr const char* recoverybadsuffix = ".bad";

// The recovery file of one editor. Every call on the UI thread with the
// canvas lock held; writes that tick starts run on a thread of the host.
class recoverykeeper {
  public:
    // folder: where the files go; empty keeps none (and offers none).
    recoverykeeper(editview& e, std::string folder);
    ~recoverykeeper();
    recoverykeeper(const recoverykeeper&) = delete;
    recoverykeeper& operator=(const recoverykeeper&) = delete;

    // Program time now: notes a change of the text and, once one is due,
    // copies the text and writes it on a thread of the host; removes the
    // file once the text is saved.
    void tick(int64_t nowms);
    // The program is told to end: the changed text is written now, on this
    // thread; an unchanged text's file goes. True when nothing is lost.
    bool writenow();
    // A clean quit: the file goes.
    void remove();
    // Offers the files of earlier runs, one after the other, until one is
    // restored.
    void offer();
    // This program's file (empty before the first write).
    std::string path() const;

  private:
    struct store;
    editview& editor;
    std::shared_ptr<store> kept;
    uint64_t seenedits = 0;
    bool pending = false;
    int64_t firstchange = 0, lastchange = 0;
    // A snapshot of the text in the record's form.
    recoveryrecord snapshot() const;
};
