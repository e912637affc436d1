// The profile store against real files in a temporary folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "app/connection/connection_profiles.h"
#include "app/diagnostic_log.h"
#include "testsupport/temp_dir.h"

namespace ts::app {
namespace {

using namespace std::chrono;
using testsupport::fileText;
using testsupport::TempDir;
using testsupport::writeFileText;

// 2024-03-05T14:07:31 at UTC+3, plus `nanos`.
ProfileTime moscowTime(int64_t nanos = 0, int minutesLater = 0) {
    // ProfileTime counts from UTC, so 11:07:31 here is 14:07:31 in the fixture's +03:00 zone.
    // minutesLater gives distinct, ordered last-use times to tests that depend on sorting by last
    // use.
    return ProfileTime(sys_days(2024y / March / 5) + 11h + 7min + 31s + minutes(minutesLater) +
                       nanoseconds(nanos));
}

ConnectionProfile tcpProfile(const std::string& serial, ProfileTime when) {
    // Fields in declaration order: serial, type 6 (a network type), empty COM name and baud,
    // address, port, firmware, model, last use.
    return {serial, 6, "", 0, "192.168.1.50", 8200, "1.2.3", "Orvek-01Ф", when};
}

ConnectionProfile comProfile(const std::string& serial, ProfileTime when) {
    // Type 0 is the serial-port form: COM name and baud set, address, port and firmware empty.
    return {serial, 0, "COM3", 115200, "", 0, "", "Orvek-02Ф", when};
}

// Each test gets a fresh temporary folder and a capture of the diagnostic log. TZ is saved and
// restored so that the offsets written into the file are fixed for the test and leave other tests
// unchanged.
class ProfilesStoreTest : public ::testing::Test {
protected:
    // In the POSIX string "<+03>-3" the sign is inverted, so it names a zone three hours east of
    // UTC, which is why the file shows +03:00.
    void SetUp() override {
        // A fixed zone without a zone database: the file's offsets are known.
        const char* tz = std::getenv("TZ");
        savedTz_ = tz ? std::optional<std::string>(tz) : std::nullopt;
        ::setenv("TZ", "<+03>-3", 1);
        ::tzset();
    }
    // tzset is called again after restoring because the C library caches the zone; without it,
    // later tests in the same process would keep the fixed zone.
    void TearDown() override {
        if (savedTz_) ::setenv("TZ", savedTz_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    std::string path() const { return folder_.file("profiles.json"); }
    // Flattens a list to its serials so that order can be checked with one vector comparison.
    std::vector<std::string> serials(const std::vector<ProfileRef>& list) const {
        std::vector<std::string> out;
        for (const auto& p : list) out.push_back(p->SerialNumber);
        return out;
    }

    TempDir folder_;
    DiagLogCapture log_;
    std::optional<std::string> savedTz_;
};

// The expected bytes fix the key order, the two-space indent, the missing final newline, the
// escaped quote in a serial and the time format. The time is local with its offset, and trailing
// fraction zeros are cut: 512345600 ns prints as .5123456, and a whole second prints no fraction.
// The log wording changes with the count, so one and two profiles are checked separately.
TEST_F(ProfilesStoreTest, FileBytesKeyOrderIndentTimeAndMode) {
    ProfilesStorage store(folder_.path());
    ASSERT_FALSE(store.UpsertProfile(tcpProfile("0123456789", moscowTime(512345600))));
    EXPECT_TRUE(log_.contains("[PROFILES] Сохраняем 1 профиль в файл " + path()));
    EXPECT_TRUE(log_.contains("[PROFILES] Успешно сохранён 1 профиль"));
    ASSERT_FALSE(store.UpsertProfile(comProfile("ab\"12", moscowTime(0, 1))));
    EXPECT_TRUE(log_.contains("[PROFILES] Успешно сохранены 2 профиля"));
    EXPECT_EQ(fileText(path()),
              "{\n"
              "  \"profiles\": [\n"
              "    {\n"
              "      \"serial_number\": \"0123456789\",\n"
              "      \"connection_type\": 6,\n"
              "      \"com_name\": \"\",\n"
              "      \"baud_rate\": 0,\n"
              "      \"ip_address\": \"192.168.1.50\",\n"
              "      \"tcp_port\": 8200,\n"
              "      \"firmware_ver\": \"1.2.3\",\n"
              "      \"model_name\": \"Orvek-01Ф\",\n"
              "      \"last_used\": \"2024-03-05T14:07:31.5123456+03:00\"\n"
              "    },\n"
              "    {\n"
              "      \"serial_number\": \"ab\\\"12\",\n"
              "      \"connection_type\": 0,\n"
              "      \"com_name\": \"COM3\",\n"
              "      \"baud_rate\": 115200,\n"
              "      \"ip_address\": \"\",\n"
              "      \"tcp_port\": 0,\n"
              "      \"firmware_ver\": \"\",\n"
              "      \"model_name\": \"Orvek-02Ф\",\n"
              "      \"last_used\": \"2024-03-05T14:08:31+03:00\"\n"
              "    }\n"
              "  ]\n"
              "}");
    // Only the permission bits are compared; the saved file is expected to be readable by all and
    // writable by its owner.
    struct stat st {};
    ASSERT_EQ(::stat(path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // Read back by a second store: the same records, the time to the nanosecond.
    ProfilesStorage again(folder_.path());
    // A second store shows that the file alone carries everything. The COM profile comes first
    // because its last use is a minute later and the list is newest first.
    ASSERT_FALSE(again.LoadProfiles());
    const auto loaded = again.GetProfiles();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(*loaded[0], comProfile("ab\"12", moscowTime(0, 1)));
    EXPECT_EQ(*loaded[1], tcpProfile("0123456789", moscowTime(512345600)));
    EXPECT_TRUE(log_.contains("[PROFILES] Загружены 2 профиля из файла " + path()));
}

// With UTC as the local zone, the offset is written as Z, and 100 ns shows as seven fraction
// digits, .0000001.
TEST_F(ProfilesStoreTest, UtcZoneWritesZ) {
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    ProfilesStorage store(folder_.path());
    ASSERT_FALSE(store.UpsertProfile(tcpProfile("1", moscowTime(100))));
    EXPECT_NE(fileText(path()).find("\"last_used\": \"2024-03-05T11:07:31.0000001Z\""),
              std::string::npos);
}

// A missing file loads as an empty list without error and without creating anything. The following
// ClearProfiles is a save, so the file appears only then.
TEST_F(ProfilesStoreTest, MissingFileIsAnEmptyListAndStaysMissingUntilASave) {
    ProfilesStorage store(folder_.path());
    EXPECT_FALSE(store.LoadProfiles());
    EXPECT_TRUE(store.GetProfiles().empty());
    EXPECT_FALSE(std::filesystem::exists(path()));
    EXPECT_TRUE(log_.contains("[PROFILES] Файл профилей не найден (" + path() +
                              "), создаем пустой список"));

    ASSERT_FALSE(store.ClearProfiles());
    EXPECT_EQ(fileText(path()), "{\n  \"profiles\": []\n}");
    EXPECT_TRUE(log_.contains("[PROFILES] Сохраняем 0 профилей в файл " + path()));
    EXPECT_TRUE(log_.contains("[PROFILES] Успешно сохранено 0 профилей"));
}

// AB12 is upserted twice: the second call replaces its fields but keeps its place in the file.
// ab12 is a different serial. In memory the order is by last use (minutes 3, 2, 1); in the file it
// is the order of first insertion.
TEST_F(ProfilesStoreTest, UpsertReplacesInPlaceAndSerialsAreCaseSensitive) {
    ProfilesStorage store(folder_.path());
    ASSERT_FALSE(store.UpsertProfile(tcpProfile("AB12", moscowTime(0, 0))));
    ASSERT_FALSE(store.UpsertProfile(tcpProfile("CD34", moscowTime(0, 1))));
    ASSERT_FALSE(store.UpsertProfile(tcpProfile("ab12", moscowTime(0, 2))));
    ConnectionProfile moved = comProfile("AB12", moscowTime(0, 3));
    ASSERT_FALSE(store.UpsertProfile(moved));
    EXPECT_TRUE(log_.contains("[PROFILES] Добавляем/обновляем профиль SN: AB12"));

    // Newest first for callers; the file keeps the order of first insertion.
    EXPECT_EQ(serials(store.GetProfiles()), (std::vector<std::string>{"AB12", "ab12", "CD34"}));
    ProfilesStorage again(folder_.path());
    ASSERT_FALSE(again.LoadProfiles());
    // Serials are compared exactly, so "Ab12" matches neither stored spelling.
    EXPECT_EQ(*again.FindProfile("AB12"), moved);
    EXPECT_EQ(again.FindProfile("ab12")->ConnectionType, 6);
    EXPECT_EQ(again.FindProfile("Ab12"), nullptr);
    const std::string file = fileText(path());
    EXPECT_LT(file.find("\"AB12\""), file.find("\"CD34\""));
    EXPECT_LT(file.find("\"CD34\""), file.find("\"ab12\""));
}

// At the limit of 20, the profile with the earliest last use is dropped, not the first inserted.
// SN19 has minute 100 - 19 = 81, the earliest of 81..100, although it went in last.
TEST_F(ProfilesStoreTest, TwentyFirstProfileDropsTheOldestAndOrdersTheFile) {
    ProfilesStorage store(folder_.path());
    // Inserted oldest-last so that the limit must sort to find the oldest.
    for (int i = 0; i < 20; ++i) {
        ASSERT_FALSE(store.UpsertProfile(tcpProfile("SN" + std::to_string(i), moscowTime(0, 100 - i))));
    }
    ASSERT_EQ(store.GetProfiles().size(), 20u);
    // The twenty-first upsert both trims the list and rewrites the file newest first, unlike the
    // insertion order kept below the limit.
    ASSERT_FALSE(store.UpsertProfile(tcpProfile("new", moscowTime(0, 500))));

    const auto list = store.GetProfiles();
    ASSERT_EQ(list.size(), 20u);
    EXPECT_EQ(list.front()->SerialNumber, "new");
    EXPECT_EQ(store.FindProfile("SN19"), nullptr);  // the oldest
    EXPECT_NE(store.FindProfile("SN18"), nullptr);

    ProfilesStorage again(folder_.path());
    ASSERT_FALSE(again.LoadProfiles());
    const std::string file = fileText(path());
    size_t last = 0;
    // Each quoted serial must sit further into the file than the one before it in the newest-first
    // list; the quotes keep "SN1" from matching inside "SN18".
    for (const auto& p : list) {  // the file lists them newest first too
        const size_t at = file.find("\"" + p->SerialNumber + "\"");
        ASSERT_NE(at, std::string::npos) << p->SerialNumber;
        EXPECT_GT(at, last) << p->SerialNumber;
        last = at;
    }
}

// The files beside profiles.json that keep a damaged one: "profiles.json.bad-<time>".
std::vector<std::string> keptFiles(const std::string& folder) {
    // Matches by prefix only, so any time suffix counts, and full paths are returned so their
    // contents can be read back.
    std::vector<std::string> kept;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("profiles.json.bad-", 0) == 0) kept.push_back(e.path().string());
    }
    return kept;
}

// A file that is not a profiles file at all loads as an empty list; the next
// save writes a new file and keeps the damaged one beside it.
TEST_F(ProfilesStoreTest, DamagedFileEmptiesTheListAndIsKeptBesideTheNextSave) {
    // Each case fails the whole file: broken syntax, a time not in RFC 3339 form, a string where a
    // number belongs, profiles that is not an array, a fractional port, and an exponent past
    // double range. A well-formed time out of range instead costs only that time (see
    // OneUnreadableProfileLeavesTheOthers).
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"not JSON", "{\"profiles\": [ {"},
        {"time not RFC 3339", R"({"profiles":[{"serial_number":"1","last_used":"05.03.2024 14:07:31"}]})"},
        {"number as text", R"({"profiles":[{"serial_number":"1","tcp_port":"8200"}]})"},
        {"profiles not a list", R"({"profiles": 5})"},
        {"fractional port", R"({"profiles":[{"tcp_port": 80.5}]})"},
        {"number too large for a double", R"({"profiles":[{"serial_number":"1","tcp_port": 1e400}]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        // Copies kept by the previous case are removed, so exactly one is expected per case.
        for (const std::string& old : keptFiles(folder_.path())) std::filesystem::remove(old);
        ProfilesStorage store(folder_.path());
        ASSERT_FALSE(store.UpsertProfile(tcpProfile("kept", moscowTime())));
        // The file is replaced behind the store after a good save. The failed load must therefore
        // empty the in-memory list, unlike a read error, which keeps it.
        writeFileText(path(), c.content);
        const Error err = store.LoadProfiles();
        ASSERT_TRUE(err);
        EXPECT_EQ(err.message().rfind("ошибка разбора JSON: ", 0), 0u) << err.message();
        EXPECT_TRUE(store.GetProfiles().empty());
        EXPECT_TRUE(log_.contains("[PROFILES] Ошибка разбора JSON файла профилей (" + path() + "): "));
        // A failed parse leaves the damaged file as it is; it is moved aside only by the next
        // save.
        EXPECT_EQ(fileText(path()), c.content);

        // The list was emptied, so this save writes only "next" and leaves one kept copy holding
        // the damaged bytes.
        ASSERT_FALSE(store.UpsertProfile(comProfile("next", moscowTime())));
        ProfilesStorage again(folder_.path());
        ASSERT_FALSE(again.LoadProfiles());
        EXPECT_EQ(serials(again.GetProfiles()), std::vector<std::string>{"next"});
        const auto kept = keptFiles(folder_.path());
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(fileText(kept[0]), c.content);
    }
}

// Five profiles, one named in Windows-1251: the five load (the bad bytes
// replaced, and said), and the first save keeps the original file beside the
// new one, telling the window where; later saves keep nothing more.
TEST_F(ProfilesStoreTest, BadByteInANameCostsNoProfileAndTheFileIsKept) {
    std::string content = "{\"profiles\": [\n";
    for (int i = 1; i <= 5; ++i) {
        // Only the third model name carries bytes that are not valid UTF-8; the other names are
        // plain ASCII.
        const std::string model = i == 3 ? "\xCA\xC0\xD1\xD1\xC0-3" : "Orvek-0" + std::to_string(i);  // "КАССА" in 1251
        content += std::string(i > 1 ? ",\n" : "") + R"({"serial_number": "SN)" + std::to_string(i) +
                   R"(", "connection_type": 6, "ip_address": "10.0.0.)" + std::to_string(i) +
                   R"(", "tcp_port": 8200, "model_name": ")" + model + R"("})";
    }
    content += "\n]}";
    writeFileText(path(), content);

