// SPDX-License-Identifier: MIT
#include "app/fake_dialogs.h"
#include "app/message_catalog.h"
#include "app/run_controller.h"
#include "widgets/components.h"

#include <QBoxLayout>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

struct ControllerFixture {
    FakeDialogs dialogs;
    TForm form{Environment{QStringLiteral("/tmp/Quelbrix"), &dialogs, nullptr, {}}};
    TPageControl* pages = form.make<TPageControl>("PageControl1", &form);
    MessageCatalog messages{form, pages};
    QWidget* strip = new QWidget(&form);
    RunController runs{form, messages, strip};
    TEdit* input = form.make<TEdit>("EditInput", &form);
    TEdit* offAlready = form.make<TEdit>("EditOff", &form);

    TProgressBar* bar() const {
        for (QObject* component : form.components())
            if (component->objectName() == QLatin1String("ProgressBarRun"))
                return qobject_cast<TProgressBar*>(component);
        return nullptr;
    }

    ControllerFixture() {
        runs.arrangeIn(new QHBoxLayout(strip));
        offAlready->setEnabled(false);
        runs.addInputs({input, offAlready});
    }
};

/** Reports progress until the run is told to stop; counts the records it got through. */
void untilStopped(RunObserver& observer) {
    RunProgress state;
    while (observer.progress(state))
        ++state.records;
}

} // namespace

TEST(RunControllerTest, InputsAreOffWhileARunGoesAndComeBackAsTheyWere) {
    ControllerFixture f;
    bool offDuring = false;
    const bool stays =
        f.runs.runInWindow([](RunObserver&) {}, [&] { offDuring = !f.input->isEnabled(); });
    EXPECT_TRUE(stays);
    EXPECT_TRUE(offDuring);
    EXPECT_TRUE(f.input->isEnabled());
    EXPECT_FALSE(f.offAlready->isEnabled());
    EXPECT_FALSE(f.runs.going());

    // A failing run gives its error to the caller; the inputs come back all the same.
    EXPECT_THROW(f.runs.runInWindow([](RunObserver&) { throw std::runtime_error("bad"); }),
                 std::runtime_error);
    EXPECT_TRUE(f.input->isEnabled());
}

TEST(RunControllerTest, AHeldRunWaitsUntilCancelled) {
    ControllerFixture f;
    qint64 heldAt = -1;
    f.runs.setHold([&](const RunProgress& state) {
        heldAt = state.records;
        return state.records >= 5;
    });
    bool goingMeanwhile = false;
    QTimer::singleShot(RunController::ProgressDelayMs + 100, &f.form, [&] {
        goingMeanwhile = f.runs.going() && f.bar()->isVisibleTo(&f.form);
        f.runs.cancel();
    });
    f.runs.runInWindow(untilStopped);
    EXPECT_TRUE(goingMeanwhile);
    EXPECT_EQ(heldAt, 5);
    EXPECT_FALSE(f.bar()->isVisibleTo(&f.form));
}
