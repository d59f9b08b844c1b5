#include <QCoreApplication>

#include <gtest/gtest.h>

// The quote connection runs on the Qt event loop; every test shares one application object.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}
