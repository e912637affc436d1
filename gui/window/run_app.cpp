/*
 * Runs the program from the command line to the end of the message loop. RunApp answers --help and
 * --version, checks the display, and starts Qt with a handler that turns a fatal window-system
 * failure into a plain message. It then parses the remaining options, sets up the trace and the
 * profiles, builds the window and applies the start options. With --screenshot, a polling timer
 * waits for the window to settle, works the --press and --set steps one per tick, then saves a
 * picture of the window or its open dialog and closes. A start-up probe may also be attached from
 * the environment.
 */
#include "gui/window/run_app.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QLibraryInfo>
#include <QPixmap>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string_view>

#include "app/connection/connection_profiles.h"
#include "app/diagnostic_log.h"
#include "common/version.h"
#include "gui/widgets/qt_text.h"
#include "gui/window/display_check.h"
#include "gui/window/fonts.h"
#include "gui/info/info_tab.h"
#include "gui/window/log.h"
#include "gui/window/log_panel.h"
#include "gui/window/main_window.h"
#include "gui/window/startup_probe.h"
#include "gui/window/window_context.h"

namespace ts::gui {
namespace {

// The window is settled for a screenshot once no connection is under way
// and the summary has been read.
bool settled(const MainWindow& w, const StartOptions& o) {
    // A pending task in the context keeps the window unsettled, whatever the options say.
    if (w.context().pendingTasks() > 0) return false;
    // Without --connect, nothing else is awaited.
    if (o.connectTarget.empty()) return true;
    if (w.connectionBar().busy()) return false;
    if (!w.context().currentDriver()) return true;  // the connection failed
    // With a driver connected, the window counts as settled once the info page shows its summary.
    return w.infoTab().showsSummary();
}

// The window's controls, and the open dialog's, named `name`; those shown first.
template <class T>
std::vector<T*> controlsNamed(const MainWindow& w, const QString& name) {
    // Matches either the accessible name or the text property. The active modal dialog is searched
    // before the window, and visible matches come first, so a front() pick prefers a control that
    // can be seen.
    std::vector<T*> shown, hidden;
    const QWidget* dialog = QApplication::activeModalWidget();
    for (const QWidget* root : {dialog, static_cast<const QWidget*>(&w)}) {
        if (root == nullptr) continue;
        for (T* c : root->template findChildren<T*>()) {
            if (c->accessibleName() != name && c->property("text").toString() != name) continue;
            (c->isVisible() ? shown : hidden).push_back(c);
        }
    }
    shown.insert(shown.end(), hidden.begin(), hidden.end());
    return shown;
}

// A page tab titled `title`, chosen.
bool chooseTab(const MainWindow& w, const QString& title) {
    // Searches every tab widget in the window, nested ones included, and chooses the first tab
    // whose text equals the title; returns false when none does.
    for (QTabWidget* tabs : w.findChildren<QTabWidget*>()) {
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->tabText(i) != title) continue;
            tabs->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

// Chooses the setter by the control's kind. It returns false for a kind it does not handle, or for
// a combo without that item, so the caller can try the next control with the same name.
bool setValue(QWidget* c, const QString& value) {
    if (auto* edit = qobject_cast<QLineEdit*>(c)) {
        edit->setText(value);
    } else if (auto* combo = qobject_cast<QComboBox*>(c)) {
        // findText returns -1 for a missing item; refusing in that case leaves the combo's current
        // choice unchanged.
        if (combo->findText(value) < 0) return false;
        combo->setCurrentIndex(combo->findText(value));
    } else if (auto* number = qobject_cast<QSpinBox*>(c)) {
        // Text that is not a number gives 0.
        number->setValue(value.toInt());
    } else if (auto* view = qobject_cast<QAbstractItemView*>(c)) {
        // Rows are given from 1: the value "3" selects model row 2, column 0.
        view->setCurrentIndex(view->model()->index(value.toInt() - 1, 0));
    } else {
        return false;
    }
    return true;
}

// Queued: a button that opens a modal dialog returns only when it closes.
bool runStep(const MainWindow& w, const StartStep& step) {
    const QString name = qs(step.name);
    if (!step.value) {
        const auto buttons = controlsNamed<QAbstractButton>(w, name);
        // Only the first match is clicked, and on a zero-delay timer, so this tick returns at
        // once. The polling timer then keeps ticking inside any dialog's own loop.
        if (!buttons.empty()) QTimer::singleShot(0, buttons.front(), &QAbstractButton::click);
        // Without a button of that name, the step falls back to a tab title; it fails only when
        // neither exists.
        return !buttons.empty() || chooseTab(w, name);
    }
    // A value goes to the first control of that name that accepts it.
    for (QWidget* c : controlsNamed<QWidget>(w, name)) {
        if (setValue(c, qs(*step.value))) return true;
    }
    return false;
}

void scheduleScreenshot(MainWindow& w, const StartOptions& o) {
    auto* timer = new QTimer(&w);
    const auto started = std::chrono::steady_clock::now();
    // The count of steps taken so far. It is shared because the lambda holds copies of its
    // captures.
    auto pressed = std::make_shared<size_t>(0);
    QObject::connect(timer, &QTimer::timeout, &w, [&w, o, timer, started, pressed] {
        // After 20 seconds the window is taken as it stands: remaining steps are skipped and the
        // screenshot is made anyway.
        const bool late = std::chrono::steady_clock::now() - started > std::chrono::seconds(20);
        if (!settled(w, o) && !late) return;
        // One step per tick, and only while settled, so each step's effects settle before the
        // next. With two steps, the screenshot is scheduled on the third settled tick.
        if (*pressed < o.steps.size() && !late) {
            const StartStep& step = o.steps[(*pressed)++];
            if (!runStep(w, step)) std::cerr << "no control " << step.name << "\n";
            return;
        }
        timer->stop();
        // Let the last posted updates paint before grabbing.
        QTimer::singleShot(500, &w, [&w, o] {
            // An open modal dialog is grabbed instead of the window, and it is closed before the
            // window is.
            QWidget* shown = QApplication::activeModalWidget();
            if (!(shown != nullptr ? shown : &w)->grab().save(qs(o.screenshotPath))) {
                std::cerr << "cannot save " << o.screenshotPath << "\n";
            }
            if (shown != nullptr) shown->close();
            w.close();
        });
    });
    // Polls every 300 ms. The timer is a child of the window.
    timer->start(300);
}

// The options that take a value, so that a value is never read as an option.
constexpr std::array<std::string_view, 6> kValueOptions{"--connect", "--tab",  "--screenshot",
                                                        "--press",   "--set", "--record"};

bool takesValue(std::string_view option) {
    return std::find(kValueOptions.begin(), kValueOptions.end(), option) != kValueOptions.end();
}

void printUsage(std::ostream& out) {
    out << "Использование: tallyscope [ПАРАМЕТР]...\n"
           "Сервисная программа для онлайн-касс Orvek: состояние, регистрация, обмен с ОФД, настройки.\n"
           "\n"
           "Параметры:\n"
           "      --connect ЦЕЛЬ     при запуске ввести ЦЕЛЬ и подключиться (COM9:115200,\n"
           "                         /dev/ttyUSB0:115200, 192.168.1.50:8200, строка профиля)\n"
           "      --tab 0|1|2        открыть вкладку: 0 «Информация», 1 «Регистрация», 2 «Сервис»\n"
           "      --collapse-log     свернуть журнал\n"
           "      --press НАДПИСЬ    когда окно готово, нажать кнопку, вкладку или флажок с этой\n"
           "                         надписью (можно повторять: нажимаются по очереди)\n"
           "      --set ИМЯ=ЗНАЧЕНИЕ когда окно готово, ввести ЗНАЧЕНИЕ в поле с этим именем\n"
           "                         (по очереди с --press)\n"
           "      --screenshot ФАЙЛ  когда окно готово, сохранить его снимок (или открытого\n"
           "                         диалога) в ФАЙЛ и выйти\n"
           "      --record ФАЙЛ      записывать журнал обмена с ККТ в ФАЙЛ (JSON lines)\n"
           "  -h, --help             показать эту справку и выйти\n"
           "      --version          показать версию и выйти\n"
           "\n"
           "Принимаются и параметры Qt (-platform, -style и другие).\n"
           "Подробнее: man tallyscope\n";
}

// --help and --version are answered before the window system is touched,
// so they work without a display.
std::optional<int> answerInfoOption(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "-h" || a == "--help") {
            printUsage(std::cout);
            return 0;
        }
        if (a == "--version") {
            std::cout << versionLine("tallyscope");
            return 0;
        }
        // Skips the value of each value option, so "--press --help" presses a control named
        // "--help" and does not print help.
        if (takesValue(a)) ++i;
    }
    return std::nullopt;
}

// Qt stops the program with an abort when the window system it chose cannot
// be opened; while the application starts, that ends it with our message and
// exit status 1 instead.
DisplayEnvironment startDisplay;  // set before the application starts

// While this handler is installed, non-fatal Qt messages go to stderr. A fatal one prints the
// explanation for startDisplay and exits with status 1 at once; _Exit skips both the abort and any
// cleanup.
void exitOnWindowSystemFailure(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) {
        std::cerr << message.toStdString() << "\n";
        return;
    }
    std::cerr << "tallyscope: " << windowSystemFailure(startDisplay) << std::endl;
    std::_Exit(1);
}

}  // namespace

