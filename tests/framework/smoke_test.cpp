/*
 * Checks that the test home lies under TestEnvironment's root and that XDG_DATA_HOME is set.
 */
#include <QDir>
#include <gtest/gtest.h>

#include "support/TestEnvironment.h"

TEST(TestEnvironment, HomeIsTemporary)
{
    EXPECT_TRUE(QDir::homePath().startsWith(TestEnvironment::root()));
    EXPECT_NE(qgetenv("XDG_DATA_HOME"), QByteArray());
}
