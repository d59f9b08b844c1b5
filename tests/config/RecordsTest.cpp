#include <gtest/gtest.h>

#include "config/BrokerRecords.h"
#include "config/JyConfig.h"

TEST(Records, NewRecordsHaveTheirDefaults) {
    const JyConfig config;
    EXPECT_TRUE(config.bfindbesthqSite());
}
