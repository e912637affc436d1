/*
 * Serves a recorded trace in place of the simulated register. start() reads the trace, turns it
 * into a replay script, chooses the kind of link, refuses a mismatch, logs a summary, and then
 * starts one of the two servers. Both servers are built around the same ReplayAnswers, but only
 * the one for the chosen link is started. Destruction stops both.
 */
#include "sim/replay/replay_service.h"

#include "common/text.h"

namespace ts::sim {

Result<std::unique_ptr<ReplayService>> ReplayService::start(const ReplaySettings& settings, ReplayAnswers::Logger log) {
    auto trace = driver::readTrace(settings.path);
    if (!trace.ok()) return trace.error();
    auto script = replayScript(trace.value());
    if (!script.ok()) return Error::wrap(settings.path, script.error());
    // A pty flag forces serial and a given host forces TCP. Without either, the link the trace was
    // recorded on decides.
    const ReplayLink link = settings.pty ? ReplayLink::Serial : settings.host ? ReplayLink::Tcp : script.value().link;
    if (Error err = checkReplayLink(script.value(), link)) return err;

    const ReplayScript& played = script.value();
    const std::string intro = "Воспроизведение журнала обмена " + settings.path + ": обменов " +
                              std::to_string(played.exchanges.size()) + " (" + played.linkName + "), режим " +
                              (settings.mode == ReplayMode::Strict ? "strict" : "lenient") +
                              (settings.timing ? ", с записанными паузами" : "");
    log(intro);
    if (trace.value().lastLineCut) log("Последняя строка журнала оборвана (запись прервалась) и пропущена");

    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<ReplayService> service(new ReplayService(std::move(script.value()), settings, log));
    if (link == ReplayLink::Serial) {
        // Only the pseudo-terminal server is started here; the TCP server stays unstarted.
        if (Error err = service->pty_.start()) return err;
        log("Регистратор на псевдотерминале " + service->pty_.slavePath());
        return service;
    }
    const std::string host = settings.host.value_or("127.0.0.1");
    if (Error err = service->tcp_.start(host, settings.port)) return err;
    log("Регистратор слушает TCP " + joinHostPort(host, service->tcp_.port()));
    return service;
}

ReplayService::~ReplayService() { stop(); }

void ReplayService::stop() {
    tcp_.stop();
    pty_.stop();
}

}  // namespace ts::sim
