// Saves and exports killed with SIGKILL at random moments, their writes
// slowed by the slowwrite shim (LD_PRELOAD), then finished as the next start
// finishes them. Every file must then hold its old or its new content
// whole, and nothing the program made may be left behind.
//
//   quillarc_killtest SHIM EXPORTER [ROUNDS]
//
// Prints, per kind, how many killed runs left the old content, the new one,
// or a mix (before and after the next start's repair), and exits 1 when
// any file is mixed after it or any partial file is left.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/framesequence.h"
#include "editor/files.h"
#include "tools/export/animwriter.h"

namespace fs = std::filesystem;

namespace {

// A file that can't be opened reads as empty, which tally counts as mixed, since neither content
// is empty.
std::string readall(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void writeall(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are handed over before
    // a child is started on the file.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Numbered lines make any cut or splice visible. Every line of "old" or "new" has 15 bytes, so the
// old text is 45000 bytes and the new one 60000, and neither is the start of the other.
std::string lines(const char* word, int count) {
    std::string s;
    char line[64];
    for (int i = 0; i < count; i++) {
        snprintf(line, sizeof line, "%s line %05d\n", word, i);
        s += line;
    }
    return s;
}

// Names only, without the directory. With the error code, a directory that can't be opened gives
// an empty list instead of an exception.
std::vector<std::string> listing(const std::string& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path().filename());
    return out;
}

struct tally {
    int old = 0, fresh = 0, mixed = 0;
    void add(const std::string& got, const std::string& was, const std::string& now) {
        if (got == was)
            old++;
        else if (got == now)
            fresh++;
        else
            mixed++;
    }
};

// Runs argv with the shim preloaded, killed after delay microseconds
// (never when delay is negative); true when it was killed (not already
// done).
bool runkilled(const std::vector<std::string>& argv, const std::string& shim, long delay,
               const std::string& tmpdir = "") {
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        // Set after the fork, so only the child is slowed; the loader reads it at execv.
        setenv("LD_PRELOAD", shim.c_str(), 1);
        if (!tmpdir.empty()) setenv("TMPDIR", tmpdir.c_str(), 1);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        // execv needs a null pointer to end the list. The other pointers lead into argv's strings,
        // which stay alive until the program is replaced.
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only when execv fails. _exit leaves without running the exit handlers copied
        // from the parent.
        _exit(127);
    }
    // The delay counts from the fork, so the program's start-up is part of it. A child that has
    // already finished keeps its process id until waitpid, so the signal can't hit another
    // process.
    if (delay >= 0) {
        usleep(useconds_t(delay));
        kill(child, SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Decided by how the child ended, not by whether a signal was sent: a run that finished before
    // the kill gives false.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A whole PNG: the signature first, the IEND chunk last.
bool wholepng(const std::string& bytes) {
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    static const char iend[] = "IEND\xae\x42\x60\x82";
    // The size test must come first: for a shorter file size() - 8 would wrap around. Only the two
    // ends are compared, which finds a file cut short but not damage in its middle.
    return bytes.size() > 20 && bytes.compare(0, 8, signature, 8) == 0 &&
           bytes.compare(bytes.size() - 8, 8, iend, 8) == 0;
}

// How long a run takes unkilled, microseconds.
long runtime(const std::vector<std::string>& argv, const std::string& shim,
             const std::string& tmpdir = "") {
    timespec a{}, b{};
    clock_gettime(CLOCK_MONOTONIC, &a);
    runkilled(argv, shim, -1, tmpdir);
    clock_gettime(CLOCK_MONOTONIC, &b);
    // For example, from 1 s 900000000 ns to 3 s 100000000 ns is 2000000 - 800000 = 1200000
    // microseconds; the second term may be negative.
    return (b.tv_sec - a.tv_sec) * 1000000L + (b.tv_nsec - a.tv_nsec) / 1000;
}

// Counts the kinds of run that went wrong, not the single runs; main turns it into the exit
// status.
int failures = 0;

// Kills saves of one document over and over. With inplace the document has a second, hard-linked
// name, and both names must show the same content afterwards.
void savekills(const std::string& self, const std::string& shim, const std::string& root,
               bool inplace, int rounds, std::mt19937& random) {
    std::string dir = root + (inplace ? "/inplace" : "/rename");
    std::string journal = dir + "/journal";
    fs::create_directories(journal);
    std::string doc = dir + "/doc.txt";
    std::string was = lines("old", 3000), now = lines("new", 4000);
    tally before, after;
    int killed = 0, left = 0;
    // Runs this same program again; main's --save branch does the writing, so the kill hits the
    // child and not the test.
    std::vector<std::string> argv = {self, "--save", doc, journal};
    writeall(doc, was);
    if (inplace) fs::create_hard_link(doc, dir + "/link.txt");
    long took = runtime(argv, shim);
    // Delays run from 0 to the full unkilled time, so kills fall anywhere from before the program
    // is up to about its end. Late ones may find the save done, hence the separate count of killed
    // runs.
    std::uniform_int_distribution<long> delay(0, took);
    for (int i = 0; i < rounds; i++) {
        // Both names go before the document is written anew: create_hard_link fails on a name that
        // exists, and each round needs a fresh file with the old content.
        fs::remove(doc);
        fs::remove(dir + "/link.txt");
        writeall(doc, was);
        if (inplace) fs::create_hard_link(doc, dir + "/link.txt");
        killed += runkilled(argv, shim, delay(random));
        // Must be read before finishsaves, which may repair the file; the two tallies show what
        // the repair changed.
        before.add(readall(doc), was, now);
        finishsaves(journal);
        after.add(readall(doc), was, now);
        // A save that put a new file under one name only would leave the other with the old text.
        // This is added to what add counted, so one round can count twice.
        if (inplace && readall(dir + "/link.txt") != readall(doc)) after.mixed++;
        for (const std::string& n : listing(dir))
            if (n != "doc.txt" && n != "link.txt" && n != "journal") left++;
        // Anything still in the journal after finishsaves counts as left behind, as do strange
        // names in the directory.
        left += int(listing(journal).size());
        // Cleared after counting, so that one round's leftovers aren't counted again in the next.
        for (const std::string& n : listing(dir))
            if (n.rfind(".quillarc-save-", 0) == 0) fs::remove(dir + "/" + n);
        fs::remove_all(journal);
        fs::create_directories(journal);
    }
    printf(
        "%-8s %d runs (%ld ms unkilled), %d killed; before the next start: old %d, new %d, mixed "
        "%d; "
        "after: old %d, new %d, mixed %d; files left %d\n",
        inplace ? "in place" : "rename", rounds, took / 1000, killed, before.old, before.fresh,
        before.mixed, after.old, after.fresh, after.mixed, left);
    // A mix before finishsaves is only reported; what fails the test is a mix or a leftover file
    // after it.
    if (after.mixed || left) failures++;
}

void exportkills(const std::string& exporter, const std::string& shim, const std::string& root,
                 int rounds, std::mt19937& random) {
    std::string dir = root + "/export", scratch = root + "/tmp";
    std::string film = dir + "/film.png";
    std::vector<std::string> argv = {exporter,     "-q", "--replace", "--size=96x64", "--fps=5",
                                     "--part=out", "-w", "30",        "一",           film};
    fs::create_directories(dir);
    fs::create_directories(scratch);
    // The time is measured with the same slowed writes and the same scratch directory as the
    // killed runs, so both directories must exist by now.
    std::uniform_int_distribution<long> delay(0, runtime(argv, shim, scratch));
    int killed = 0, frames = 0, broken = 0, partials = 0, left = 0, scratchleft = 0;
    for (int i = 0; i < rounds; i++) {
        fs::remove_all(dir);
        fs::remove_all(scratch);
        fs::create_directories(dir);
        fs::create_directories(scratch);
        killed += runkilled(argv, shim, delay(random), scratch);
        // Finished pictures are checked as the kill left them, with no repair first: a file under
        // a picture's name must be whole at any moment.
        for (const std::string& f : existingframes(film)) {
            frames++;
            if (!wholepng(readall(f))) broken++;
        }
        for (const std::string& n : listing(dir))
            if (n.find(".part-") != std::string::npos) partials++;
        // The next export of the same output removes what this one left.
        removepartials(film);
        // After removepartials only names of pictures may remain. The partial files counted above
        // are reported but don't fail the test.
        for (const std::string& n : listing(dir))
            if (!isframename("film.png", n)) left++;
        // The scratch directory is the child's TMPDIR and was empty at the start, so whatever is
        // in it comes from this export.
        scratchleft += int(listing(scratch).size());
    }
    printf(
        "export   %d runs, %d killed; pictures %d, whole %d, broken %d; partial files left "
        "%d, after the next export %d; scratch files %d\n",
        rounds, killed, frames, frames - broken, broken, partials, left, scratchleft);
    if (broken || left || scratchleft) failures++;
}

}  // namespace

int main(int argc, char** argv) {
    // The child's side of savekills. The word and count must match those savekills builds its new
    // text from, or every finished save would count as mixed.
    if (argc == 4 && strcmp(argv[1], "--save") == 0) {
        std::string now = lines("new", 4000);
        return writetextfile(argv[2], now.data(), now.size(), argv[3]) == saveresult::ok ? 0 : 1;
    }
    if (argc < 3) {
        fprintf(stderr, "usage: quillarc_killtest SHIM EXPORTER [ROUNDS]\n");
        return 2;
    }
    int rounds = argc > 3 ? atoi(argv[3]) : 200;
    // execv doesn't search PATH, so the program's full path is taken from /proc.
    std::string self = fs::canonical("/proc/self/exe");
    // Made absolute because the loader looks up a preloaded name without a slash in the library
    // directories, not in the current one.
    std::string shim = fs::absolute(argv[1]), exporter = fs::absolute(argv[2]);
    // The process id in the name keeps tests running at the same time apart.
    std::string root = fs::temp_directory_path() / ("quillarc-kill-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    // Seeded from the clock, so each run of the test tries other moments.
    std::mt19937 random(uint32_t(time(nullptr)));
    savekills(self, shim, root, false, rounds, random);
    savekills(self, shim, root, true, rounds, random);
    // Exports get a third of the rounds, 66 of the default 200; fewer than 3 rounds gives none.
    exportkills(exporter, shim, root, rounds / 3, random);
    fs::remove_all(root);
    return failures ? 1 : 0;
}
