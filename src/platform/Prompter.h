#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace corvantis {

// Alerts and open panels go through one injectable prompter: the window shows real ones, tests and
// headless runs script the answers.
struct AlertRequest {
    enum class Style { Informational, Warning, Critical };
    Style style = Style::Informational;
    QString messageText;
    QString informativeText;
    QStringList buttons; // first is the default; none means one "OK"
    // Questions of one series (those of one run) keep one place and size, so that a click meant for one
    // never lands on another's button; empty for an alert of its own.
    QString series;
};

struct OpenPanelRequest {
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    bool canCreateDirectories = false;
    QStringList allowedFileTypes; // extensions without the dot; empty allows all
    QString message;
    QString directory; // where the panel starts; empty for the default
};

struct SavePanelRequest {
    QString title;
    QString directory; // where the panel starts; empty for the default
    QString nameFieldValue;
};

class Prompter {
public:
    virtual ~Prompter() = default;
    // The index of the button chosen.
    virtual int runAlert(const AlertRequest& request) = 0;
    // The chosen paths, or none when the user cancelled.
    virtual std::optional<QStringList> runOpenPanel(const OpenPanelRequest& request) = 0;
    // The chosen file path, or none when the user cancelled. Prompters without a save panel cancel.
    virtual std::optional<QString> runSavePanel(const SavePanelRequest& request)
    {
        (void)request;
        return std::nullopt;
    }
};

} // namespace corvantis
