"""A user connects to the simulated register, sees its serial number and
the information text, and disconnects."""

import desktop


def test(s):
    s.start_connected()
    serial = desktop.eventually(
        "the serial number in the status row",
        lambda: [l.name for l in s.find_all("label") if l.name.startswith("SN: ") and "..." not in l.name])
    info = desktop.eventually(
        "the information text",
        lambda: s.text_of(s.find("text", "Информация")).strip())
    assert serial[0][4:] in info, (serial, info)
    s.disconnect()
    print("connect: ok,", serial[0])


desktop.run(test)