    // Notices are collected under a mutex so the check below cannot overlap a call of the
    // callback.
    std::vector<std::string> notices;
    std::mutex noticesMu;
    setProfileNotices([&](const std::string& line) {
        std::lock_guard lock(noticesMu);
        notices.push_back(line);
    });
    ProfilesStorage store(folder_.path());
    const Error err = store.LoadProfiles();
    EXPECT_FALSE(err) << err.message();
    EXPECT_EQ(store.GetProfiles().size(), 5u);
    ASSERT_NE(store.FindProfile("SN3"), nullptr);
    // Each of the five bad bytes becomes one three-byte group, and the rest of the name is
    // unchanged. The log reports the count, and nothing is moved until a save.
    EXPECT_EQ(store.FindProfile("SN3")->ModelName, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD-3");
    EXPECT_EQ(store.FindProfile("SN5")->ModelName, "Orvek-05");
    EXPECT_TRUE(log_.contains("5 байт не в кодировке UTF-8"));
    EXPECT_TRUE(keptFiles(folder_.path()).empty()) << "nothing is moved before a save";

    // The first save after a lossy load moves the original aside before replacing it, so the bytes
    // that were replaced survive in the kept copy.
    ASSERT_FALSE(store.UpsertProfile(comProfile("SN6", moscowTime())));
    const auto kept = keptFiles(folder_.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(fileText(kept[0]), content);
    ProfilesStorage again(folder_.path());
    ASSERT_FALSE(again.LoadProfiles());
    EXPECT_EQ(again.GetProfiles().size(), 6u);
    {
        std::lock_guard lock(noticesMu);
        ASSERT_FALSE(notices.empty());
        // The last notice names the kept copy's full path.
        EXPECT_EQ(notices.back(), "Файл профилей был прочитан не полностью; прежний файл сохранён как " + kept[0]);
    }

    // Only the first save after the lossy load keeps a copy; a later save adds none.
    ASSERT_FALSE(store.UpsertProfile(comProfile("SN7", moscowTime())));
    EXPECT_EQ(keptFiles(folder_.path()).size(), 1u);
    // The callback is reset because it captures this test's vector and mutex, which go out of
    // scope when the test ends.
    setProfileNotices({});
}

// Unknown top-level and profile keys, nested objects and a null value are skipped, and missing
// keys take defaults. Profile 1 therefore equals a profile with only its serial set, and a Z time
// reads as the same instant as its +03:00 form.
TEST_F(ProfilesStoreTest, LenientReading) {
    writeFileText(path(), R"({"version": 2, "profiles": [
        {"serial_number": "1", "extra": {"a": 1}, "tcp_port": null},
        {"serial_number": "2", "connection_type": 6, "last_used": "2024-03-05T11:07:31Z"}]})");
    ProfilesStorage store(folder_.path());
    ASSERT_FALSE(store.LoadProfiles());
    ASSERT_NE(store.FindProfile("1"), nullptr);
    EXPECT_EQ(*store.FindProfile("1"), ConnectionProfile{"1"});
    EXPECT_EQ(store.FindProfile("2")->LastUsed, moscowTime());

