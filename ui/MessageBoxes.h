#pragma once
// The modal message boxes of the program: information and error with OK,
// questions with Yes and No (or OK and Cancel), where only Yes / OK acts.
// Every window shows its messages through here, so that a test can replace
// the boxes with a handler that records the text and gives the answer.
#include <QString>
#include <functional>

class QWidget;

namespace quillon {

class MessageBoxes {
public:
    enum class Kind {
        Information,
        Error,
        Question,
        Confirm
    };
    // Gives the answer: true for Yes / OK.
    using Handler = std::function<bool(Kind kind, const QString& text)>;

    static void Information(QWidget* parent, const QString& text);
    static void Error(QWidget* parent, const QString& text);
    // Yes and No.
    static bool Question(QWidget* parent, const QString& text);
    // OK and Cancel.
    static bool Confirm(QWidget* parent, const QString& text);

    // Runs action; a failure it throws (a file that cannot be written, for
    // instance) is shown as an error box with its text. Gives false then.
    static bool Guard(QWidget* parent, const std::function<void()>& action);

    // Replaces the boxes (an empty handler brings them back); gives the
    // handler that was installed before.
    static Handler SetHandler(Handler handler);

private:
    static bool Show(QWidget* parent, Kind kind, const QString& text);
};

} // namespace quillon