bool installQtTranslation(QCoreApplication& app, QTranslator& translator) {
    // Looks in Qt's own translations folder. If the file loads but installing it fails, the result
    // is still false.
    if (!translator.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        app::diagLog("[GUI] Перевод Qt не найден: стандартные кнопки останутся на английском");
        return false;
    }
    return app.installTranslator(&translator);
}

std::optional<StartOptions> parseStartOptions(const std::vector<std::string>& args, std::string& error) {
    StartOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--collapse-log") {
            o.collapseLog = true;
            continue;
        }
        // Every option except --collapse-log needs a value, so an unknown option and a final
        // option with no value both fail here, for example "--tab" on its own.
        if (i + 1 >= args.size() || !takesValue(a)) {
            error = "неизвестный параметр или нет значения: " + a;
            return std::nullopt;
        }
        // The value is taken even when it starts with "--": "--connect --tab" connects to "--tab".
        const std::string& value = args[++i];
        if (a == "--connect") {
            // A repeated option of this kind keeps its last value, while steps accumulate in
            // order.
            o.connectTarget = value;
        } else if (a == "--press") {
            o.steps.push_back({value, std::nullopt});
        } else if (a == "--set") {
            // Splits at the first '=': "a=b=c" names "a" with the value "b=c". An empty name or an
            // empty value passes.
            const size_t eq = value.find('=');
            if (eq == std::string::npos) {
                error = "--set: ожидается ИМЯ=ЗНАЧЕНИЕ";
                return std::nullopt;
            }
            o.steps.push_back({value.substr(0, eq), value.substr(eq + 1)});
        } else if (a == "--screenshot") {
            o.screenshotPath = value;
        } else if (a == "--record") {
            o.recordPath = value;
        } else if (value.size() == 1 && value[0] >= '0' && value[0] <= '2') {
            o.tab = value[0] - '0';
        } else {
            error = "--tab: ожидается 0, 1 или 2";
            return std::nullopt;
        }
    }
    return o;
}

