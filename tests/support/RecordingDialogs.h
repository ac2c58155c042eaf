/*
 * Takes the place of the program's Dialogs for the object's life by registering itself as the
 * instance on construction and clearing it on destruction. Each call appends its arguments to
 * public lists that the test reads afterwards. The file dialogs hand out queued paths in order,
 * and opening a URL or folder always reports success.
 */
#pragma once

#include <QStringList>
#include <QUrl>

#include "platform/Dialogs.h"

// Dialogs answered by the test: every text is recorded; file dialogs return
// the path queued for them (empty = cancelled).
class RecordingDialogs : public Dialogs
{
public:
    RecordingDialogs() { Dialogs::setInstance(this); }
    ~RecordingDialogs() override { Dialogs::setInstance(nullptr); }

    void message(QWidget *, const QString &text) override { messages << text; }
    QString openFile(QWidget *, const QString &title, const QStringList &filters) override
    {
        openTitles << title;
        openFilters << filters;
        // Paths go out first in, first out: with nextOpenPaths {"a", "b"} the first call gets "a",
        // the second "b" and a third an empty string, as for a cancelled dialog.
        return nextOpenPaths.isEmpty() ? QString() : nextOpenPaths.takeFirst();
    }
    QString saveFile(QWidget *, const QString &title, const QString &suggestedName, const QString &actionText,
                     const QStringList &filters) override
    {
        saveTitles << title;
        saveSuggested << suggestedName;
        saveActions << actionText;
        saveFilters << filters;
        return nextSavePaths.isEmpty() ? QString() : nextSavePaths.takeFirst();
    }
    bool openUrl(const QUrl &url) override
    {
        urls << url;
        return true;
    }
    bool openFolder(const QString &path) override
    {
        folders << path;
        return true;
    }
    void noteWindow(const QString &title) override { windows << title; }

    QStringList messages;
    QStringList openTitles;
    QList<QStringList> openFilters;
    QStringList nextOpenPaths;
    QStringList saveTitles, saveSuggested, saveActions;
    QList<QStringList> saveFilters;
    QStringList nextSavePaths;
    QList<QUrl> urls;
    QStringList folders;
    QStringList windows;
};
