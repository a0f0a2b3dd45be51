// Undo and redo for the editor: every change of the text is a list of
// byte edits (bytes removed and bytes put in at a position), gathered into
// steps, one per user action; consecutive typing gathers into one step.
// Undo applies a step's edits backwards, so that it only ever gives back
// texts the editor held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "editor/encoding.h"
#include "editor/textbuffer.h"

// History capacities: whichever is reached first drops the oldest steps.
constexpr size_t maxundosteps = 100;
constexpr size_t maxundobytes = 10 * 1000 * 1000;  // bytes of text kept by all steps

// What a step came from; typing steps merge with the typing before them.
enum class stepkind : uint8_t { typing, other };

struct byteedit {
    int32_t at = 0;
    std::string removed;   // the bytes that stood at [at, at + removed.size())
    std::string inserted;  // the bytes that stand there afterwards
    // The styles of the breaks removed, in a file of mixed breaks (fileform).
    std::vector<linebreakstyle> removedbreaks;
};

// The file the text belongs to, kept by a step that changes it ("清空").
struct filestate {
    std::string filename;
    fileform form;
    bool lossy = false;
    textfingerprint saved;  // the text as the file holds it
};

struct undostep {
    stepkind kind = stepkind::other;
    std::vector<byteedit> edits;
    int32_t cursorbefore = 0, anchorbefore = 0;
    int32_t cursorafter = 0, anchorafter = 0;
    bool changesfile = false;
    filestate filebefore, fileafter;
    // bytes() as counted when the step was kept (kept up to date as typing
    // merges into it, without walking its edits again).
    size_t cost = 0;
    size_t bytes() const;
};

// The two edits a step is replayed through (the editor's, which keep the
// file's line-break styles in step).
struct textedits {
    // styles: those of the line breaks put in (none: the file's own).
    virtual void put(int32_t at, const std::string& bytes,
                     const std::vector<linebreakstyle>& styles) = 0;
    virtual void take(int32_t start, int32_t end) = 0;

  protected:
    ~textedits() = default;
};

// Applies a step's edits to `to`: forwards as they were made (redo), or
// backwards, each undone, from the last (undo).
void replay(const undostep& s, bool forwards, textedits& to);

struct history {
    std::deque<undostep> undos;   // oldest first
    std::vector<undostep> redos;  // the next redo last
    size_t bytes = 0;             // bytes() of every step in undos and redos
    // The step being gathered, while depth > 0.
    undostep current;
    int depth = 0;
    // Typing may merge into the last step only while this holds.
    bool typingopen = false;

    // Opens a step (nested opens join the outer one).
    void begin(stepkind kind, int32_t cursor, int32_t anchor);
    // Notes one edit of the open step; nothing outside a step.
    void note(int32_t at, std::string removed, std::string inserted,
              std::vector<linebreakstyle> removedbreaks = {});
    // Closes a step; a step without edits is dropped.
    void end(int32_t cursor, int32_t anchor);
    // Forgets everything (a new text was loaded).
    void clear();
    // Undoes the last step through `to`, which then waits for a redo, or
    // redoes the next; the step, null when there is none.
    const undostep* undo(textedits& to);
    const undostep* redo(textedits& to);
    // Ends typing's merging (the cursor moved, a command ran).
    void breaktyping() { typingopen = false; }

  private:
    void trim();
};
