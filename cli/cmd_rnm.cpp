// rnm ORDER INN SERIAL: computed here, the device is not asked.
#include "cli/commands.h"
#include "driver/rnm.h"

namespace ts::cli {

int runRnm(Context& ctx, const std::vector<std::string>& args) {
    if (args.size() != 3) return ctx.usage("rnm ожидает три аргумента: ПОРЯДКОВЫЙ_НОМЕР ИНН ЗАВОДСКОЙ_НОМЕР");
    ctx.out << driver::calculateRNM(args[0], args[1], args[2]) << "\n";
    return kExitOk;
}

}  // namespace ts::cli