int RunApp(int argc, char** argv) {
    if (const auto code = answerInfoOption(argc, argv)) return *code;
    // Stored in the global for the fatal-message handler, which is installed only while
    // QApplication is being constructed.
    startDisplay = displayEnvironment(argc, argv);
    if (const auto missing = missingDisplay(startDisplay)) {
        std::cerr << "tallyscope: " << *missing << "\n";
        return 1;
    }
    // The handler is swapped in just around the QApplication constructor, and the previous one is
    // restored right after it.
    const QtMessageHandler qtHandler = qInstallMessageHandler(exitOnWindowSystemFailure);
    QApplication app(argc, argv);
    qInstallMessageHandler(qtHandler);
    QApplication::setApplicationVersion(qs(kVersion));
    // Ties the window to tallyscope.desktop, and so to its icon, on Wayland.
    QGuiApplication::setDesktopFileName(QStringLiteral("tallyscope"));
    std::vector<std::string> args;
    // The arguments are read back from the application after construction, so Qt's own options
    // such as -platform are not rejected here.
    for (const QString& a : app.arguments().mid(1)) args.push_back(a.toStdString());
    std::string error;
    const auto options = parseStartOptions(args, error);
    if (!options) {
        std::cerr << "tallyscope: " << error << "\n"
                  << "Справка: tallyscope --help\n";
        // Status 2 marks a bad command line, distinct from status 1 for a missing display.
        return 2;
    }

    WindowDeps deps;
    // Every run keeps a trace in memory. --record also writes it to the file, and an error from
    // recordToFile stops the program before any window is built.
    deps.trace = std::make_shared<driver::TrafficTrace>("tallyscope");
    if (!options->recordPath.empty()) {
        if (Error err = deps.trace->recordToFile(options->recordPath)) {
            std::cerr << "tallyscope: --record: " << err.message() << "\n"
                      << "Справка: tallyscope --help\n";
            return 2;
        }
    }

    // What the store has to say about its file waits for the log panel.
    auto startNotices = std::make_shared<std::vector<std::string>>();
    // Until the window exists, profile notices are collected rather than logged.
    app::setProfileNotices([startNotices](const std::string& line) { startNotices->push_back(line); });
    if (Error err = app::LoadProfiles()) {
        app::diagLog("[GUI] Ошибка загрузки профилей при старте: " + err.message());
    }
    applyApplicationFont(app);
    QTranslator qtTexts;
    installQtTranslation(app, qtTexts);

    MainWindow window(std::move(deps));
    // From here on, notices go straight to the log, whose target is now the window's panel.
    app::setProfileNotices([](const std::string& line) { logUnchanged(line); });
    // The store reads its file when first used and again here: each line once.
    startNotices->erase(std::unique(startNotices->begin(), startNotices->end()), startNotices->end());
    for (const std::string& line : *startNotices) logUnchanged(line);
    window.showTab(options->tab);
    // Toggled once from the initial expanded state, so the panel starts collapsed.
    if (options->collapseLog) window.logPanel().toggleLog();
    installStartupProbe(window);
    window.show();

    // The connection and the screenshot timer start only after the window is shown.
    if (!options->connectTarget.empty()) window.connectionBar().connectTo(options->connectTarget);
    if (!options->screenshotPath.empty()) scheduleScreenshot(window, *options);
    app.exec();
    // Cleared once the loop ends, so later notices no longer go to logUnchanged.
    app::setProfileNotices({});
    return 0;
}

}  // namespace ts::gui
