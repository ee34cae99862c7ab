// program_run.h - a program of the kit run through the shell in the current
// directory, as a user runs it: its standard output, standard error and exit
// status.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

struct Ran {
    int status = -1; // exit status, -1 when it ended by a signal
    std::string out;
    std::string err;
};

inline std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lines of a program's output, without their line breaks.
inline std::vector<std::string> linesOf(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Runs `command 2>stderr.txt` through the shell. The file that takes standard
// error is made first and open to all, so that a run as another user can
// write it; it is removed afterwards.
inline Ran runShell(const std::string &command) {
    Ran r;
    std::ofstream("stderr.txt").close();
    chmod("stderr.txt", 0666);
    FILE *p = popen((command + " 2>stderr.txt").c_str(), "r");
    if (!p) return r;
    char buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.err = slurp("stderr.txt");
    std::filesystem::remove("stderr.txt");
    return r;
}
