// build_settings.cpp - the build settings profile, through the profile manager.
#include "build_settings.h"

#include "pmprofile.h"

#include <sys/stat.h>

namespace {

// Moves a BuildSettings to and from one application's keys in a profile. Reading and writing walk
// the same table of key names and string members, so an entry added there works in both
// directions. The source list is the exception and goes through the split and join functions. Each
// call opens and closes its own profile handle.
constexpr const char *kApp = "Build";

struct Key {
    const char *name;
    std::string BuildSettings::*field; // null: Sources, kept as a list
};
constexpr Key kKeys[] = {
    {"Sources", nullptr},
    {"Compiler", &BuildSettings::compiler},
    {"Session", &BuildSettings::session},
    {"Drives", &BuildSettings::drives},
    {"DosPath", &BuildSettings::dosPath},
    {"SwitchesVariable", &BuildSettings::switchesVariable},
    {"ResponseFiles", &BuildSettings::responseFiles},
};

std::string query(HINI ini, const char *key, const std::string &fallback) {
    ULONG size = 0;
    // A key stored with an empty value still has its terminator counted, so it gives "" and not
    // the fallback.
    if (!PrfQueryProfileSize(ini, kApp, key, &size) || size == 0) return fallback;
    std::string value(size, '\0');
    ULONG n = PrfQueryProfileString(ini, kApp, key, fallback.c_str(), value.data(), size);
    // The count returned includes the terminating null: a stored "gcc" gives 4 and is cut to 3
    // characters.
    value.resize(n > 0 ? n - 1 : 0);
    return value;
}

} // namespace

std::string default_settings_path(const std::string &project) {
    return project + ".ini";
}

std::vector<std::string> split_sources(const std::string &list) {
    std::vector<std::string> out;
    size_t start = 0;
    // The last item leaves start at size + 1, which ends the loop. For "a; b;" start goes 0, 2, 5,
    // 6; the empty item at 5 is dropped.
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        std::string item = list.substr(start, end - start);
        size_t b = item.find_first_not_of(" \t"), e = item.find_last_not_of(" \t");
        if (b != std::string::npos) out.push_back(item.substr(b, e - b + 1));
        start = end + 1;
    }
    return out;
}

std::string join_sources(const std::vector<std::string> &sources) {
    std::string out;
    for (const std::string &s : sources)
        out += (out.empty() ? "" : ";") + s;
    return out;
}

bool read_settings(const std::string &path, BuildSettings &out, std::string &error) {
    // Cleared first, because each member's own value serves as the fallback for a missing key.
    out = BuildSettings{};
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return true; // no profile yet: the defaults
    char why[512] = "";
    HINI ini = PmOpenProfile(0, path.c_str(), PRF_OPEN_READONLY, why, sizeof why);
    if (!ini) {
        error = why[0] ? why : path + ": cannot read the settings";
        return false;
    }
    for (const Key &k : kKeys) {
        if (k.field)
            out.*k.field = query(ini, k.name, out.*k.field);
        else
            out.sources = split_sources(query(ini, k.name, ""));
    }
    PmCloseProfile(ini, nullptr, 0);
    return true;
}

bool write_settings(const std::string &path, const BuildSettings &s, std::string &error) {
    char why[512] = "";
    HINI ini = PmOpenProfile(0, path.c_str(), PRF_OPEN_WRITE, why, sizeof why);
    if (!ini) {
        error = why[0] ? why : path + ": cannot write the settings";
        return false;
    }
    bool ok = true;
    for (const Key &k : kKeys) {
        const std::string value = k.field ? s.*k.field : join_sources(s.sources);
        // The write stands before ok, so one failed key does not keep the later ones from being
        // written.
        ok = PrfWriteProfileString(ini, kApp, k.name, value.c_str()) && ok;
    }
    // Closing comes first in the test, so the handle is released even after a failed write.
    if (!PmCloseProfile(ini, why, sizeof why) || !ok) {
        error = why[0] ? why : path + ": cannot write the settings";
        return false;
    }
    return true;
}