    // A file without a profiles key, or with profiles null, loads as an empty list, not as an
    // error.
    for (const char* nothing : {"{}", R"({"profiles": null})"}) {
        writeFileText(path(), nothing);
        EXPECT_FALSE(store.LoadProfiles()) << nothing;
        EXPECT_TRUE(store.GetProfiles().empty()) << nothing;
    }
}

// A folder at the file's path makes the read itself fail. Unlike a parse failure, this keeps the
// list already in memory and uses its own message prefix.
TEST_F(ProfilesStoreTest, UnreadableFileKeepsTheListAndReportsTheReadError) {
    ProfilesStorage store(folder_.path());
    ASSERT_FALSE(store.UpsertProfile(tcpProfile("kept", moscowTime())));
    std::filesystem::remove(path());
    std::filesystem::create_directory(path());  // reading a folder fails
    const Error err = store.LoadProfiles();
    ASSERT_TRUE(err);
    EXPECT_EQ(err.message().rfind("ошибка чтения файла профилей: ", 0), 0u) << err.message();
    EXPECT_EQ(store.GetProfiles().size(), 1u);
    EXPECT_TRUE(log_.contains("[PROFILES] Ошибка чтения файла профилей (" + path() + "): "));
}

// A write that fails part-way (here: the file-size limit) must leave the
// previous file whole; the new profile stays in memory only.
TEST_F(ProfilesStoreTest, FailedWriteLeavesTheOldFileIntact) {
    ProfilesStorage store(folder_.path());
    ASSERT_FALSE(store.UpsertProfile(tcpProfile("first", moscowTime())));
    const std::string before = fileText(path());

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // RLIMIT_FSIZE caps every file this process writes. The new file is longer than the old one by
    // more than ten bytes, so it cannot be written whole. SIGXFSZ is ignored so that the write
    // fails with an error instead of ending the process.
    small.rlim_cur = before.size() + 10;  // the new file needs more
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit and the handler are put back before any ASSERT, because a failed assertion returns
    // from the test and would leave them in force.
    const Error err = store.UpsertProfile(tcpProfile("second", moscowTime()));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);

    ASSERT_TRUE(err);
    EXPECT_EQ(err.message().rfind("ошибка записи файла профилей: ", 0), 0u) << err.message();
    EXPECT_TRUE(log_.contains("[PROFILES] Ошибка записи файла профилей (" + path() + "): "));
    // The old bytes are unchanged, so the new content went to a separate file, and no ".tmp-" file
    // may remain after the failure.
    EXPECT_EQ(fileText(path()), before);
    // The profile whose save failed stays in memory.
    EXPECT_NE(store.FindProfile("second"), nullptr);
    for (const auto& e : std::filesystem::directory_iterator(folder_.path())) {
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << "left behind: " << e.path();
    }
}

