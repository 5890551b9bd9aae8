#include <QCoreApplication>

#include <gtest/gtest.h>

// The controller posts its events, so the tests need an application object for the loop.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
