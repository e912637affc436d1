/*
 * Pushes the first unsent document from the register to the OFD and writes the OFD's answer back.
 * A process-wide set under a mutex refuses a second transfer for the same driver. The steps run in
 * a fixed order: exchange status, settings, a switch to client mode "1" if needed, FN status, the
 * document read, the send, then the receipt load. The send uses the raw bytes when they already
 * carry the message signature, and otherwise a container with the FFD version. Scope guards close
 * the client, cancel the context and then restore the client mode, whichever way the function
 * returns.
 */
#include "app/ofd/ofd_transfer.h"

#include <map>
#include <mutex>
#include <set>

#include "app/diagnostic_log.h"
#include "common/plural.h"
#include "common/scope_exit.h"
#include "common/text.h"
#include "ofdclient/client.h"
#include "ofdclient/protocol.h"

namespace ts::app {
namespace {

// A built once on first use; for example "4" and "1.20" both give "1.2".
const std::map<std::string, std::string>& ffdVersions() {
    static const std::map<std::string, std::string> table{
        {"2", "1.05"}, {"3", "1.1"},  {"4", "1.2"},  {"1.1", "1.1"},
        {"1.2", "1.2"}, {"1.05", "1.05"}, {"1.10", "1.1"}, {"1.20", "1.2"},
    };
    return table;
}

// Drivers with a transfer in progress.
class TransferGuard {
public:
    // set::insert reports false when the driver is already present, so only the first guard owns
    // the entry.
    explicit TransferGuard(const driver::Driver* driver) : driver_(driver) {
        std::lock_guard lock(mu());
        owned_ = running().insert(driver).second;
    }
    // Only the owner erases the entry; a refused guard must not clear the entry of the transfer
    // that is still running.
    ~TransferGuard() {
        if (!owned_) return;
        std::lock_guard lock(mu());
        running().erase(driver_);
    }
    bool owned() const { return owned_; }

private:
    static std::mutex& mu() {
        static std::mutex m;
        return m;
    }
    static std::set<const driver::Driver*>& running() {
        static std::set<const driver::Driver*> s;
        return s;
    }
    const driver::Driver* driver_;
    bool owned_ = false;
};

// Puts the previous OFD client mode back on every way out. A failure cannot
// change the transfer's outcome, but it leaves the register unable to send by
// itself, so it goes to the diagnostic log.
class ClientModeRestorer {
public:
    ClientModeRestorer(driver::Driver& driver, driver::OfdSettings settings, std::string previous)
        : driver_(driver), settings_(std::move(settings)), previous_(std::move(previous)) {}
    // settings_ is the copy read before the switch, so only Client differs from what is written
    // back.
    ~ClientModeRestorer() {
        settings_.Client = previous_;
        if (Error err = driver_.SetOfdSettings(settings_)) {
            diagLog("[OFD] Не удалось восстановить режим клиента ОФД \"" + previous_ + "\": " + err.message());
        }
    }

private:
    driver::Driver& driver_;
    driver::OfdSettings settings_;
    std::string previous_;
};

}  // namespace

std::string resolveFFDVersion(const std::string& ffd) {
    const auto& table = ffdVersions();
    auto it = table.find(ffd);
    return it == table.end() ? "1.0" : it->second;
}

Result<OfdTransferResult> SendFirstUnsentDocument(driver::Driver& driver, const OfdTransferOptions& options) {
    TransferGuard guard(&driver);
    if (!guard.owned()) {
        return Error("передача документа в ОФД уже выполняется: дождитесь её завершения");
    }
    OfdTransferResult result;

    auto status = driver.GetOfdExchangeStatus();
    if (!status.ok()) return Error::wrap("ошибка получения статуса ОФД", status.error());
    diagLog("[OFD] Статус ОФД: " + countOf(status.value().Count, kUnsentDocuments));
    // A count of zero is a success with zero documents sent, and sendAllUnsent stops on that. It
    // returns before the settings are touched, so the mode is never switched.
    if (status.value().Count == 0) {
        result.Success = true;
        result.DocumentsSent = 0;
        result.ErrorMessage = "Нет неотправленных документов";
        return result;
    }

    auto settings = driver.GetOfdSettings();
    if (!settings.ok()) return Error::wrap("ошибка получения настроек ОФД", settings.error());
    const driver::OfdSettings ofd = settings.value();
    diagLog("[OFD] Настройки ОФД: адрес " + ofd.Addr + ", порт " + std::to_string(ofd.Port));

    // The restorer exists only when the mode was changed. It is declared before closeClient and
    // releaseContext, so locals are destroyed in reverse order: the client closes and the context
    // is cancelled before the mode is written back.
    std::optional<ClientModeRestorer> restorer;
    if (ofd.Client != "1") {
        driver::OfdSettings external = ofd;
        external.Client = "1";
        // Armed before the switch: an error may mean only that its answer was
        // lost after the register had applied it.
        restorer.emplace(driver, ofd, ofd.Client);
        if (Error err = driver.SetOfdSettings(external)) {
            return Error::wrap("ошибка установки режима внешнего клиента", err);
        }
    }

    auto fn = driver.GetFnStatus();
    if (!fn.ok()) return Error::wrap("ошибка получения статуса ФН", fn.error());
    diagLog("[OFD] ФН: " + fn.value().Serial);

    auto document = driver.OfdReadFullDocument();
    if (!document.ok()) return Error::wrap("ошибка чтения документа", document.error());
    const Bytes& data = document.value();
    diagLog("[OFD] Прочитано байт из ККТ: " + std::to_string(data.size()));

    ofd::Config clientConfig;
    clientConfig.Timeout = options.clientTimeout;
    clientConfig.RetryCount = options.retryCount;
    clientConfig.RetryInterval = options.retryInterval;
    clientConfig.Logger = [](const std::string& line) { diagLog("[OFDClient] " + line); };
    const auto client = std::make_unique<ofd::OfdClient>(clientConfig);
    const ScopeExit closeClient([&client] { (void)client->Close(); });
    const ofd::Context ctx = ofd::Context::withTimeout(options.sendLimit);
    const ScopeExit releaseContext([&ctx] { ctx.cancel(); });

    const std::string address = joinHostPort(ofd.Addr, ofd.Port);
    Result<ofd::SendResponse> sent = Error("");
    // Bytes that already carry the message signature are sent as they are. Otherwise they are
    // wrapped in a container, and unknown Ffd texts fall back to "1.0".
    if (ofd::hasMessageSignature(data)) {
        diagLog("[OFD] Обнаружена сигнатура готового сообщения ОФД. Отправляем RAW.");
        sent = client->SendRaw(ctx, address, data);
    } else {
        diagLog("[OFD] Сигнатура не найдена. Формируем сообщение вручную.");
        const std::string version = resolveFFDVersion(fn.value().Ffd);
        ofd::ContainerHeader header = ofd::CreateContainerHeader();
        auto container = ofd::SerializeContainer(header, data);
        if (!container.ok()) return Error::wrap("ошибка упаковки контейнера", container.error());
        sent = client->Send(ctx, ofd::SendRequest{address, fn.value().Serial, version, container.value()});
    }
    if (!sent.ok()) {
        diagLog("[OFD] Ошибка отправки: " + sent.error().message());
        return Error::wrap("ошибка отправки в ОФД", sent.error());
    }
    const auto& answer = sent.value();
    diagLog("[OFD] Успешная отправка. Получен ответ длиной " + std::to_string(answer.RawMessage.size()) + " байт");

    // The FN gets RawMessage, the whole answer; the success text reports the size of Receipt
    // instead.
    if (Error err = driver.OfdLoadReceipt(answer.RawMessage)) return Error::wrap("ошибка записи квитанции", err);
    diagLog("[OFD] Квитанция записана в ФН (размер: " + std::to_string(answer.RawMessage.size()) + " байт)");

    result.Success = true;
    result.DocumentsSent = 1;
    result.ErrorMessage = "Документ успешно отправлен в ОФД.\nФН: " + fn.value().Serial +
                          "\nКвитанция: " + std::to_string(answer.Receipt.size()) + " байт";

    // A failed shift read is ignored, because by then the document already counts as sent.
    if (auto shift = driver.GetShiftStatus(); shift.ok() && options.onUnsentCount) {
        options.onUnsentCount(shift.value().Ofd.Count);
    }
    return result;
}

}  // namespace ts::app