// One bad profile costs only itself: a time the clock cannot hold is unset,
// a number out of its range leaves that profile out; the others load.
TEST_F(ProfilesStoreTest, OneUnreadableProfileLeavesTheOthers) {
    // A time that parses but does not fit ProfileTime, or has more than nine fraction digits, only
    // unsets that profile's time. An integer outside its field's range drops the whole profile. In
    // both cases the load succeeds and a log line names the serial.
    const struct {
        const char* name;
        std::string fields;  // the bad profile's keys besides its serial number
        bool kept;           // false: left out
        std::string logged;
    } cases[] = {
        {"year 9999", R"("last_used": "9999-12-31T23:59:59Z")", true, "time out of range"},
        {"year 1500", R"("last_used": "1500-01-01T00:00:00+03:00")", true, "time out of range"},
        {"ten fraction digits", R"("last_used": "2024-03-05T11:07:31.1234567891Z")", true,
         "time finer than a nanosecond"},
        {"type beyond 32 bits", R"("connection_type": 4294967302, "ip_address": "10.0.0.9", "tcp_port": 8200)",
         false, "profiles[1].connection_type\": 4294967302 is not in -2147483648..2147483647"},
        {"negative type beyond 32 bits", R"("connection_type": -4294967296)", false, "connection_type"},
        {"port beyond 65535", R"("connection_type": 6, "tcp_port": 73736)", false, "tcp_port\": 73736"},
        {"negative port", R"("connection_type": 6, "tcp_port": -1)", false, "tcp_port\": -1"},
        {"baud beyond 32 bits", R"("baud_rate": 4294967296)", false, "baud_rate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        // The bad profile sits between two good ones, at index 1 as the expected log text says, so
        // the profiles both before and after it must still load.
        testsupport::writeFileText(path(), R"({"profiles": [
            {"serial_number": "good", "connection_type": 6, "ip_address": "10.0.0.5", "tcp_port": 8200,
             "last_used": "2024-03-05T14:07:31+03:00"},
            {"serial_number": "bad", )" + c.fields + R"(},
            {"serial_number": "after", "connection_type": 0, "com_name": "COM3"}]})");
        ProfilesStorage store(folder_.path());
        const Error err = store.LoadProfiles();
        EXPECT_FALSE(err) << err.message();
        ASSERT_NE(store.FindProfile("good"), nullptr);
        EXPECT_EQ(store.FindProfile("good")->LastUsed, moscowTime());
        EXPECT_NE(store.FindProfile("after"), nullptr);
        const ProfileRef bad = store.FindProfile("bad");
        EXPECT_EQ(bad != nullptr, c.kept);
        if (bad) {
            // A kept bad profile has the default ProfileTime as its last use.
            EXPECT_EQ(bad->LastUsed, ProfileTime{});
        }
        // One log line must carry all three at once: the [PROFILES] prefix, the serial as "SN
        // bad", and the case's fragment.
        bool logged = false;
        for (const auto& line : log_.lines()) {
            logged |= line.rfind("[PROFILES] ", 0) == 0 && line.find("SN bad") != std::string::npos &&
                      line.find(c.logged) != std::string::npos;
        }
        EXPECT_TRUE(logged) << "no log line with: " << c.logged;
    }
}

