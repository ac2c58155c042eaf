/*
 * Chooses which Dialogs implementation the program talks to, and implements the Qt and logging
 * ones. instance() returns an installed object first, else a logging one when
 * KESTROVATV_DIALOG_LOG names a file, else the Qt dialogs; the variable is read only once per
 * process. QtDialogs wraps Qt's message box, file dialogs and desktop services. LoggingDialogs
 * writes each call as one tab-separated line and answers at once.
 */
#include "Dialogs.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <algorithm>

namespace {
Dialogs *gInstance = nullptr;
}

Dialogs &Dialogs::instance()
{
    // An installed instance wins every time, even over a log file named by the environment.
    if (gInstance)
        return *gInstance;
    static QtDialogs qtDialogs;
    static LoggingDialogs *logging = nullptr;
    static bool checked = false;
    // Because of checked, a log path set after the first call is never picked up, and the logging
    // object is created at most once.
    if (!checked) {
        checked = true;
        QString log = qEnvironmentVariable("KESTROVATV_DIALOG_LOG");
        if (!log.isEmpty())
            logging = new LoggingDialogs(log);
    }
    if (logging)
        return *logging;
    return qtDialogs;
}

void Dialogs::setInstance(Dialogs *dialogs) { gInstance = dialogs; }

void QtDialogs::message(QWidget *parent, const QString &text)
{
    QMessageBox box(parent);
    // Texts are shown as they are: a server's answer or an error's reason
    // is never taken for markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

QString QtDialogs::openFile(QWidget *parent, const QString &title, const QStringList &filters)
{
    // Qt separates name filters with ";;", so the list becomes one string such as "Playlists
    // (*.ktvp);;All files (*)".
    return QFileDialog::getOpenFileName(parent, title, QString(), filters.join(QStringLiteral(";;")));
}

namespace {
// The extension of a filter's first pattern, "ktvp" of "KestrovaTV Playlist
// (*.ktvp)"; empty when that pattern is not of the form "*.ext".
QString firstExtension(const QStringList &filters)
{
    const QString filter = filters.value(0);
    // The last parenthesis is the one holding the patterns, even when the description has one too.
    // A filter without parentheses is taken whole as its patterns. For example, "Playlist (*.ktvp
    // *.m3u)" gives the patterns "*.ktvp *.m3u", the first pattern "*.ktvp" and the extension
    // "ktvp".
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const QString patterns = open >= 0 ? filter.mid(open + 1).chopped(filter.endsWith(QLatin1Char(')')) ? 1 : 0) : filter;
    const QString first = patterns.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    if (!first.startsWith(QLatin1String("*.")))
        return QString();
    const QString extension = first.mid(2);
    // An extension with a wildcard or a further dot, such as the ones from "*.*" or "*.tar.gz", is
    // rejected, since the dialog would append it literally.
    const bool plain = !extension.isEmpty() &&
                       std::none_of(extension.cbegin(), extension.cend(), [](QChar c) {
                           return c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[') ||
                                  c == QLatin1Char('.');
                       });
    return plain ? extension : QString();
}
} // namespace

QString QtDialogs::saveFile(QWidget *parent, const QString &title, const QString &suggestedName,
                            const QString &actionText, const QStringList &filters)
{
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    // A name typed without an extension gets the first type's; the dialog
    // then asks before replacing a file of the name with that extension.
    dialog.setDefaultSuffix(firstExtension(filters));
    const QFileInfo suggested(suggestedName);
    // Qt's dialog takes the folder and the bare name separately. A relative name is proposed as it
    // is, in whatever folder the dialog starts in.
    if (suggested.isAbsolute()) {
        dialog.setDirectory(suggested.absolutePath());
        dialog.selectFile(suggested.fileName());
    } else {
        dialog.selectFile(suggestedName);
    }
    if (!actionText.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, actionText);
    // A cancelled dialog, or one that returns no file, gives the empty string that callers treat
    // as cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

bool QtDialogs::openUrl(const QUrl &url) { return QDesktopServices::openUrl(url); }

bool QtDialogs::openFolder(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

LoggingDialogs::LoggingDialogs(const QString &logPath) : mPath(logPath) {}

void LoggingDialogs::append(const QString &kind, const QString &text)
{
    QFile f(mPath);
    if (f.open(QIODevice::Append | QIODevice::Text)) {
        // Line breaks inside the text become the two characters \n, so each call stays one line of
        // the log. The file is opened and closed for every line, and the line is dropped when the
        // open fails.
        QString line = kind + QLatin1Char('\t') + QString(text).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        f.write(line.toUtf8() + '\n');
    }
}

void LoggingDialogs::message(QWidget *, const QString &text) { append(QStringLiteral("message"), text); }

QString LoggingDialogs::openFile(QWidget *, const QString &title, const QStringList &)
{
    append(QStringLiteral("open"), title);
    // Only the title is logged, and the answer is always cancel.
    return QString();
}

QString LoggingDialogs::saveFile(QWidget *, const QString &title, const QString &, const QString &,
                                 const QStringList &)
{
    append(QStringLiteral("save"), title);
    return QString();
}

bool LoggingDialogs::openUrl(const QUrl &url)
{
    append(QStringLiteral("url"), url.toString());
    // Reports success without opening anything.
    return true;
}

bool LoggingDialogs::openFolder(const QString &path)
{
    append(QStringLiteral("folder"), path);
    return true;
}

void LoggingDialogs::noteWindow(const QString &title) { append(QStringLiteral("window"), title); }
