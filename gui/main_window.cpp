/*
 * Builds the fixed 400 by 600 main window from a connection group, three tabs and a collapsible
 * log area, connects the controls to their handlers, and holds the state that background work
 * shares. The current driver sits behind driverMu_ so tasks can read it from any thread. startTask
 * counts each pooled task while it is queued or running, and post hands closures to the UiPoster
 * for the window thread. The constructor builds every widget before wireHandlers connects them.
 * The destructor unhooks the log, releases the device, detaches the poster and then waits for the
 * pool.
 */
#include "gui/main_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "gui/elided_label.h"
#include "gui/fonts.h"
#include "gui/log_panel.h"
#include "gui/ui_poster.h"

namespace ts::gui {
namespace {

// Used as minimum, maximum and initial size, so the window cannot be resized.
constexpr int kWidth = 400;
constexpr int kHeight = 600;
// The tab widget takes what the log panel leaves: 500 with the log collapsed,
// less with the 150-pixel log group shown, since both cannot fit in 600.
constexpr int kTabsMaxHeight = 500;
constexpr int kInfoTextMaxHeight = 400;
// The log group is held at exactly this height, which leaves about 450 of the 600 pixels for the
// connection group and the tabs.
constexpr int kLogGroupHeight = 150;

QPushButton* button(const char* caption) { return new QPushButton(QString::fromUtf8(caption)); }

QLabel* label(const char* text) { return new QLabel(QString::fromUtf8(text)); }

void setTextColour(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    w->setPalette(p);
}

}  // namespace

MainWindow::MainWindow(WindowDeps deps) : deps_(std::move(deps)), poster_(std::make_shared<UiPoster>(this)) {
    // A caller's own Dialogs replaces the message boxes; with none given, the window makes its
    // own.
    if (!deps_.dialogs) deps_.dialogs = std::make_shared<MessageBoxDialogs>(this);
    // Device calls wait on the driver's lock, not on the pool: room for a
    // search, a refresh and a quick operation at once.
    tasks_.setMaxThreadCount(8);

    setWindowTitle(kWindowTitle);
    resize(kWidth, kHeight);
    setMinimumSize(kWidth, kHeight);
    setMaximumSize(kWidth, kHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(5);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildConnectionGroup());

    tabs = new QTabWidget;
    tabs->setMaximumHeight(kTabsMaxHeight);
    tabs->addTab(buildInfoPage(), QString::fromUtf8("Информация"));
    tabs->addTab(GetRegistrationTab(), QString::fromUtf8("Регистрация"));
    tabs->addTab(GetServiceTab(), QString::fromUtf8("Сервис"));
    // Stretch factor 1 lets the tabs take the height the other rows leave, up to their 500-pixel
    // cap.
    layout->addWidget(tabs, 1);
    layout->addWidget(buildLogArea());

    wireHandlers();
    // Log lines arrive through poster_ and are then shown by showLogLine.
    setLogTarget(poster_, [this](const std::string& stamp, const std::string& message) {
        showLogLine(stamp, message);
    });
    updateUIState();
}

MainWindow::~MainWindow() {
    // The log target is cleared first, so no later line is routed to this window while it is torn
    // down.
    clearLogTarget(poster_.get());
    releaseDevice();
    poster_->detach();
    // Waits for running and queued tasks, which hold this in their closures, before the members
    // they use are destroyed.
    tasks_.waitForDone();
}

QWidget* MainWindow::buildConnectionGroup() {
    auto* group = new QGroupBox;
    // The status row (about 270 pixels) cannot sit beside the 340 pixels of
    // the connection row in a 400-pixel window: it takes a line of its own.
    auto* rows = new QVBoxLayout(group);
    rows->setContentsMargins(5, 5, 5, 5);
    rows->setSpacing(5);

    auto* connection = new QHBoxLayout;
    connection->setSpacing(5);
    connection->setContentsMargins(0, 0, 0, 0);
    deviceCombo = new QComboBox;
    deviceCombo->setEditable(true);
    // Typed targets are not added as rows when Enter is pressed; the edit text stays as typed.
    deviceCombo->setInsertPolicy(QComboBox::NoInsert);
    deviceCombo->setMinimumWidth(220);
    deviceCombo->setToolTip(
        QString::fromUtf8("Введите COMx:Baud или IP:Port. Примеры: COM9:115200, 192.168.1.50:8200"));
    for (const auto& target : getInitialDeviceList()) deviceCombo->addItem(QString::fromStdString(target));
    deviceCombo->setCurrentIndex(0);
    actionBtn = button("Подключить");
    actionBtn->setMinimumWidth(80);
    // A one-glyph caption, kept to 30 pixels so the connection row fits the window.
    clearProfilesBtn = new QPushButton(QString::fromUtf8("\U0001F5D1\uFE0F"));
    clearProfilesBtn->setMaximumWidth(30);
    clearProfilesBtn->setToolTip(QString::fromUtf8("Очистить сохранённые профили"));
    connection->addWidget(deviceCombo);
    connection->addWidget(actionBtn);
    connection->addWidget(clearProfilesBtn);
    rows->addLayout(connection);

    kktStatusPanel = new QWidget;
    auto* status = new QHBoxLayout(kktStatusPanel);
    status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    status->setSpacing(8);
    status->setContentsMargins(0, 0, 0, 0);
    modelLabel = label("Orvek");
    QFont bold = modelLabel->font();
    bold.setBold(true);
    modelLabel->setFont(bold);
    serialLabel = label("SN: ...");
    ofdCountLabel = label("ОФД: 0");
    powerIndicator = label("⦿");
    QFont indicatorFont = powerIndicator->font();
    indicatorFont.setPointSize(14);
    indicatorFont.setBold(true);
    powerIndicator->setFont(indicatorFont);
    // The indicator starts in the normal-state green that its tooltip describes.
    setTextColour(powerIndicator, QColor(0, 200, 0));
    powerIndicator->setToolTip(QString::fromUtf8("ON: Норма (Флаг=1)\nOFF: Был сбой питания (Флаг=0)"));
    status->addWidget(modelLabel);
    status->addWidget(serialLabel);
    status->addWidget(ofdCountLabel);
    status->addWidget(label("|"));
    status->addWidget(powerIndicator);
    kktStatusPanel->hide();
    rows->addWidget(kktStatusPanel);
    return group;
}

QWidget* MainWindow::buildInfoPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(5);

