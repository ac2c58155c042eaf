#pragma once

#include <QString>
#include <QUrl>

class QWidget;

// Every message box, file dialog and browser hand-off goes through here, so
// tests can answer the dialogs and read back what the user would have seen.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // A modal message box with one OK button.
    virtual void message(QWidget *parent, const QString &text) = 0;
    // Open-file dialog; returns the chosen path or an empty string.
    virtual QString openFile(QWidget *parent, const QString &title, const QStringList &filters) = 0;
    // Save-file dialog; returns the chosen path or an empty string. An
    // absolute suggested name opens the dialog in its folder, proposing the
    // file name alone. A name typed without extension gets that of the first
    // filter's first pattern ("*.ktvp"), and the dialog asks before it
    // replaces an existing file.
    virtual QString saveFile(QWidget *parent, const QString &title, const QString &suggestedName,
                             const QString &actionText, const QStringList &filters) = 0;
    // Opens an address in the default browser.
    virtual bool openUrl(const QUrl &url) = 0;
    // Opens a folder in the system's file browser.
    virtual bool openFolder(const QString &path) = 0;
    // A window of the program opened (its title); only recorded by LoggingDialogs.
    virtual void noteWindow(const QString &title) { (void)title; }

    // The implementation in use (the Qt one unless a test installed its own).
    static Dialogs &instance();
    // Installs an implementation (not owned); nullptr goes back to the Qt one.
    static void setInstance(Dialogs *dialogs);
};

// The real dialogs of the platform.
class QtDialogs : public Dialogs
{
public:
    void message(QWidget *parent, const QString &text) override;
    QString openFile(QWidget *parent, const QString &title, const QStringList &filters) override;
    QString saveFile(QWidget *parent, const QString &title, const QString &suggestedName,
                     const QString &actionText, const QStringList &filters) override;
    bool openUrl(const QUrl &url) override;
    bool openFolder(const QString &path) override;
};

// Dialogs that never wait for a person: each text and address is appended as
// one line to a log file and every dialog is answered at once (OK, cancel).
// The program uses it when KESTROVATV_DIALOG_LOG names such a file, which the
// end-to-end tests do to watch a real process.
class LoggingDialogs : public Dialogs
{
public:
    explicit LoggingDialogs(const QString &logPath);
    void message(QWidget *parent, const QString &text) override;
    QString openFile(QWidget *parent, const QString &title, const QStringList &filters) override;
    QString saveFile(QWidget *parent, const QString &title, const QString &suggestedName,
                     const QString &actionText, const QStringList &filters) override;
    bool openUrl(const QUrl &url) override;
    bool openFolder(const QString &path) override;
    void noteWindow(const QString &title) override;

private:
    void append(const QString &kind, const QString &text);
    QString mPath;
};
