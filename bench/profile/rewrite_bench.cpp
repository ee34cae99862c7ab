// rewrite_bench.cpp - the memory one open profile takes when a program writes
// the same keys again and again: one key rewritten N times, two keys in
// turn after a read (as a program that reads its settings, then keeps
// storing them, does), and two keys in turn never read. Prints the
// process's peak resident size, so that runs with different N (each a
// process of its own) show whether it grows with N.
//   rewrite_bench PROFILE N one|turns|unread
#include "pmprofile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: rewrite_bench PROFILE N one|turns|unread\n");
        return 2;
    }
    const long n = std::atol(argv[2]);
    const bool unread = std::strcmp(argv[3], "unread") == 0;
    const bool turns = unread || std::strcmp(argv[3], "turns") == 0;
    HINI h = PrfOpenProfile(0, argv[1]);
    if (h == NULLHANDLE) return 1;
    const std::string value(100, 'v');
    char read[8];
    PrfWriteProfileString(h, "Settings", "A", "1");
    if (!unread) PrfQueryProfileString(h, "Settings", "A", "", read, sizeof read);
    for (long i = 0; i < n; ++i)
        if (!PrfWriteProfileString(h, "Settings", turns && (i & 1) ? "B" : "A", value.c_str()))
            return 1;
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("%s, %ld writes: peak resident %ld KiB\n",
                unread  ? "two keys in turn, never read"
                : turns ? "two keys in turn"
                        : "one key",
                n, ru.ru_maxrss);
    return PrfCloseProfile(h) ? 0 : 1;
}
