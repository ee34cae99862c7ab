/*
 * profile_data.h - the contents of one profile in memory, and its file layout.
 *
 * Profile keeps applications and keys in their list order (the order of the
 * file, new ones at the end) with a hash index per level, so that a write or
 * a lookup costs the same however large the profile is. Deleted entries leave
 * a hole in the order that the next encode skips.
 *
 * decodeProfile reads the OS/2 binary layout by following its links only and
 * checks every offset and length before it touches a byte; it returns an empty
 * string on success or the reason the file is refused. encodeProfile writes
 * the layout that OS/2's own writer produces, in chunks to a sink.
 */
#ifndef PROFILE_DATA_H
#define PROFILE_DATA_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace prf {

// Looks names up without building a string for each lookup.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept {
        return std::hash<std::string_view>{}(s);
    }
};
using NameIndex = std::unordered_map<std::string, size_t, NameHash, std::equal_to<>>;

struct Key {
    std::string name;
    std::string value; // the stored bytes; a string value ends with its NUL
    bool live = true;
};

struct App {
    std::string name;
    std::vector<Key> keys;
    NameIndex index; // live keys only
    bool live = true;
};

class Profile {
  public:
    // Returns false when application or key names are not storable.
    bool put(std::string_view app, std::string_view key, std::string_view value);
    void eraseKey(std::string_view app, std::string_view key);
    void eraseApp(std::string_view app);

    const App *findApp(std::string_view app) const;
    const Key *findKey(std::string_view app, std::string_view key) const;
    const std::vector<App> &apps() const { return apps_; }

    // Appends for the reader, which checks duplicates itself.
    App *appendApp(std::string name);
    static void appendKey(App &app, std::string name, std::string value);

  private:
    App *findAppMutable(std::string_view app);
    std::vector<App> apps_;
    NameIndex index_; // live applications only
};

// A name is storable when it is shorter than 1024 bytes with its NUL and holds no NUL. The
// empty name is a name too (its NUL alone).
bool nameStorable(std::string_view name);
bool valueStorable(size_t bytes);

std::string decodeProfile(const uint8_t *data, size_t size, Profile &out);

using Sink = std::function<bool(const uint8_t *data, size_t size)>;
// Returns an empty string, or why the profile cannot be written (too large, sink failed).
std::string encodeProfile(const Profile &profile, const Sink &sink);

} // namespace prf

#endif