    refreshBtn = button("Обновить данные");
    layout->addWidget(refreshBtn);

    infoText = new QPlainTextEdit;
    infoText->setReadOnly(true);
    infoText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    infoText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    infoText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    infoText->setFont(infoTextFont());
    // Capped at 400 so the summary and the button grid fit in the 500-pixel tab widget.
    infoText->setMaximumHeight(kInfoTextMaxHeight);
    layout->addWidget(infoText, 1);

    auto* centred = new QHBoxLayout;
    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    printXBtn = button("X-Отчет");
    printCopyBtn = button("Копия док.");
    printZBtn = button("Z-Отчет");
    feedCutBtn = button("Прогон/Отрезка");
    QPushButton* const order[] = {printXBtn, printCopyBtn, printZBtn, feedCutBtn};
    for (int i = 0; i < 4; ++i) {
        QPushButton* b = order[i];
        b->setMinimumWidth(120);
        // Four columns of 120 do not fit in 400 pixels: two rows of two.
        grid->addWidget(b, i / 2, i % 2);
    }
    centred->addStretch();
    centred->addLayout(grid);
    centred->addStretch();
    layout->addLayout(centred);
    return page;
}

QWidget* MainWindow::buildLogArea() {
    auto* area = new QWidget;
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    logGroup = new QGroupBox(QString::fromUtf8("Лог"));
    logGroup->setMinimumHeight(kLogGroupHeight);
    // Equal minimum and maximum fix the group at 150 pixels, the height the tab cap allows for.
    logGroup->setMaximumHeight(kLogGroupHeight);
    auto* groupLayout = new QVBoxLayout(logGroup);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    collapseLogBtn = button("🔽 Свернуть");
    collapseLogBtn->setMaximumWidth(80);
    buttons->addWidget(collapseLogBtn);
    buttons->addStretch();
    groupLayout->addLayout(buttons);
    logText = new QPlainTextEdit;
    logText->setReadOnly(true);
    // With no wrap and a horizontal scroll bar always shown, each log line stays on one row.
    logText->setLineWrapMode(QPlainTextEdit::NoWrap);
    logText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    logText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    groupLayout->addWidget(logText);
    layout->addWidget(logGroup);

    logBar = new QWidget;
    auto* bar = new QHBoxLayout(logBar);
    bar->setContentsMargins(5, 2, 5, 2);
    expandLogBtn = button("🔼 Лог");
    expandLogBtn->setMaximumWidth(60);
    // The bar shows the latest line shortened to fit, while the group is collapsed.
    lastLogLabel = new ElidedLabel("...");
    lastLogLabel->setMaximumWidth(550);
    bar->addWidget(expandLogBtn);
    bar->addWidget(lastLogLabel, 1);
    // Hidden at start to match logExpanded being true; toggleLog always shows exactly one of the
    // group and the bar.
    logBar->hide();
    layout->addWidget(logBar);
    return area;
}

