// Windows-1251 both ways: the driver's table against iconv, which the driver
// used before and which Windows does not have. Bytes per second of input for
// a device answer's mix (Cyrillic names in ASCII markup) and for all-Cyrillic
// text.
#include <iconv.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "driver/text_encoding.h"

namespace {

using Clock = std::chrono::steady_clock;

// The former converter: one iconv descriptor per direction, reset per call.
class IconvConverter {
public:
    IconvConverter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~IconvConverter() { iconv_close(cd_); }
    IconvConverter(const IconvConverter&) = delete;
    IconvConverter& operator=(const IconvConverter&) = delete;

    bool convert(const std::string& in, std::string& out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.resize(in.size() * 2 + 16);
        char* inPtr = const_cast<char*>(in.data());
        size_t inLeft = in.size();
        char* outPtr = out.data();
        size_t outLeft = out.size();
        if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) return false;
        out.resize(out.size() - outLeft);
        return true;
    }

private:
    iconv_t cd_;
};

// Input bytes per second of `work` over `bytes` a round, for about half a second.
template <class F>
double bytesPerSecond(size_t bytes, F work) {
    size_t rounds = 0;
    const auto start = Clock::now();
    std::chrono::duration<double> spent{};
    while (spent.count() < 0.5) {
        for (int i = 0; i < 64; ++i) work();
        rounds += 64;
        spent = Clock::now() - start;
    }
    return static_cast<double>(bytes * rounds) / spent.count();
}

void compare(const char* name, const std::string& utf8) {
    const std::string cp1251 = [&] {
        const auto e = ts::driver::encodeCP1251(utf8).value();
        return std::string(e.begin(), e.end());
    }();
    IconvConverter encoder("WINDOWS-1251", "UTF-8");
    IconvConverter decoder("UTF-8", "WINDOWS-1251");
    std::string sink;
    size_t keep = 0;  // results used, so that no call is optimised away
    const double tableEncode = bytesPerSecond(utf8.size(), [&] { keep += ts::driver::encodeCP1251(utf8).value().size(); });
    const double iconvEncode = bytesPerSecond(utf8.size(), [&] { keep += encoder.convert(utf8, sink) + sink.size(); });
    const double tableDecode = bytesPerSecond(cp1251.size(), [&] { keep += ts::driver::toUTF8(cp1251).value().size(); });
    const double iconvDecode = bytesPerSecond(cp1251.size(), [&] { keep += decoder.convert(cp1251, sink) + sink.size(); });
    const auto mb = [](double v) { return v / 1e6; };
    std::printf("%-28s %7zu B  UTF-8→1251: table %8.1f MB/s, iconv %8.1f MB/s (×%.1f)  "
                "1251→UTF-8: table %8.1f MB/s, iconv %8.1f MB/s (×%.1f)\n",
                name, utf8.size(), mb(tableEncode), mb(iconvEncode), tableEncode / iconvEncode, mb(tableDecode),
                mb(iconvDecode), tableDecode / iconvDecode);
    if (keep == 0) std::puts("");
}

std::string repeated(const std::string& piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

}  // namespace

int main() {
    const std::string answer = "<ANS NAME='ООО \"Ромашка\"' ADDR='г. Москва, ул. Ленина, д. 1' INN='7700000000' "
                               "CASHIER='Иванов И.И.' DATE='2024-03-05T14:07:31'/>";
    const std::string cyrillic = "Съешь же ещё этих мягких французских булок, да выпей чаю. №1 — «Касса» ";
    compare("device answer", answer);
    compare("device answer ×100", repeated(answer, 100));
    compare("Cyrillic text", cyrillic);
    compare("Cyrillic text ×1000", repeated(cyrillic, 1000));
    return 0;
}
