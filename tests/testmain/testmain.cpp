#include "tests/testmain/testenvironment.h"

#include <QApplication>
#include <QFontInfo>
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char **argv)
{
    // The environment must be in place before Qt reads any of it.
    TestEnvironment::setUp();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pendrel"));
    QApplication::setOrganizationName(QStringLiteral("Pendrel"));
    // A run under a desktop font the machine lacks would test another font.
    const QString drawn = QFontInfo(QApplication::font()).family();
    if (drawn != TestEnvironment::sansSerif()) {
        std::fprintf(stderr, "The desktop font of the tests is %s, not %s: install it (scripts/install-deps.sh).\n",
                     qPrintable(drawn), qPrintable(TestEnvironment::sansSerif()));
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