// Two programs saving at once (the window and the command-line tool, or two
// windows): each store here has its own view and its own lock handle, as
// separate processes would. Every profile of every writer must survive.
TEST_F(ProfilesStoreTest, SeparateStoresSavingAtOnceLoseNoProfile) {
    // With exactly 20 serials, none is dropped by the limit, so every one must reach the final
    // file.
    constexpr int kWriters = 4, kEach = 5;  // 20: exactly the limit
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            // Each thread builds its own store, as a separate program would, so concurrent saves
            // must merge what is in the file instead of overwriting one another. Each profile gets
            // its own minute.
            ProfilesStorage store(folder_.path());
            (void)store.LoadProfiles();
            for (int i = 0; i < kEach; ++i) {
                EXPECT_FALSE(store.UpsertProfile(tcpProfile("W" + std::to_string(w) + "-" + std::to_string(i),
                                                            moscowTime(0, w * kEach + i))));
            }
        });
    }
    for (auto& t : writers) t.join();
    // A fresh reader sees only the file, so the full count shows that no save overwrote another.
    ProfilesStorage reader(folder_.path());
    ASSERT_FALSE(reader.LoadProfiles());
    EXPECT_EQ(reader.GetProfiles().size(), size_t(kWriters * kEach));
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kEach; ++i) {
            const std::string serial = "W" + std::to_string(w) + "-" + std::to_string(i);
            EXPECT_NE(reader.FindProfile(serial), nullptr) << serial;
        }
    }
}