void MainWindow::wireHandlers() {
    // qOverload picks the int form of the signal. Picking a row and typing text reach different
    // handlers.
    connect(deviceCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { onDeviceSelectionChanged(); });
    connect(deviceCombo, &QComboBox::editTextChanged, this, [this] { onDeviceTextChanged(); });
    connect(actionBtn, &QPushButton::clicked, this, [this] { onActionBtnClicked(); });
    connect(clearProfilesBtn, &QPushButton::clicked, this, [this] { onClearProfiles(); });
    connect(refreshBtn, &QPushButton::clicked, this, [this] { refreshInfo(); });
    connect(printXBtn, &QPushButton::clicked, this, [this] { onPrintX(); });
    connect(printCopyBtn, &QPushButton::clicked, this, [this] { onPrintCopy(); });
    connect(printZBtn, &QPushButton::clicked, this, [this] { onPrintZ(); });
    connect(feedCutBtn, &QPushButton::clicked, this, [this] { onFeedAndCut(); });
    // Both buttons flip the same state, so one of them is always visible.
    connect(collapseLogBtn, &QPushButton::clicked, this, [this] { toggleLog(); });
    connect(expandLogBtn, &QPushButton::clicked, this, [this] { toggleLog(); });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The device is released when the window closes, and releaseDevice runs again in the
    // destructor, so it can be called twice.
    releaseDevice();
    event->accept();
}

std::shared_ptr<driver::Driver> MainWindow::currentDriver() const {
    // A copy of the pointer is returned under the lock, so the caller keeps the driver even if
    // setCurrentDriver replaces it afterwards.
    std::lock_guard lock(driverMu_);
    return currentDriver_;
}

void MainWindow::setCurrentDriver(std::shared_ptr<driver::Driver> driver) {
    std::lock_guard lock(driverMu_);
    currentDriver_ = std::move(driver);
}

void MainWindow::post(std::function<void()> fn) { poster_->post(std::move(fn)); }

void MainWindow::startTask(std::function<void()> task) {
    // Counted before the pool receives the task, so pendingTasks never reads zero while the task
    // is still queued.
    ++pendingTasks_;
    tasks_.start([this, task = std::move(task)] {
        task();
        --pendingTasks_;
    });
}

int MainWindow::pendingTasks() const { return pendingTasks_.load(); }

}  // namespace ts::gui
