"""A user edits the simulated register's service settings: connects, opens
"Сервис", reads the settings, chooses the 57 mm paper, changes the second line
of the receipt header, presses "Записать (2)", confirms the review and closes
the summary; the register then holds both."""
import json
import re
import time

import desktop
from desktop import pyatspi

KEY_DOWN, KEY_RETURN = 0xFF54, 0xFF0D
LINE = "Спасибо за покупку!"


def control_after(s, group, caption):
    """The control beside a label of a group box, as the eye finds it."""
    box = desktop.eventually(f"the group {group!r}", lambda: s.find_all("panel", group, showing=False))[0]
    kids = [box.getChildAtIndex(i) for i in range(box.childCount)]
    for i, kid in enumerate(kids):
        if kid.getRoleName() == "label" and kid.name == caption:
            return kids[i + 1]
    raise AssertionError(f"no {caption!r} in {group!r}")


def extents(node):
    return node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)


def scroll_into_view(s, node):
    """Moves the page's vertical scroll bar until `node` is inside the page."""
    bar = max(s.find_all("scroll bar"), key=lambda b: extents(b).height)  # the page's, not the log's
    view = extents(bar)
    value = bar.queryValue()
    shift = extents(node).y - (view.y + view.height // 2)
    value.currentValue = max(0.0, min(value.maximumValue, value.currentValue + shift))
    desktop.eventually("the control on screen",
                       lambda: view.y <= extents(node).y <= view.y + view.height - extents(node).height)


def choose(s, combo, item):
    """Opens the combo with a click and walks its list with the keyboard."""
    box = extents(combo)
    pyatspi.Registry.generateMouseEvent(box.x + box.width // 2, box.y + box.height // 2, "b1c")
    items = desktop.eventually("the open list", lambda: s.find_all("list item", root=combo))
    for _ in range(len(items)):
        if any(i.name == item and i.getState().contains(pyatspi.STATE_SELECTED) for i in items):
            break
        pyatspi.Registry.generateKeyboardEvent(KEY_DOWN, None, pyatspi.KEY_SYM)
        time.sleep(0.2)
    pyatspi.Registry.generateKeyboardEvent(KEY_RETURN, None, pyatspi.KEY_SYM)
    desktop.eventually(f"{item!r} chosen", lambda: combo.name == item)


def test(s):
    s.start_connected()

    s.select_tab("Сервис")
    s.press("push button", "Считать")
    desktop.eventually("the register's clock on the page",
                       lambda: [l for l in s.find_all("label")
                                if re.fullmatch(r"\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d", l.name or "")])
    s.find("push button", "Считать")

    paper = control_after(s, "Принтер и Бумага", "Ширина:")
    assert paper.name == "80мм", paper.name
    scroll_into_view(s, paper)
    choose(s, paper, "57мм")
    s.find("push button", "Записать (1)")

    s.select_tab("Клише")
    table = s.find("table", "Строки клише")
    table.queryTable().getAccessibleAt(1, 2).queryAction().doAction(0)  # the second line
    desktop.eventually("the line editor", lambda: s.find_all("panel", "Настройки строки №2"))
    s.type_into("Текст", LINE)
    s.press("push button", "Применить изменения строки")

    s.press("push button", "Записать (2)")
    review = s.dialog("Подтверждение изменений")
    cells = [c.name for c in s.find_all("table cell", root=review)]
    assert "57мм" in cells and any(LINE in c for c in cells), cells
    s.press("push button", "Применить", root=review)
    summary = s.dialog("Успех")
    assert "Настройки успешно сохранены." in s.dialog_text(summary), s.dialog_text(summary)
    ok = [b for b in s.find_all("push button", root=summary) if b.name.replace("&", "") in ("OK", "ОК")]
    assert ok, [b.name for b in s.find_all("push button", root=summary)]
    ok[0].queryAction().doAction(0)
    s.find("push button", "Считать")

    state = json.load(open(s.state))
    assert state["settings"]["PRINTER"]["PAPER"] == "57", state["settings"]["PRINTER"]
    assert state["headers"][0][1]["text"] == LINE, state["headers"][0][:3]
    print("service settings: ok")


desktop.run(test)
