// The information tab's health line offers the OFD road check while
// documents that wait for the OFD are among its findings.
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>

#include "gui/registration/ofd_check_dialog.h"
#include "gui/tests/window_fixture.h"

namespace ts::gui {
namespace {

class HealthOfdCheck : public WindowTest {
protected:
    bool checked() const {
        return named<QLabel>(*window_, "healthLine")->text().startsWith(QString::fromUtf8("Проверка ККТ: "));
    }
    QPushButton* offer() const { return named<QPushButton>(*window_, "healthOfdCheckBtn"); }
};

TEST_F(HealthOfdCheck, DocumentsWaitingLongOfferTheCheck) {
    ASSERT_FALSE(register_.fiscalize());
    register_.ageOldestUnsent(24);
    connectTo(target());
    ASSERT_TRUE(waitFor([&] { return checked(); }));
    ASSERT_TRUE(offer()->isVisible());
    EXPECT_EQ(offer()->text().toStdString(), "Проверить связь с ОФД");

    std::string verdict;
    whenDialog(QString::fromUtf8(kOfdCheckTitle), [&](QDialog& d) {
        verdict = d.findChild<QLabel*>("ofdCheckVerdict")->text().toStdString();
        d.findChild<QPushButton*>("closeBtn")->click();
    });
    offer()->click();
    ASSERT_TRUE(waitFor([&] { return !verdict.empty(); })) << logged();
    // The register is in the external mode and nobody relays.
    EXPECT_EQ(verdict.rfind("Вывод: Режим клиента «Внешний»", 0), 0u) << verdict;

    // Gone from the register's queue: the next refresh takes the offer back.
    register_.ageOldestUnsent(0);
    refreshBtn()->click();
    ASSERT_TRUE(waitFor([&] { return idle() && !offer()->isVisible(); }));
    ASSERT_TRUE(waitFor([&] { return checked(); }));
}

TEST_F(HealthOfdCheck, NothingWaitingNoOffer) {
    ASSERT_FALSE(register_.fiscalize());
    connectTo(target());
    ASSERT_TRUE(waitFor([&] { return checked(); }));
    settle();
    EXPECT_FALSE(offer()->isVisible()) << "a document made today is no finding";
}

}  // namespace
}  // namespace ts::gui
