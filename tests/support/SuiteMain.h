#pragma once

#include <QTest>
#include <functional>
#include <utility>

// The one way a suite writes its main(): what the process needs before its
// application object exists, the application (QApplication, QCoreApplication
// or the program's own App), what needs the application, then the test:
//
//   KTV_TEST_MAIN(TestPreview, QApplication, Suite::PrivateHome | Suite::SharedGLContexts, FileTypes::Initialize)
//
// Link the SuiteMain helper (it brings Isolation and WebTrust along).
namespace Suite {

enum Option : unsigned {
    None = 0,
    // Folders of the process's own (isolateTestProcess()): no preferences
    // file, instance lock or hand-off endpoint shared with another suite.
    OwnFolders = 1u << 0,
    // A HOME of its own (WebTrust::usePrivateHome()): the web views keep
    // their store and their trusted CAs there.
    PrivateHome = 1u << 1,
    // Qt::AA_ShareOpenGLContexts, as the program sets it for its web views.
    SharedGLContexts = 1u << 2,
};
constexpr unsigned operator|(Option a, Option b) { return unsigned(a) | unsigned(b); }

struct Setup {
    Setup(unsigned options, std::function<void()> beforeApplication = {}, std::function<void()> withApplication = {})
        : options(options), beforeApplication(std::move(beforeApplication)), withApplication(std::move(withApplication))
    {
    }
    unsigned options;
    // Runs before the application object exists, after the options.
    std::function<void()> beforeApplication;
    // Runs once the application object exists, before the test object.
    std::function<void()> withApplication;
};

// Applies the options; before any application object exists.
void prepare(unsigned options);

template <class Test, class Application>
int run(int argc, char *argv[], const Setup &setup)
{
    prepare(setup.options);
    if (setup.beforeApplication)
        setup.beforeApplication();
    Application application(argc, argv);
    if (setup.withApplication)
        setup.withApplication();
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace Suite

// main() of a suite: the test class, the application class, then the Setup
// (options, a step before the application, a step with it).
#define KTV_TEST_MAIN(Test, Application, ...)                                                                  \
    int main(int argc, char *argv[]) { return Suite::run<Test, Application>(argc, argv, Suite::Setup{__VA_ARGS__}); }
