// The main of a widget test: the application set up as the program sets it up.
#pragma once

#include <QApplication>
#include <QTest>

#include "widgets/Look.h"

/// As QTEST_MAIN, with the program's own application-wide look applied first.
#define HOPLET_WIDGET_TEST_MAIN(TestObject)                \
    int main(int argc, char** argv) {                      \
        QApplication app(argc, argv);                      \
        QApplication::setAttribute(Qt::AA_Use96Dpi, true); \
        look::ApplyDesignFont();                           \
        TestObject tc;                                     \
        QTEST_SET_MAIN_SOURCE_PATH                         \
        return QTest::qExec(&tc, argc, argv);              \
    }
