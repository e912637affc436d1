// The window under test with its service tab at hand: the tab, built, and its
// controls.
#pragma once

#include "gui/service/service_tab.h"
#include "gui/tests/window_fixture.h"

namespace ts::gui {

class ServiceWindowTest : public WindowTest {
protected:
    ServiceTab& tab() const {
        auto* t = window_->findChild<ServiceTab*>();
        EXPECT_NE(t, nullptr);
        return *t;
    }
    const ServiceControls& c() const {
        tab().ensureBuilt();
        return *tab().controls();
    }
};

}  // namespace ts::gui
