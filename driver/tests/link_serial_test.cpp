#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

#include "driver/device_link.h"
#include "driver/serial_frame.h"
#include "testsupport/eventually.h"
#include "testsupport/log_capture.h"
#include "testsupport/raw_pty.h"
#include "testsupport/serial_device.h"
#include "testsupport/temp_dir.h"

using namespace ts::driver;
using ts::Result;
using ts::testsupport::eventually;
using ts::testsupport::LogCapture;
using ts::testsupport::RawPty;
using ts::testsupport::serialConfig;
using ts::testsupport::SerialLinkDevice;
using ts::testsupport::TempDir;

namespace {

std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

std::string okAnswer(const std::string& cmd) {
    if (cmd == "<GET DEV='?'/>") return "<ANS DEV='Orvek-01Ф'/>";
    return "<OK/>";
}

// How many bytes wait in the line's input: what the link would read next.
int inputQueued(int fd) {
    int n = -1;
    return ::ioctl(fd, TIOCINQ, &n) == 0 ? n : -1;
}

std::string bareAnswer(const std::string& answer) {
    std::string line = answer + "\x03";
    return line + static_cast<char>(xorCheckByte(reinterpret_cast<const uint8_t*>(line.data()), line.size()));
}

size_t frameSize(const std::string& command) { return command.size() + 5; }

}  // namespace

TEST(SerialLink, WritesTheFrameAndReadsBareAnswers) {
    RawPty pty;
    ASSERT_TRUE(pty.ok());
    DeviceLink link(serialConfig(pty.slavePath()));
    ASSERT_FALSE(link.Connect());

    std::thread device([&] {
        const std::string frame = pty.readBytes(11, std::chrono::seconds(5));
        EXPECT_EQ(frame, std::string("\x02\x06\x00<CUT/>\x03\x68", 11));
        // Noise before the answer is dropped; the check byte is not part of it.
        pty.write(std::string("\xFF\x00", 2) + "<OK/>\x03\x55");
    });
    auto answer = link.sendCommand("<CUT/>");
    device.join();
    ASSERT_TRUE(answer.ok()) << answer.error().message();
    EXPECT_EQ(text(answer.value()), "<OK/>");
}

TEST(SerialLink, BothAnswerFormsDecode) {
    for (bool framed : {false, true}) {
        SerialLinkDevice device(okAnswer);
        device.faults.setChunked(3);  // arrives in dribbles
        ASSERT_FALSE(device.start(framed));
        DeviceLink link(device.config());
        auto answer = link.sendCommand("<GET DEV='?'/>");
        ASSERT_TRUE(answer.ok()) << answer.error().message();
        EXPECT_EQ(text(answer.value()), "<ANS DEV='Orvek-01\xD4'/>") << (framed ? "framed" : "bare");
        EXPECT_EQ(device.server.badFrames(), 0);
    }
}

// A frame that could not be written never reached the register: a query is
// tried again on a reopened port, a fiscal command is not.
TEST(SerialLink, WriteFailureIsRetriedExceptForFiscalCommands) {
    struct Case {
        const char* command;
        bool retried;
    } cases[] = {{"<CUT/>", true}, {"<REG BASE='0' T1062='1'></REG>", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        LogCapture log;
        auto pty = std::make_unique<RawPty>();
        ASSERT_TRUE(pty->ok());
        // The port by a name of its own, gone with the device: the reopen of
        // a retry fails here instead of finding another test's terminal.
        TempDir dir;
        const std::string port = dir.file("ttyUnplugged");
        ASSERT_EQ(::symlink(pty->slavePath().c_str(), port.c_str()), 0);
        Config config = serialConfig(port, 200);
        config.logger = log.logger();
        DeviceLink link(config);
        ASSERT_FALSE(link.Connect());
        // The device is unplugged: the open port refuses the link's first
        // step, dropping what came in before the frame is written.
        ASSERT_EQ(::unlink(port.c_str()), 0);
        pty.reset();

        auto failed = link.sendCommand(c.command);
        ASSERT_FALSE(failed.ok());
        EXPECT_FALSE(commandMayHaveRun(failed.error())) << failed.error().message();
        const std::vector<std::string> lines = log.lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], std::string(">> TX: ") + c.command);
        const bool retried = lines.size() > 1 && lines[1].rfind("Ошибка COM-порта (tcflush: ", 0) == 0;
        EXPECT_EQ(retried, c.retried) << ::testing::PrintToString(lines);
        if (!c.retried) {
            EXPECT_EQ(lines.size(), 1u);
            EXPECT_TRUE(failed.error().is(ts::kErrorNotSent)) << failed.error().message();
        }
    }
}

