// What a command writes to standard error from several threads at once (the
// link's lines of registers checked together, the progress) comes out in
// whole lines.
#include <gtest/gtest.h>

#include <mutex>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "cli/command.h"

namespace {

// A stream that hands each character on by itself and lets other threads run
// in between, as a slow terminal would: two writers without a lock mix
// their characters.
class TricklingBuffer : public std::streambuf {
public:
    std::string text() {
        std::lock_guard lock(mu_);
        return text_;
    }

protected:
    int_type overflow(int_type ch) override {
        if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
        {
            std::lock_guard lock(mu_);
            text_ += traits_type::to_char_type(ch);
        }
        std::this_thread::yield();
        return ch;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        for (std::streamsize i = 0; i < n; ++i) overflow(traits_type::to_int_type(s[i]));
        return n;
    }

private:
    std::mutex mu_;
    std::string text_;
};

TEST(CliContext, LinkLinesFromManyThreadsStayWhole) {
    TricklingBuffer buffer;
    std::ostream err(&buffer);
    std::ostringstream out;
    ts::cli::Options options;
    options.verbose = true;
    ts::cli::Context ctx(options, out, err);
    const ts::driver::Logger logger = ctx.linkLogger();
    ASSERT_TRUE(logger);

    constexpr int kThreads = 4, kLines = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i) {
                if (i % 10 == 0) ctx.writeErr("проверено " + std::to_string(t) + "\n");
                logger(">> TX: <Register" + std::to_string(t) + " Line=\"" + std::to_string(i) + "\"/>");
            }
        });
    }
    for (auto& thread : threads) thread.join();

    std::stringstream written(buffer.text());
    int lines = 0;
    for (std::string line; std::getline(written, line); ++lines) {
        const bool whole = (line.starts_with(">> TX: <Register") && line.ends_with("\"/>")) ||
                           (line.starts_with("проверено ") && line.size() == std::string("проверено 0").size());
        EXPECT_TRUE(whole) << "a broken line: \"" << line << "\"";
    }
    EXPECT_EQ(lines, kThreads * kLines + kThreads * kLines / 10);
}

TEST(CliContext, NoLinkLinesWithoutVerbose) {
    std::ostringstream out, err;
    ts::cli::Context ctx(ts::cli::Options{}, out, err);
    EXPECT_FALSE(ctx.linkLogger());
}

}  // namespace
