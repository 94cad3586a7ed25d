/*
 * Shows the program's modal boxes under the application title, unless a handler was installed; in
 * that case the handler gets the kind and text, its answer is returned, and no box is shown. Guard
 * runs an action and turns a thrown std::exception into an error box.
 */
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>
#include <utility>

#include "core/AppCore.h"
#include "ui/QtText.h"

namespace quillon {

namespace {
// One handler serves the whole program. It starts empty on first use, and both SetHandler and Show
// reach it through this reference.
MessageBoxes::Handler& CurrentHandler() {
    static MessageBoxes::Handler handler;
    return handler;
}
} // namespace

MessageBoxes::Handler MessageBoxes::SetHandler(Handler handler) {
    return std::exchange(CurrentHandler(), std::move(handler));
}

bool MessageBoxes::Show(QWidget* parent, Kind kind, const QString& text) {
    // An empty std::function tests false, so clearing the handler brings the real boxes back.
    if (const auto& handler = CurrentHandler()) return handler(kind, text);
    const QString title = FromCodePage(AppCore::kAppTitle);
    switch (kind) {
    case Kind::Information: QMessageBox::information(parent, title, text, QMessageBox::Ok); return true;
    case Kind::Error: QMessageBox::critical(parent, title, text, QMessageBox::Ok); return true;
    case Kind::Question:
        // No is the default button, so pressing Enter answers false.
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    case Kind::Confirm:
        return QMessageBox::question(parent, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                                     QMessageBox::Cancel) == QMessageBox::Ok;
    }
    return false;
}

void MessageBoxes::Information(QWidget* parent, const QString& text) {
    Show(parent, Kind::Information, text);
}

void MessageBoxes::Error(QWidget* parent, const QString& text) { Show(parent, Kind::Error, text); }

bool MessageBoxes::Question(QWidget* parent, const QString& text) {
    return Show(parent, Kind::Question, text);
}

bool MessageBoxes::Confirm(QWidget* parent, const QString& text) { return Show(parent, Kind::Confirm, text); }

bool MessageBoxes::Guard(QWidget* parent, const std::function<void()>& action) {
    try {
        // Only exceptions derived from std::exception are caught here; any other kind passes on to
        // the caller.
        action();
        return true;
    } catch (const std::exception& e) {
        Error(parent, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

} // namespace quillon
