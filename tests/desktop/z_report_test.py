"""The engineer runs a Z report on a register that answers slowly and, while
it runs, reaches for "Отключить": the button waits, its tooltip says what
runs and on which register. The outcome comes
in a box, with the button still waiting behind it; the log panel has one
line naming the register and the closed shift; then the button is free.

With TALLYSCOPE_DESKTOP_SHOTS naming a folder, the screen during the report
is saved there as z-report-running.png."""
import os
import subprocess

import pyatspi

import desktop

SERIAL = "0493001234"
RUNNING = f"Идёт закрытие смены (Z-отчёт) ККТ {SERIAL} — дождитесь его завершения."


def enabled(node):
    return node.getState().contains(pyatspi.STATE_ENABLED)


def log_text(s):
    return s.text_of(s.find("text", "Лог"))


def button_of(s, dialog, *names):
    """The dialog's standard button, in English or in Russian."""
    return desktop.eventually(f"the {names[0]} button", lambda: next(
        (n for name in names for n in s.find_all("push button", name, root=dialog)), None))


def test(s):
    # Every answer takes 0.8 s: the report's few commands take seconds.
    target = s.start_sim("--serial", SERIAL, "--shift-age", "1", "--delay", "800")
    s.start_app()
    s.connect(target)
    desktop.eventually("the health line", lambda: [l for l in s.find_all("label")
                                                   if (l.name or "").startswith("Проверка ККТ:")], 90)

    s.press("push button", "Z-Отчет")
    question = s.dialog("Подтверждение")
    button_of(s, question, "Yes", "&Yes", "Да", "&Да").queryAction().doAction(0)

    button = s.find("push button", "Отключить")
    desktop.eventually("Отключить waiting for the report", lambda: not enabled(button) and button.description == RUNNING)
    shots = os.environ.get("TALLYSCOPE_DESKTOP_SHOTS")
    if shots:
        subprocess.run(["import", "-window", "root", os.path.join(shots, "z-report-running.png")], check=True)
    # A disabled button offers no action to press; it stays disabled while the report runs.
    assert not enabled(s.find("push button", "Отключить")), "the button woke up while the report runs"

    box = s.dialog("Успех", timeout=90)
    assert "Смена закрыта." in s.dialog_text(box), s.dialog_text(box)
    assert not enabled(s.find("push button", "Отключить")), "free before the outcome was read"
    button_of(s, box, "OK", "&OK", "ОК", "&ОК").queryAction().doAction(0)

    lines = [l for l in log_text(s).splitlines() if f"ККТ {SERIAL}: " in l]
    assert len(lines) == 1 and f"ККТ {SERIAL}: смена №" in lines[0] and "закрыта, ФД " in lines[0], lines
    button = s.find("push button", "Отключить")
    desktop.eventually("Отключить free again", lambda: enabled(button) and not button.description)
    s.disconnect()
    print("z report: ok,", lines[0])


desktop.run(test)