// A store that read the file before another program saved keeps that
// program's profiles when it saves, and a clear removes them all.
TEST_F(ProfilesStoreTest, SaveMergesWhatAnotherStoreSavedAndClearRemovesIt) {
    // window loads while the file is still empty. When window next saves, it keeps what other
    // saved meanwhile, so a save merges the file's current contents.
    ProfilesStorage window(folder_.path());
    ASSERT_FALSE(window.LoadProfiles());
    ProfilesStorage other(folder_.path());
    ASSERT_FALSE(other.UpsertProfile(comProfile("other", moscowTime(0, 1))));
    ASSERT_FALSE(window.UpsertProfile(tcpProfile("mine", moscowTime(0, 2))));
    EXPECT_EQ(serials(window.GetProfiles()), (std::vector<std::string>{"mine", "other"}));

    // After other clears the file, window's next save does not bring back "other", which it had
    // already seen.
    ASSERT_FALSE(other.ClearProfiles());
    ASSERT_FALSE(window.UpsertProfile(tcpProfile("again", moscowTime(0, 3))));
    EXPECT_EQ(serials(window.GetProfiles()), std::vector<std::string>{"again"});
}

// A save killed part-way leaves its temporary file; the next save of the
// store removes such files, and only those of this store.
TEST_F(ProfilesStoreTest, SaveRemovesStaleTemporariesOfThisStore) {
    // Expected: a name is removed when it is profiles.json.tmp- followed by six letters or digits.
    // It is kept when the base name differs, the suffix differs, or the tail has another length,
    // as the seven-letter "notours" does.
    const std::vector<std::string> stale{"profiles.json.tmp-Ab3xYz", "profiles.json.tmp-000000"};
    const std::vector<std::string> foreign{"other.json.tmp-Ab3xYz", "profiles.json.bak", "profiles.json.tmp-notours"};
    for (const auto& name : stale) testsupport::writeFileText(folder_.file(name), "{");
    for (const auto& name : foreign) testsupport::writeFileText(folder_.file(name), "x");
    ProfilesStorage store(folder_.path());
    ASSERT_FALSE(store.UpsertProfile(tcpProfile("1", moscowTime())));
    for (const auto& name : stale) EXPECT_FALSE(std::filesystem::exists(folder_.file(name))) << name;
    for (const auto& name : foreign) EXPECT_TRUE(std::filesystem::exists(folder_.file(name))) << name;
}