// How an answer on the line ends: the first end byte ends it wherever it
// comes, and a frame counts only when its end byte stands where its length says.
TEST(SerialLink, AnswerForms) {
    const std::string longPayload = "<ANS>" + std::string(0x0303 - 11, 'a') + "</ANS>";  // both length bytes 0x03
    struct Case {
        const char* name;
        std::string line;  // without the check byte
        std::string answer;
    };
    const Case cases[] = {
        {"empty answer", "\x03", ""},
        {"answer without markup", "BUSY\x03", "BUSY"},
        {"noise ahead of a bare answer", std::string("\xFF\x00<OK/>\x03", 8), "<OK/>"},
        {"stray STX ahead of a bare answer", "\x02<OK/>\x03", "<OK/>"},
        {"STX and a length that does not fit", std::string("\x02\x0A\x00<OK/>\x03", 9), "<OK/>"},
        {"frame", std::string("\x02\x05\x00<OK/>\x03", 9), "<OK/>"},
        {"empty frame", std::string("\x02\x00\x00\x03", 4), ""},
        {"frame whose length bytes are end bytes", "\x02\x03\x03" + longPayload + "\x03", longPayload},
    };
    for (const auto& c : cases) {
        RawPty pty;
        ASSERT_TRUE(pty.ok());
        DeviceLink link(serialConfig(pty.slavePath(), 200));
        std::thread device([&] {
            pty.readBytes(11, std::chrono::seconds(5));  // the frame of <CUT/>
            const auto* bytes = reinterpret_cast<const uint8_t*>(c.line.data());
            pty.write(c.line + static_cast<char>(xorCheckByte(bytes, c.line.size())));
        });
        auto answer = link.sendCommand("<CUT/>");
        device.join();
        ASSERT_TRUE(answer.ok()) << c.name << ": " << answer.error().message();
        EXPECT_EQ(text(answer.value()), c.answer) << c.name;
    }
}

TEST(SerialLink, AnswerWithoutEndIsCutAt1MiB) {
    RawPty pty;
    ASSERT_TRUE(pty.ok());
    // Time enough to read a mebibyte on a busy machine before the answer's deadline.
    DeviceLink link(serialConfig(pty.slavePath(), 2000));
    std::thread device([&] {
        pty.readBytes(11, std::chrono::seconds(5));
        // A little more than the limit, so nothing is left blocking the writer.
        pty.write(std::string((1 << 20) + 512, 'a'));
    });
    auto answer = link.sendCommand("<CUT/>");
    device.join();
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().message(), "ответ ККТ длиннее 1048576 байт, чтение прервано");
}

// The silence limit counts from the last byte received: a device printing a
// long report may take longer than the limit in all, as long as it talks.
TEST(SerialLink, SlowButSteadyAnswerArrives) {
    RawPty pty;
    ASSERT_TRUE(pty.ok());
    DeviceLink link(serialConfig(pty.slavePath(), 200));  // silence limit 1000 ms
    std::thread device([&] {
        pty.readBytes(11, std::chrono::seconds(5));
        for (const char* piece : {"<ANS FD='12'", " FP='3456'", "/>"}) {
            pty.write(piece);
            std::this_thread::sleep_for(std::chrono::milliseconds(450));
        }
        pty.write(std::string("\x03\x00", 2));
    });
    auto answer = link.sendCommand("<CUT/>");
    device.join();
    ASSERT_TRUE(answer.ok()) << answer.error().message();
    EXPECT_EQ(text(answer.value()), "<ANS FD='12' FP='3456'/>");
}

// A device that keeps sending without ever ending its answer: the silence
// limit restarts with every byte, so the answer's total deadline ends it, and
// the command, which the device had, is not sent again.
TEST(SerialLink, TricklingAnswerMeetsTheTotalDeadline) {
    RawPty pty;
    ASSERT_TRUE(pty.ok());
    LogCapture log;
    Config config = serialConfig(pty.slavePath(), 100);  // silence 500 ms, whole answer 1000 ms
    config.logger = log.logger();
    DeviceLink link(config);
    ASSERT_FALSE(link.Connect());
    std::atomic<bool> stop{false};
    std::thread device([&] {
        pty.readBytes(11, std::chrono::seconds(5));
        while (!stop) {
            pty.write("a");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the device's pace
        }
    });
    auto answer = link.sendCommand("<CUT/>");
    stop = true;
    device.join();
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().message(),
              "ответ ККТ не завершён за 1000 мс, чтение прервано; ККТ могла выполнить команду, повторно она не "
              "отправлялась");
    EXPECT_TRUE(answer.error().is(ts::kErrorNoAnswer));
    EXPECT_EQ(log.lines(), std::vector<std::string>{">> TX: <CUT/>"});
}

