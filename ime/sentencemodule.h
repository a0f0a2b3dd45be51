// The interface of the sentence module: a shared object, loaded only when a
// Pinyin phrase composition first needs it, that reads whole sentences with
// a word language model (ime/libime/sentencemodule.cpp, over Debian's
// libime). Plain C, so that no C++ object crosses between the program and
// the module, which link different copies of the C++ runtime.
//
// Candidates come back as text, one a line, three fields separated by tabs:
//
//   bytes of the letters it covers <TAB> syllables joined by ' <TAB> UTF-8 text
//
// in the order the model ranks them: the sentence first, then words from the
// start.
#pragma once

extern "C" {

struct sentencemodel;

// The name the module's functions are found under.
#define SENTENCEMODULE_OPEN "quillarc_sentence_open"
#define SENTENCEMODULE_CANDIDATES "quillarc_sentence_candidates"
#define SENTENCEMODULE_CLOSE "quillarc_sentence_close"

// Reads the dictionary file `dict` and the language model; null on failure,
// with a message of at most errorbytes - 1 bytes in error.
typedef sentencemodel* (*sentencemodule_open)(const char* dict, char* error, int errorbytes);
// The candidates for the letters (lowercase, apostrophes split), at most
// `limit`, as lines into out (at most outbytes - 1 bytes, NUL-terminated;
// a line that does not fit is left out). Returns the lines written.
typedef int (*sentencemodule_candidates)(sentencemodel* m, const char* letters, int limit,
                                         char* out, int outbytes);
typedef void (*sentencemodule_close)(sentencemodel* m);
}
