"""Two registers in one visit. The engineer reads register A's form, connects
to register B (another factory number and INN), sees B's details in the
form, chooses a reason and double-clicks "Перерегистрация". The question
names B; after one "Yes" B holds one new document and A none, as
tallyscope-cli reads them from the registers."""
import json
import os
import subprocess

import desktop

A = {"serial": "0493001234", "inn": "7701234567"}
B = {"serial": "0493007777", "inn": "500100732259"}
REASON = "3 - Изменение реквизитов пользователя"


def start_register(s, name, reg):
    return s.start_sim("--serial", reg["serial"], "--inn", reg["inn"], "--registered", name=name)


def cli(target, *args):
    out = subprocess.run([os.environ["TALLYSCOPE_CLI"], "-t", target, *args],
                         capture_output=True, text=True, timeout=30)
    assert out.returncode == 0, (args, out.stdout, out.stderr)
    return json.loads(out.stdout)


def last_fd(target):
    return cli(target, "get", "fn")["LastFD"]


def form_inn(s):
    return s.text_of(s.find("text", "ИНН"))


def test(s):
    if not os.environ.get("TALLYSCOPE_CLI"):
        raise SystemExit("TALLYSCOPE_CLI names no tallyscope-cli")
    a, b = start_register(s, "a", A), start_register(s, "b", B)
    fd_a, fd_b = last_fd(a), last_fd(b)
    s.start_app()

    s.connect(a)
    s.select_tab("Регистрация")
    s.press("push button", "Считать из ККТ")
    desktop.eventually("A's INN in the form", lambda: form_inn(s) == A["inn"])

    s.disconnect()
    s.connect(b)
    desktop.eventually("B's INN in the form", lambda: form_inn(s) == B["inn"])
    assert A["inn"] not in s.text_of(s.find("text", "ИНН")), "A's INN stayed"

    s.press("push button", "Выбрать...")
    reasons = s.dialog("Причины перерегистрации")
    box = s.find("check box", REASON, root=reasons)
    box.queryAction().doAction(0)
    s.press("push button", "OK", root=reasons)
    desktop.eventually("the reason in the form",
                       lambda: s.text_of(s.find("text", "Причины перерегистрации")) == "3")

    # A double click: the second press comes while the first one runs.
    button = s.find("push button", "Перерегистрация")
    button.queryAction().doAction(0)
    button.queryAction().doAction(0)

    question = s.dialog("Подтверждение", timeout=30)
    text = s.dialog_text(question)
    assert B["serial"] in text and B["inn"] in text, text
    assert A["serial"] not in text and A["inn"] not in text, text
    yes = desktop.eventually("the Yes button", lambda: next(
        (n for name in ("Yes", "&Yes", "Да", "&Да") for n in s.find_all("push button", name, root=question)), None))
    yes.queryAction().doAction(0)

    report = s.dialog("Отчет о перерегистрации", timeout=60)
    assert B["inn"] in s.dialog_text(report), s.dialog_text(report)
    s.press("push button", "Закрыть", root=report)

    assert not [d for d in s.find_all("alert") if "Подтверждение" in (d.name or "")], "a second question"
    assert last_fd(b) == fd_b + 1, (fd_b, last_fd(b))
    assert last_fd(a) == fd_a, (fd_a, last_fd(a))
    reg_b = cli(b, "get", "reg")
    assert reg_b["Inn"] == B["inn"] and reg_b["Base"] == "3", reg_b
    print("two registers: ok, B re-registered once as", reg_b["FdNumber"])


desktop.run(test)
