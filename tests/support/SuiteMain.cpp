#include "SuiteMain.h"

#include <QCoreApplication>

#include "Isolation.h"
#include "WebTrust.h"

void Suite::prepare(unsigned options)
{
    if (options & OwnFolders)
        isolateTestProcess();
    if (options & PrivateHome)
        WebTrust::usePrivateHome();
    if (options & SharedGLContexts)
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
