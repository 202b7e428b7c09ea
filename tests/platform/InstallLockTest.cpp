// SPDX-License-Identifier: MIT
#include <QDir>

#include "InstallLock.h"
#include "TestPrefix.h"
#include "WinePrefix.h"

namespace {

class InstallLockTest : public TestPrefix {};

// The lock is held by one holder at a time, a second process's included
// (flock locks of two opens conflict within one process too), and is free
// again once its holder is gone.
TEST_F(InstallLockTest, OneHolderAtATime) {
    WinePrefix::current();
    QDir().mkpath(driveC("Record"));
    auto first = std::make_unique<InstallLock>();
    ASSERT_TRUE(first->tryLock(QStringLiteral("C:\\Record")));
    InstallLock second;
    EXPECT_FALSE(second.tryLock(QStringLiteral("C:\\Record\\")));
    first.reset();
    EXPECT_TRUE(second.tryLock(QStringLiteral("C:\\Record")));
}

}  // namespace
