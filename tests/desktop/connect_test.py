"""A user connects to the simulated register, sees its serial number and
the information text, and disconnects."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402


def test(s):
    target = s.start_sim()
    s.start_app()
    s.type_into("Устройство", target)
    s.press("push button", "Подключить")
    s.find("push button", "Отключить")
    serial = desktop.eventually(
        "the serial number in the status row",
        lambda: [l.name for l in s.find_all("label") if l.name.startswith("SN: ") and "..." not in l.name])
    info = desktop.eventually(
        "the information text",
        lambda: s.text_of(s.find("text", "Информация")).strip())
    assert serial[0][4:] in info, (serial, info)
    s.press("push button", "Отключить")
    s.find("push button", "Подключить")
    print("connect: ok,", serial[0])


desktop.run(test)
