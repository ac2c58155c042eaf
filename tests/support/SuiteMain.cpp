#include "SuiteMain.h"

#include <QCoreApplication>

#include "Isolation.h"
#include "WebTrust.h"
#include "platform/HtmlViewer.h"

// Applies the Suite options in a fixed order, with HtmlViewer's process preparation always first,
// all before any application object exists.
void Suite::prepare(unsigned options)
{
    // As the program's main() does first.
    HtmlViewer::prepareProcess();
    if (options & OwnFolders)
        isolateTestProcess();
    if (options & PrivateHome)
        WebTrust::usePrivateHome();
    if (options & SharedGLContexts)
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
