// A long random run of writes, replacements and deletions against a plain
// model (applications and keys in list order), through the profile calls:
// after every few steps and after a close and reopen, every list and value
// the profile gives must be the model's. Many keys per application, few
// applications, and names that repeat make lookups collide, deletions move
// index entries back, values outgrow the profile's store and writes taken
// in batches meet reads and deletions in between; a few keys rewritten again
// and again take their own records.
#include "pmprofile.h"
#include "profile_test_util.h"

#include <random>
#include <utility>

namespace {

using namespace prftest;

struct Model {
    // Applications in list order, each with its keys in list order.
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> apps;

    auto findApp(const std::string &a) {
        return std::find_if(apps.begin(), apps.end(), [&](auto &x) { return x.first == a; });
    }
    void put(const std::string &a, const std::string &k, const std::string &v) {
        auto app = findApp(a);
        if (app == apps.end()) app = apps.insert(apps.end(), {a, {}});
        auto &keys = app->second;
        auto key = std::find_if(keys.begin(), keys.end(), [&](auto &x) { return x.first == k; });
        if (key == keys.end())
            keys.emplace_back(k, v);
        else
            key->second = v;
    }
    void eraseKey(const std::string &a, const std::string &k) {
        auto app = findApp(a);
        if (app == apps.end()) return;
        auto &keys = app->second;
        std::erase_if(keys, [&](auto &x) { return x.first == k; });
        if (keys.empty()) apps.erase(app);
    }
    void eraseApp(const std::string &a) {
        auto app = findApp(a);
        if (app != apps.end()) apps.erase(app);
    }
};

std::string list(HINI h, const char *app) {
    ULONG size = 0;
    if (!PrfQueryProfileSize(h, app, nullptr, &size)) return "<none>";
    std::string out(size, '\0');
    ULONG got = size;
    EXPECT_TRUE(PrfQueryProfileData(h, app, nullptr, out.data(), &got));
    out.resize(got);
    return out;
}

std::string value(HINI h, const std::string &app, const std::string &key) {
    ULONG size = 0;
    if (!PrfQueryProfileSize(h, app.c_str(), key.c_str(), &size)) return "<none>";
    std::string out(size, '\0');
    ULONG got = size;
    EXPECT_TRUE(PrfQueryProfileData(h, app.c_str(), key.c_str(), out.data(), &got));
    return out.substr(0, got);
}

void expectSame(HINI h, const Model &m, const std::string &when) {
    std::string apps;
    for (auto &[a, keys] : m.apps)
        apps += a + '\0';
    ASSERT_EQ(list(h, nullptr), apps + '\0') << when;
    for (auto &[a, keys] : m.apps) {
        std::string names;
        for (auto &[k, v] : keys) {
            names += k + '\0';
            ASSERT_EQ(value(h, a, k), v + '\0') << when << ": " << a << " / " << k;
        }
        ASSERT_EQ(list(h, a.c_str()), names + '\0') << when << ": " << a;
    }
}

// Closes h (written to ini) and reads the file again, read-only: it must hold the model.
void expectSameAfterReopen(HINI h, const std::string &ini, const Model &m) {
    ASSERT_TRUE(PrfCloseProfile(h));
    h = PmOpenProfile(0, ini.c_str(), PRF_OPEN_READONLY, nullptr, 0);
    ASSERT_NE(h, NULLHANDLE);
    expectSame(h, m, "after the reopen");
    PrfCloseProfile(h);
}

TEST(ProfileModel, AgreesWithAPlainModelThroughWritesDeletionsAndAReopen) {
    TempDir dir;
    const std::string ini = dir / "model.ini";
    std::mt19937 rng(7);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    Model m;
    HINI h = PrfOpenProfile(0, ini.c_str());
    ASSERT_NE(h, NULLHANDLE);
    for (int step = 0; step < 60000; ++step) {
        std::string app = "App" + std::to_string(pick(6));
        std::string key = "Key" + std::to_string(pick(3000));
        int op = pick(100);
        if (op < 70) {
            // Values of every size up to a few hundred bytes, so replacements outgrow the store.
            std::string v(size_t(pick(400)), char('a' + pick(26)));
            ASSERT_TRUE(PrfWriteProfileString(h, app.c_str(), key.c_str(), v.c_str()));
            m.put(app, key, v);
        } else if (op < 97) {
            ASSERT_TRUE(PrfWriteProfileString(h, app.c_str(), key.c_str(), nullptr));
            m.eraseKey(app, key);
        } else if (op < 98) {
            ASSERT_TRUE(PrfWriteProfileString(h, app.c_str(), nullptr, nullptr));
            m.eraseApp(app);
        } else {
            ASSERT_EQ(value(h, app, key),
                      [&] {
                          auto a = m.findApp(app);
                          if (a == m.apps.end()) return std::string("<none>");
                          for (auto &[k, v] : a->second)
                              if (k == key) return v + '\0';
                          return std::string("<none>");
                      }())
                << "step " << step;
        }
        if (step % 15000 == 14999) expectSame(h, m, "step " + std::to_string(step));
    }
    expectSame(h, m, "before the close");
    expectSameAfterReopen(h, ini, m);
}

// Writes only, many of them again to a key written before, and nothing read before the
// close (rc2ini's way): a key written again keeps its first place and takes the last value.
TEST(ProfileModel, RepeatedWritesWithoutReadsAgreeWithTheModel) {
    TempDir dir;
    const std::string ini = dir / "model.ini";
    std::mt19937 rng(11);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    Model m;
    HINI h = PrfOpenProfile(0, ini.c_str());
    ASSERT_NE(h, NULLHANDLE);
    for (int step = 0; step < 40000; ++step) {
        std::string app = "App" + std::to_string(pick(6)), key = "Key" + std::to_string(pick(3000));
        std::string v(size_t(pick(300)), char('a' + pick(26)));
        ASSERT_TRUE(PrfWriteProfileString(h, app.c_str(), key.c_str(), v.c_str()));
        m.put(app, key, v);
    }
    expectSameAfterReopen(h, ini, m);
}

// A few keys written again and again, at once and in turns, with and without
// deletions and reads in between: each write takes the key's own record when
// it can (the last one written, or the one the index finds), and the profile
// still gives what the model holds, before and after a reopen.
TEST(ProfileModel, KeysRewrittenAgainAndAgainAgreeWithTheModel) {
    const struct {
        const char *name;
        int writes, deletions, appDeletions; // per cent; the rest are reads
    } rows[] = {{"writes only", 100, 0, 0}, {"writes, deletions and reads", 60, 25, 3}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::string ini = dir / "rewrite.ini";
        std::mt19937 rng(5);
        auto pick = [&](int n) { return int(rng() % unsigned(n)); };
        Model m;
        HINI h = PrfOpenProfile(0, ini.c_str());
        ASSERT_NE(h, NULLHANDLE);
        std::string app = "App0", key = "Key0";
        for (int step = 0; step < 20000; ++step) {
            // Mostly the key of the step before, else another of six.
            if (pick(4) == 0) {
                app = "App" + std::to_string(pick(2));
                key = "Key" + std::to_string(pick(3));
            }
            const int op = pick(100);
            if (op < row.writes) {
                std::string v(size_t(pick(200)), char('a' + pick(26)));
                ASSERT_TRUE(PrfWriteProfileString(h, app.c_str(), key.c_str(), v.c_str()));
                m.put(app, key, v);
            } else if (op < row.writes + row.deletions) {
                ASSERT_TRUE(PrfWriteProfileString(h, app.c_str(), key.c_str(), nullptr));
                m.eraseKey(app, key);
            } else if (op < row.writes + row.deletions + row.appDeletions) {
                ASSERT_TRUE(PrfWriteProfileString(h, app.c_str(), nullptr, nullptr));
                m.eraseApp(app);
            } else {
                expectSame(h, m, "step " + std::to_string(step));
            }
        }
        expectSame(h, m, "before the close");
        expectSameAfterReopen(h, ini, m);
    }
}

// Only writes, more than a million of them, mostly to six keys in turn and now and then
// to a new one: the profile merges its repeats and drops its dead records on the way
// (past a million records), and still gives the model's keys in their first order and
// the last values, before and after a reopen.
TEST(ProfileModel, AMillionWritesOfAFewKeysAgreeWithTheModel) {
    TempDir dir;
    const std::string ini = dir / "million.ini";
    Model m;
    HINI h = PrfOpenProfile(0, ini.c_str());
    ASSERT_NE(h, NULLHANDLE);
    for (int step = 0; step < 1200000; ++step) {
        const std::string app = "App" + std::to_string(step % 2);
        const std::string key =
            step % 10000 == 0 ? "New" + std::to_string(step) : "Key" + std::to_string(step % 3);
        const std::string v = std::to_string(step);
        ASSERT_TRUE(PrfWriteProfileString(h, app.c_str(), key.c_str(), v.c_str()));
        m.put(app, key, v);
    }
    expectSame(h, m, "before the close");
    expectSameAfterReopen(h, ini, m);
}

} // namespace
