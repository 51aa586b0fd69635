#pragma once

#include <QObject>
#include <functional>

// Test classes register themselves with DAQ_TEST_CLASS(Class) in their .cpp;
// the test executable's main runs them one after another, each in a fresh
// temporary working directory. Run a single class with: <test> ClassName [QTest args].
namespace TestSupport {

using Factory = std::function<QObject *()>;
bool registerTest(const char *name, Factory factory);

} // namespace TestSupport

#define DAQ_TEST_CLASS(Class) \
    static const bool daq_test_registered_##Class = TestSupport::registerTest(#Class, [] { return new Class; });
