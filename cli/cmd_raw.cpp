// raw COMMAND: one command text, the device's answer as UTF-8.
#include <iostream>

#include "cli/command.h"
#include "cli/commands.h"
#include "driver/text_encoding.h"

namespace ts::cli {

// The single argument is sent unchanged as the command text, and the answer is converted to UTF-8
// before printing. A failure to connect, send or convert returns through ctx.fail, with nothing on
// standard output.
int runRaw(Context& ctx, const std::vector<std::string>& args) {
    if (args.size() != 1) return ctx.usage("raw ожидает один аргумент: текст команды");
    auto driver = ctx.connect();
    if (!driver.ok()) return ctx.fail(driver.error());
    auto answer = driver.value()->sendCommand(args[0]);
    if (!answer.ok()) return ctx.fail(answer.error());
    auto text = driver::toUTF8(answer.value());
    if (!text.ok()) return ctx.fail(text.error());
    ctx.out << text.value() << "\n";
    return kExitOk;
}

}  // namespace ts::cli
