#include <QCoreApplication>

#include <gtest/gtest.h>

// The platform layer runs on a Qt event loop; every test shares one application object.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
