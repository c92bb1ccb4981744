// SPDX-License-Identifier: MIT
#include "app/fake_dialogs.h"
#include "core/app_error.h"
#include "widgets/guard.h"

#include <gtest/gtest.h>
#include <stdexcept>

// Checks that an exception thrown inside a guarded handler stops there and becomes one error box,
// while the code after the guarded call carries on. FakeDialogs records the boxes in `shown`
// instead of blocking, so their order, title, text and error flag can be compared.
TEST(GuardTest, AnExceptionEndsTheHandlerInTheErrorBox) {
    FakeDialogs dialogs;
    bool after = false;
    runGuarded(dialogs, QStringLiteral("Quelbrix"), [&] {
        throw AppError(QStringLiteral("Invalid filename"));
        after = true;
    });
    runGuarded(dialogs, QStringLiteral("Quelbrix"), [] { throw std::runtime_error("bad thing"); });
    // A handler that returns normally adds no box, which is why three runs leave two entries.
    runGuarded(dialogs, QStringLiteral("Quelbrix"), [] {});
    EXPECT_FALSE(after);
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_TRUE(dialogs.shown[0].error);
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("Quelbrix"));
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Invalid filename."));
    EXPECT_EQ(dialogs.shown[1].text, QStringLiteral("bad thing."));
}

TEST(GuardTest, TheWindowsBoxesCarryTheTitleOfTheProgramFile) {
    TempDir dir;
    FakeDialogs dialogs;
    // The title comes from the program file's name, not from a text passed in: QUELBRIX.bin gives
    // Quelbrix.
    TForm1 form(Environment{dir.path(QStringLiteral("QUELBRIX.bin")), &dialogs, nullptr, {}});
    form.runGuarded([] { throw AppError(QStringLiteral("x")); });
    form.showMessage(QStringLiteral("y"));
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("Quelbrix"));
    EXPECT_EQ(dialogs.shown[1].title, QStringLiteral("Quelbrix"));
    EXPECT_FALSE(dialogs.shown[1].error);
}
