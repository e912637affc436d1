"""A user registers the simulated register from the registration tab: reads
the form from the device, fills the organisation, computes the RNM, presses
"Регистрация", reads the report and closes it; the register is then
registered with what was typed."""
import json
import re
import sys

import desktop

INN = "7701234567"
FORM = {
    "Наименование": "ООО Ромашка",
    "ИНН": INN,
    "Адрес расчетов": "г. Москва, ул. Тверская, д. 1",
    "Место расчетов": "Магазин №1",
    "E-mail отправителя": "kassa@example.ru",
    "Сайт ФНС": "www.nalog.gov.ru",
    "ИНН ОФД": "7704211201",
    "Наименование ОФД": "ООО Такском",
}


def close_error_boxes(s):
    """Reading an unregistered register may end in an error box: note it and close it."""
    for dlg in s.find_all("alert") + s.find_all("dialog"):
        print("box:", dlg.name, "-", s.dialog_text(dlg), file=sys.stderr)
        for name in ("OK", "ОК", "Закрыть"):
            buttons = s.find_all("push button", name, root=dlg)
            if buttons:
                buttons[0].queryAction().doAction(0)
                break


def test(s):
    s.start_connected()

    s.select_tab("Регистрация")
    s.press("push button", "Считать из ККТ")
    # The FN summary fills in from the device whatever the registration read says.
    desktop.eventually("the FN number on the form",
                       lambda: [l for l in s.find_all("label") if re.fullmatch(r"\d{16}", l.name or "")])
    close_error_boxes(s)

    for name, value in FORM.items():
        s.type_into(name, value)
    osn = s.find("check box", "ОСН")
    if not osn.getState().contains(desktop.pyatspi.STATE_CHECKED):
        osn.queryAction().doAction(0)

    s.press("push button", "Вычислить (CRC)")
    rnm_dialog = s.dialog("Генерация РНМ")
    s.press("push button", "Сгенерировать", root=rnm_dialog)
    rnm = desktop.eventually(
        "the computed RNM",
        lambda: (lambda t: t if re.fullmatch(r"\d{16}", t) else None)(
            s.text_of(s.find("text", "Регистрационный номер ККТ (РНМ)"))))

    s.press("push button", "Регистрация")
    # The question names what will be written; "Yes" goes on.
    question = s.dialog("Подтверждение", timeout=30)
    assert INN in s.dialog_text(question), s.dialog_text(question)
    yes = desktop.eventually("the Yes button", lambda: next(
        (n for name in ("Yes", "&Yes", "Да", "&Да") for n in s.find_all("push button", name, root=question)), None))
    yes.queryAction().doAction(0)
    report = s.dialog("Отчет о регистрации", timeout=60)
    text = s.dialog_text(report)
    assert INN in text, text
    assert "ООО Ромашка" in text, text
    s.press("push button", "Закрыть", root=report)

    state = json.load(open(s.state))
    registration = json.dumps(state.get("registration", {}), ensure_ascii=False)
    assert INN in registration and rnm in registration, registration
    print("registration: ok, RNM", rnm)


desktop.run(test)