// A FIFO named profiles.json is not opened for reading (that would wait for
// a writer for ever): the load fails at once with a read error.
TEST_F(ProfilesStoreTest, FifoIsRefusedWithoutWaiting) {
    // mkfifo creates a named pipe; a plain open of it for reading would block until some writer
    // opened it.
    ASSERT_EQ(::mkfifo(path().c_str(), 0644), 0);
    ProfilesStorage store(folder_.path());
    // The load runs on its own thread so that a blocking load shows up as a five-second timeout
    // instead of hanging the whole test run.
    auto load = std::async(std::launch::async, [&] { return store.LoadProfiles(); });
    if (load.wait_for(seconds(5)) != std::future_status::ready) {
        const int unblock = ::open(path().c_str(), O_WRONLY);  // let the stuck reader end
        ::close(unblock);
        FAIL() << "loading waited on the FIFO";
    }
    const Error err = load.get();
    ASSERT_TRUE(err);
    // The message joins the load's read-error prefix with the file-level reason naming the path.
    EXPECT_EQ(err.message(), "ошибка чтения файла профилей: не удалось прочитать файл " + path() + ": это не обычный файл");

    // Saving replaces the FIFO by a regular file.
    ASSERT_FALSE(store.UpsertProfile(tcpProfile("1", moscowTime())));
    // The save has put a regular file at the path, which now loads and contains the profile.
    ASSERT_FALSE(store.LoadProfiles());
    EXPECT_NE(store.FindProfile("1"), nullptr);
}

// Three threads share one store. Each upserts 15 serials (45 in all) while listing and searching,
// and no listed profile may have an empty serial. The count must settle at the limit of 20 both in
// memory and in the file.
TEST_F(ProfilesStoreTest, ReadersAndWritersAtOnce) {
    ProfilesStorage store(folder_.path());
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 15; ++i) {
                (void)store.UpsertProfile(tcpProfile(std::to_string(t * 100 + i), moscowTime(0, i)));
                for (const auto& p : store.GetProfiles()) ASSERT_FALSE(p->SerialNumber.empty());
                (void)store.FindProfile("5");
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(store.GetProfiles().size(), 20u);
    ProfilesStorage again(folder_.path());
    ASSERT_FALSE(again.LoadProfiles());
    EXPECT_EQ(again.GetProfiles().size(), 20u);
}

