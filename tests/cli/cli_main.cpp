// SPDX-License-Identifier: MIT
// QProcess wants an application object; the tests need no event loop beyond its waits.

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
