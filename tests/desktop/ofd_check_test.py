"""A user whose register cannot reach its OFD (the OFD address in the
register points at a closed port) presses "Проверить связь с ОФД" on the
registration tab and reads the verdict: the OFD does not accept connections,
with what to do next."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402


def test(s):
    target = s.start_sim("--registered", "--builtin-client", "--ofd-down")
    s.start_app()
    s.type_into("Устройство", target)
    s.press("push button", "Подключить")
    s.find("push button", "Отключить")

    s.select_tab("Регистрация")
    s.press("push button", "Проверить связь с ОФД")
    dialog = s.dialog("Проверка связи с ОФД", timeout=60)
    verdict = desktop.eventually(
        "the verdict",
        lambda: next((l.name for l in s.find_all("label", root=dialog) if (l.name or "").startswith("Вывод: ")), None))
    assert "не принимает соединения" in verdict, verdict
    assert "Сверьте их с договором" in verdict, verdict
    # Documents leave by the register itself here: nothing to relay from this computer.
    assert not s.find_all("push button", "Отправить в ОФД", root=dialog), "no relay offered"
    s.press("push button", "Закрыть", root=dialog)
    print("ofd check: ok,", verdict)


desktop.run(test)
