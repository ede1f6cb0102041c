// The sandbox of a GUI test process and the shared start of the program's windows.
#pragma once

#include <QString>

namespace velmora::uitest {

// Fresh HOME, XDG folders, settings and working directory for this process.
void EnterSandbox();
// Where the screenshots go.
QString ScreenshotPath(const QString& name);

}  // namespace velmora::uitest

// main() of a test: the sandbox, then the QApplication, then the test object.
#define VELMORA_QTEST_MAIN(TestObject)                    \
    int main(int argc, char** argv) {                     \
        ::velmora::uitest::EnterSandbox();                \
        QApplication app(argc, argv);                     \
        QApplication::setStyle(QStringLiteral("Fusion")); \
        TestObject tc;                                    \
        return QTest::qExec(&tc, argc, argv);             \
    }
