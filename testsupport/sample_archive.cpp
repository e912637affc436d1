/*
 * Fiscalizes the simulated register and then sends it a fixed list of commands in order: set the
 * cashier, open the shift, sell, refund, correct, and close the shift. Each of the three documents
 * is opened, given one item, paid, ended, closed and printed. The first answer that contains
 * "ERROR" stops the run and comes back with its command.
 */
#include "testsupport/sample_archive.h"

#include <string>
#include <vector>

namespace ts::testsupport {

Error makeSmallArchive(sim::SimRegister& reg) {
    // A failed fiscalization is returned as it is, and no command is sent after it.
    if (Error err = reg.fiscalize()) return err;
    // Built once, on the first call, and shared by every later call.
    static const std::vector<std::string> kCommands = {
        "<SET CASHIER='Иванова; &quot;старший&quot;' INN='500100732259'/>",
        "<Do SHIFT='OPEN'/>",
        "<Do CHECK='OPEN' TYPE='1' TAX='1' MERGE='0'/>",
        "<ADD ITEM='2.000' TAX='1' UNIT='0' PRICE='750.25' TOTAL='1500.50' TYPE='1' MODE='4'><NAME>Чай</NAME></ADD>",
        "<Do CHECK='PAY' PA='500.00' PB='1000.50' PC='0.00' PD='0.00' PE='0.00'/>",
        "<Do CHECK='END'/>", "<Do CHECK='CLOSE'/>", "<PRINT/>",
        "<Do CHECK='OPEN' TYPE='2' TAX='1' MERGE='0'/>",
        "<ADD ITEM='1.000' TAX='1' UNIT='0' PRICE='200.00' TOTAL='200.00' TYPE='1' MODE='4'><NAME>Сахар</NAME></ADD>",
        "<Do CHECK='PAY' PA='200.00' PB='0.00' PC='0.00' PD='0.00' PE='0.00'/>",
        "<Do CHECK='END'/>", "<Do CHECK='CLOSE'/>", "<PRINT/>",
        "<Do CHECK='CORR' TYPE='1' TAX='1'/>",
        "<ADD ITEM='1.000' TAX='1' UNIT='0' PRICE='300.00' TOTAL='300.00' TYPE='1' MODE='4'><NAME>Коррекция</NAME></ADD>",
        "<Do CHECK='PAY' PA='0.00' PB='300.00' PC='0.00' PD='0.00' PE='0.00'/>",
        "<Do CHECK='END'/>", "<Do CHECK='CLOSE'/>", "<PRINT/>",
        "<Do SHIFT='CLOSE'/>",
    };
    for (const std::string& command : kCommands) {
        const std::string answer = reg.handle(command);
        // Any answer with "ERROR" in it stops the run, and the commands after it are never sent.
        if (answer.find("ERROR") != std::string::npos) return Error(command + " → " + answer);
    }
    return {};
}

}  // namespace ts::testsupport