// A type of 0 shows the COM name; any other type shows address:port. Empty firmware shows a dash
// instead of "v" and a version.
TEST(ConnectionProfileDisplay, Lines) {
    const struct {
        ConnectionProfile profile;
        std::string line;
    } cases[] = {
        {{"0123456789", 6, "", 0, "192.168.1.50", 8200, "1.2.3"}, "SN0123456789 - 192.168.1.50:8200 - v1.2.3"},
        {{"0123456789", 0, "COM3", 115200, "", 0, ""}, "SN0123456789 - COM3 - —"},
        {{"0123456789", 6, "", 0, "10.0.0.5", 8200, "2.1"}, "SN0123456789 - 10.0.0.5:8200 - v2.1"},
        {{"7", 3, "COM1", 9600, "host", 1, "x"}, "SN7 - host:1 - vx"},  // any non-zero type is network
    };
    for (const auto& c : cases) EXPECT_EQ(c.profile.DisplayString(), c.line);
}

// ProfilesFolderInputs holds, in order: an override folder, the executable's path or its error,
// the working folder or its error, whether the executable's folder is writable, and a per-user
// config folder.
TEST(ProfilesFolder, Choice) {
    using In = ProfilesFolderInputs;
    const struct {
        const char* name;
        In in;
        std::string folder;
    } cases[] = {
        {"beside the executable", {"", std::string("/opt/ts/tallyscope"), std::string("/home/u"), true, "/home/u/.config/tallyscope"}, "/opt/ts"},
        {"override", {"/tmp/p", std::string("/opt/ts/tallyscope"), std::string("/home/u"), true, ""}, "/tmp/p"},
        {"Temp in the path", {"", std::string("C:/Users/u/AppData/Local/Temp/x/ts.exe"), std::string("/home/u"), true, ""}, "/home/u"},
        {"lower-case temp is not Temp", {"", std::string("/tmp/x/ts"), std::string("/home/u"), true, ""}, "/tmp/x"},
        {"scratch build", {"", std::string("/b/CMakeFiles/CMakeScratch/ts"), std::string("/w"), true, ""}, "/w"},
        {"folder not writable", {"", std::string("/opt/ts/tallyscope"), std::string("/w"), false, "/home/u/.config/tallyscope"}, "/home/u/.config/tallyscope"},
        {"installed, run by root", {"", std::string("/usr/bin/tallyscope"), std::string("/w"), true, "/root/.config/tallyscope"}, "/root/.config/tallyscope"},
        {"installed locally", {"", std::string("/usr/local/bin/tallyscope"), std::string("/w"), true, "/home/u/.config/tallyscope"}, "/home/u/.config/tallyscope"},
        {"no path", {"", Error("no /proc"), std::string("/w"), true, ""}, "."},
        {"Temp without working folder", {"", std::string("/Temp/ts"), Error("gone"), true, ""}, "."},
    };
    DiagLogCapture log;
    // Expected: the override wins. Otherwise the executable's folder is used, except that a path
    // containing "Temp" (case-sensitive) or "CMakeScratch" gives the working folder. The config
    // folder is used when the executable's folder is not writable or is /usr/bin or
    // /usr/local/bin. With no executable path, or no working folder where one is needed, the
    // result is ".".
    for (const auto& c : cases) EXPECT_EQ(chooseProfilesFolder(c.in), c.folder) << c.name;
    // Each failure to get the executable path or the working folder is logged with its error text.
    EXPECT_TRUE(log.contains("[PROFILES] Ошибка получения пути к исполняемому файлу: no /proc"));
    EXPECT_TRUE(log.contains("[PROFILES] Ошибка получения рабочей директории: gone"));
}

// The process-wide store: its folder comes from TALLYSCOPE_PROFILES_DIR here.
TEST(ProcessProfiles, PackageOperationsShareOneStore) {
    TempDir folder;
    ::setenv("TALLYSCOPE_PROFILES_DIR", folder.path().c_str(), 1);
    DiagLogCapture log;
    // These free functions act on one store shared by the process. A profile upserted here is
    // found and counted by the others and removed by the clear, and a load after the clear reads
    // back the empty list the clear saved.
    ASSERT_FALSE(UpsertProfile(tcpProfile("42", ProfileTime(sys_days(2024y / May / 1)))));
    EXPECT_TRUE(std::filesystem::exists(folder.file("profiles.json")));
    ASSERT_NE(FindProfile("42"), nullptr);
    EXPECT_EQ(GetProfiles().size(), 1u);
    ASSERT_FALSE(ClearProfiles());
    EXPECT_TRUE(GetProfiles().empty());
    EXPECT_FALSE(LoadProfiles());
    ::unsetenv("TALLYSCOPE_PROFILES_DIR");
}

}  // namespace
}  // namespace ts::app
