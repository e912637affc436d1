// Reading a traffic trace back: the bytes as they went on the wire, the one
// damage a killed recorder leaves, and every other fault named by its line.
#include "driver/trace/trace_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "testsupport/temp_dir.h"

namespace ts::driver {
namespace {

// The header line each trace here starts with; format 1 is the version the reader accepts.
const std::string kHeader =
    R"({"trace":1,"program":"tallyscope-cli","version":"1.0.0","started":"2026-12-17T10:00:00+03:00"})"
    "\n";

std::string textOf(const Bytes& b) { return std::string(b.begin(), b.end()); }

TEST(TraceReader, ReadsEveryKindOfEventWithItsBytesInWindows1251) {
    testsupport::TempDir dir;
    // One line per event kind: tx as text, rx as hex, an error with its kind number, an identity
    // object.
    const std::string path = dir.write(
        "trace.jsonl",
        kHeader +
            R"({"ms":0,"link":"tcp 127.0.0.1:8200","event":"connect"})"
            "\n"
            R"({"ms":3,"link":"tcp 127.0.0.1:8200","event":"tx","text":"<SET CLICHE='Чек №1'/>"})"
            "\n"
            R"({"ms":9,"link":"tcp 127.0.0.1:8200","event":"rx","hex":"3C4F4B2F3E0317"})"
            "\n"
            R"({"ms":3012,"link":"tcp 127.0.0.1:8200","event":"error","error":"read tcp: i/o timeout","kind":1004})"
            "\n"
            R"({"ms":3013,"link":"tcp 127.0.0.1:8200","event":"identity","identity":{"serial":"0493001234"}})"
            "\n"
            R"({"ms":3020,"link":"tcp 127.0.0.1:8200","event":"disconnect"})"
            "\n");
    // readTrace loads the file; parseTrace, used below, takes the text and the name to put in
    // messages.
    const auto trace = readTrace(path);
    ASSERT_TRUE(trace.ok()) << trace.error().message();
    const TraceFile& t = trace.value();
    EXPECT_EQ(t.header.at("program"), "tallyscope-cli");
    EXPECT_FALSE(t.lastLineCut);
    ASSERT_EQ(t.events.size(), 6u);
    EXPECT_EQ(t.events[0].event, "connect");
    EXPECT_EQ(t.events[1].link, "tcp 127.0.0.1:8200");
    // The text is UTF-8 in the file but comes back as the bytes that went on the wire, in
    // Windows-1251.
    EXPECT_EQ(textOf(t.events[1].bytes), "<SET CLICHE='\xD7\xE5\xEA \xB9\x31'/>");
    EXPECT_EQ(t.events[2].ms, 9);
    // Hex decodes byte for byte, control bytes included.
    EXPECT_EQ(textOf(t.events[2].bytes), std::string("<OK/>\x03\x17"));
    EXPECT_EQ(t.events[3].error, "read tcp: i/o timeout");
    EXPECT_EQ(t.events[3].kind, 1004);
    EXPECT_EQ(t.events[4].identity.at("serial"), "0493001234");
    EXPECT_EQ(t.events[5].event, "disconnect");
}

// A recorder killed in the middle of a write leaves a last line without its
// line end: it is dropped and said so, and everything before it stays.
TEST(TraceReader, SkipsALastLineTheRecorderNeverFinished) {
    const std::string whole = kHeader + R"({"ms":1,"link":"tcp 127.0.0.1:8200","event":"tx","text":"<GET DATE='?'/>"})"
                                        "\n";
    const std::string next = R"({"ms":5,"link":"tcp 127.0.0.1:8200","event":"rx","text":"<OK DATE='2026-12-17'/>"})";
    // Every proper prefix of the next line, from one byte up to all but its last: each is a cut
    // line, reported by lastLineCut and dropped, leaving the one whole event.
    for (size_t cut = 1; cut < next.size(); ++cut) {
        const auto trace = parseTrace(whole + next.substr(0, cut), "trace.jsonl");
        ASSERT_TRUE(trace.ok()) << cut << ": " << trace.error().message();
        EXPECT_TRUE(trace.value().lastLineCut) << cut;
        EXPECT_EQ(trace.value().events.size(), 1u) << cut;
    }
    // Whole but without its line end: kept.
    const auto unended = parseTrace(whole + next, "trace.jsonl");
    ASSERT_TRUE(unended.ok());
    EXPECT_FALSE(unended.value().lastLineCut);
    EXPECT_EQ(unended.value().events.size(), 2u);
}

// One refused text and the expected start of the message after the file name: ":N" for a line, or
// ": " for a fault of the whole file.
struct BadTrace {
    const char* name;
    std::string text;
    std::string error;  // after "trace.jsonl"
};

class TraceReaderRefuses : public testing::TestWithParam<BadTrace> {};

// Only the start of the message is checked (rfind at 0), so detail after it may vary.
TEST_P(TraceReaderRefuses, NamingTheFileAndTheLine) {
    const auto trace = parseTrace(GetParam().text, "trace.jsonl");
    ASSERT_FALSE(trace.ok());
    EXPECT_EQ(trace.error().message().rfind("trace.jsonl" + GetParam().error, 0), 0u) << trace.error().message();
}

// A valid event line, used to show that a fault is not excused by a good line after it.
const std::string kTx = R"({"ms":1,"link":"tcp 127.0.0.1:8200","event":"tx","text":"<GET/>"})"
                        "\n";

// The header must be the first line and of a supported version; a broken line is an error unless
// it is the last and unended; each event needs a non-negative ms, text link and event, and exactly
// one of text or hex that decodes; error events need their text, identity events an object.
INSTANTIATE_TEST_SUITE_P(Lines, TraceReaderRefuses,
                         testing::Values(BadTrace{"Empty", "", ": файл пуст: нет заголовка журнала обмена"},
                                         BadTrace{"NoHeader", kTx, ":1: первая строка — не заголовок журнала обмена"},
                                         BadTrace{"LaterFormat",
                                                  R"({"trace":2})"
                                                  "\n",
                                                  ":1: версия формата журнала обмена 2 не поддерживается"},
                                         BadTrace{"CutHeader", R"({"trace":1,"prog)", ":1: неверный JSON"},
                                         // A broken line with more after it is no cut: the recorder went on.
                                         BadTrace{"BrokenMiddleLine",
                                                  kHeader +
                                                      R"({"ms":1,"link)"
                                                      "\n" +
                                                      kTx,
                                                  ":2: неверный JSON"},
                                         BadTrace{"BrokenLastLineWithItsEnd",
                                                  kHeader + kTx +
                                                      R"({"ms":1,"link)"
                                                      "\n",
                                                  ":3: неверный JSON"},
                                         BadTrace{"BlankLine", kHeader + "\n" + kTx, ":2: пустая строка"},
                                         BadTrace{"NotAnObject", kHeader + "[1,2]\n", ":2: строка — не объект JSON"},
                                         BadTrace{"NoTime",
                                                  kHeader + R"({"link":"tcp 127.0.0.1:8200","event":"connect"})"
                                                            "\n",
                                                  ":2: поле \"ms\" должно быть неотрицательным целым числом"},
                                         BadTrace{"NegativeTime",
                                                  kHeader + R"({"ms":-1,"link":"tcp 127.0.0.1:8200","event":"connect"})"
                                                            "\n",
                                                  ":2: поле \"ms\" должно быть неотрицательным целым числом"},
                                         BadTrace{"NoLink",
                                                  kHeader + R"({"ms":1,"event":"connect"})"
                                                            "\n",
                                                  ":2: нет текстового поля \"link\""},
                                         BadTrace{"NoEvent",
                                                  kHeader + R"({"ms":1,"link":"tcp 127.0.0.1:8200"})"
                                                            "\n",
                                                  ":2: нет текстового поля \"event\""},
                                         BadTrace{"NoBytes",
                                                  kHeader + R"({"ms":1,"link":"tcp 127.0.0.1:8200","event":"rx"})"
                                                            "\n",
                                                  ":2: ожидается одно из полей \"text\" или \"hex\""},
                                         BadTrace{"BothForms",
                                                  kHeader + R"({"ms":1,"link":"l","event":"rx","text":"<","hex":"3C"})"
                                                            "\n",
                                                  ":2: ожидается одно из полей \"text\" или \"hex\""},
                                         BadTrace{"OddHex",
                                                  kHeader + kTx +
                                                      R"({"ms":2,"link":"l","event":"rx","hex":"3C4"})"
                                                      "\n",
                                                  ":3: поле \"hex\": нечетное количество шестнадцатеричных цифр"},
                                         BadTrace{"TextOutsideWindows1251",
                                                  kHeader + R"({"ms":2,"link":"l","event":"tx","text":"<A B='😀'/>"})"
                                                            "\n",
                                                  ":2: поле \"text\" не переводится в Windows-1251"},
                                         BadTrace{"ErrorWithoutText",
                                                  kHeader + R"({"ms":2,"link":"l","event":"error","kind":0})"
                                                            "\n",
                                                  ":2: нет текстового поля \"error\""},
                                         BadTrace{"IdentityNotAnObject",
                                                  kHeader + R"({"ms":2,"link":"l","event":"identity","identity":"x"})"
                                                            "\n",
                                                  ":2: нет объекта \"identity\""}),
                         [](const testing::TestParamInfo<BadTrace>& row) { return std::string(row.param.name); });

// A line broken inside a long text: the message says where, without the text.
TEST(TraceReader, KeepsTheMessageOfAHugeBrokenLineShort) {
    const std::string huge = kHeader + R"({"ms":1,"link":"tcp 127.0.0.1:8200","event":"tx","text":")" +
                             std::string(1 << 20, 'A') + "\x01\"}\n" + kTx;
    const auto trace = parseTrace(huge, "trace.jsonl");
    ASSERT_FALSE(trace.ok());
    EXPECT_EQ(trace.error().message().rfind("trace.jsonl:2: неверный JSON", 0), 0u);
    EXPECT_LT(trace.error().message().size(), 1024u) << trace.error().message().size();
}

TEST(TraceReader, NamesAFileItCannotOpen) {
    testsupport::TempDir dir;
    // The message carries the path, so the user sees which file could not be read.
    const auto trace = readTrace(dir.file("absent.jsonl"));
    ASSERT_FALSE(trace.ok());
    EXPECT_NE(trace.error().message().find(dir.file("absent.jsonl")), std::string::npos);
}

}  // namespace
}  // namespace ts::driver