// A device silent past the limit may still be executing the command: it is
// not sent again, and its late answer does not pass for the next command's.
TEST(SerialLink, SilentDeviceIsNotAskedTwice) {
    SerialLinkDevice device([](const std::string& cmd) { return "<ANS CMD=\"" + cmd.substr(1, 2) + "\"/>"; });
    ASSERT_FALSE(device.start());
    LogCapture log;
    Config config = device.config(100);  // silence limit 500 ms
    config.logger = log.logger();
    DeviceLink link(config);

    device.faults.setDelay(std::chrono::milliseconds(800));
    auto answer = link.sendCommand("<Do REPORT='Z'/>");
    device.faults.setDelay(std::chrono::milliseconds(0));
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().message(),
              "нет ответа от ККТ: превышено время ожидания (500 мс); ККТ могла выполнить команду, повторно она "
              "не отправлялась");
    EXPECT_EQ(log.lines(), std::vector<std::string>{">> TX: <Do REPORT='Z'/>"});

    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // the late answer arrives meanwhile
    auto next = link.sendCommand("<GET DEV='?'/>");
    ASSERT_TRUE(next.ok()) << next.error().message();
    EXPECT_EQ(text(next.value()), "<ANS CMD=\"GE\"/>");
    EXPECT_EQ(device.commands(), (std::vector<std::string>{"<Do REPORT='Z'/>", "<GET DEV='?'/>"}));
}

// A command that timed out is answered after all, while the link has moved
// on: its late answer comes before the next command goes out, or while the
// next command's frame is on its way, and the next command still gets its own
// answer.
TEST(SerialLink, LateAnswerOfAnEarlierCommandIsNotTakenForTheNext) {
    for (const bool whileWriting : {false, true}) {
        SCOPED_TRACE(whileWriting ? "while the next frame goes out" : "before the next command");
        RawPty pty;
        ASSERT_TRUE(pty.ok());
        DeviceLink link(serialConfig(pty.slavePath(), 100));  // silence limit 500 ms
        ASSERT_FALSE(link.Connect());
        const std::string first = "<GET VER='?'/>", next = "<GET DEV='?'/>";

        std::thread slow([&] { pty.readBytes(frameSize(first), std::chrono::seconds(5)); });
        auto timedOut = link.sendCommand(first);
        slow.join();
        ASSERT_FALSE(timedOut.ok());
        ASSERT_TRUE(timedOut.error().is(ts::kErrorNoAnswer)) << timedOut.error().message();
        const std::string late = bareAnswer("<ANS VER='3.2.17'/>");

        // The test's own hold on the line: it sees what waits in its input and
        // can stop what goes out of it, as a slow line would.
        const int line = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(line, 0);
        Result<Bytes> answer = ts::Error("не отправлено");
        std::thread sender;
        if (whileWriting) {
            ASSERT_EQ(::tcflow(line, TCOOFF), 0);
            pty.write("\xFF");  // noise, dropped when the link starts its command
            ASSERT_TRUE(eventually([&] { return inputQueued(line) == 1; }));
            sender = std::thread([&] { answer = link.sendCommand(next); });
            // (No ASSERT until the sender is joined.)
            EXPECT_TRUE(eventually([&] { return inputQueued(line) == 0; }));  // its frame is held on the line
            pty.write(late);
            EXPECT_TRUE(eventually([&] { return inputQueued(line) == static_cast<int>(late.size()); }));
            EXPECT_EQ(::tcflow(line, TCOON), 0);
        } else {
            pty.write(late);
            ASSERT_TRUE(eventually([&] { return inputQueued(line) == static_cast<int>(late.size()); }));
            sender = std::thread([&] { answer = link.sendCommand(next); });
        }
        const std::string frame = pty.readBytes(frameSize(next), std::chrono::seconds(5));
        EXPECT_EQ(frame.substr(3, next.size()), next);
        pty.write(bareAnswer("<ANS DEV='Orvek-01'/>"));
        sender.join();
        ::close(line);
        ASSERT_TRUE(answer.ok()) << answer.error().message();
        EXPECT_EQ(text(answer.value()), "<ANS DEV='Orvek-01'/>");
    }
}

TEST(SerialLink, OpenFailureAndRetryWithoutAPort) {
    LogCapture log;
    Config config = serialConfig("/dev/tallyscope-no-such-port");
    config.logger = log.logger();
    DeviceLink link(config);
    const ts::Error err = link.Connect();
    ASSERT_TRUE(err);
    EXPECT_EQ(err.message().rfind("ошибка открытия COM-порта: ", 0), 0u) << err.message();

    // Both attempts fail to open: no traffic, no retry line, the open error.
    auto answer = link.sendCommand("<CUT/>");
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().message().rfind("ошибка открытия COM-порта: ", 0), 0u);
    EXPECT_TRUE(log.lines().empty());
}

TEST(SerialLink, DisconnectThenCommandReopens) {
    SerialLinkDevice device(okAnswer);
    ASSERT_FALSE(device.start());
    DeviceLink link(device.config());
    ASSERT_FALSE(link.Connect());
    ASSERT_FALSE(link.Disconnect());
    ASSERT_TRUE(link.sendCommand("<CUT/>").ok());
    EXPECT_EQ(device.commands(), (std::vector<std::string>{"<CUT/>"}));
}
