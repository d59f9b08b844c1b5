#include <QCoreApplication>

#include <gtest/gtest.h>

// The platform layer runs on a Qt event loop; every test shares one application object.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    int result = RUN_ALL_TESTS();
    // Objects handed to deleteLater by the last test go before the application object.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}
