// work_dir.h - a fresh temporary directory made the current directory for one
// test, filled with the files and directories the cases name.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

class WorkDir {
  public:
    WorkDir() : previous_(std::filesystem::current_path()) {
        char pattern[] = "/tmp/quelt-parser-XXXXXX";
        path_ = mkdtemp(pattern);
        std::filesystem::current_path(path_);
    }
    ~WorkDir() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    WorkDir(const WorkDir &) = delete;
    WorkDir &operator=(const WorkDir &) = delete;

    // Creates a file (and the directories on its way) relative to the directory.
    void file(const std::string &name, const std::string &text = "int x;\n") const {
        std::filesystem::path p = path_ / name;
        if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    void dir(const std::string &name) const { std::filesystem::create_directories(path_ / name); }
    const std::filesystem::path &path() const { return path_; }

  private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};
