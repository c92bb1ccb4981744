// SPDX-License-Identifier: MIT
#include "app/fake_dialogs.h"
#include "app/message_catalog.h"
#include "app/run_controller.h"
#include "widgets/components.h"

#include <QBoxLayout>
#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Checks runs started through the run controller: how the inputs registered with it go off and
// come back, and how its progress bar shows while a held run waits for a cancel. The fixture
// builds a form without showing it, and its members stand in the order they need: the form takes a
// pointer to the dialogs, and the controller takes the form, the messages and the strip. Both
// tests hand runInWindow a work function and look at the controls from callbacks, since the call
// returns only once the run has ended.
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
    // Progress is reported before each count, so the first report is 0 and five true answers bring
    // the count to 5, where the held test's hold sets in.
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

TEST(RunControllerTest, AHeldRunShowsItsProgressAndWaitsUntilCancelled) {
    ControllerFixture f;
    std::atomic<qint64> heldAt{-1};
    f.runs.setHold([&](const RunProgress& state) {
        heldAt = state.records;
        return state.records >= 5;
    });
    // The run is stopped once its progress shows (or after a long while, which fails below).
    bool shownWhileGoing = false;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The form is never shown, so isVisible would be false here; isVisibleTo asks whether the
        // bar would show if the form did.
        shownWhileGoing = f.runs.going() && f.bar()->isVisibleTo(&f.form);
        if (shownWhileGoing || clock.hasExpired(20000))
            f.runs.cancel();
    });
    poll.start();
    f.runs.runInWindow(untilStopped);
    EXPECT_TRUE(shownWhileGoing);
    EXPECT_EQ(heldAt, 5);
    EXPECT_FALSE(f.bar()->isVisibleTo(&f.form));
}
