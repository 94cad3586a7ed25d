#pragma once
// The "PAD File Generation" window: a read-only message area that the
// caller fills before showing it, and three buttons: "Generate PAD" (Create
// PAD), "Upload to FTP" (the PAD upload window) and "Continue" (closes).
#include <QDialog>
#include <QString>
#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace quillon {

class PadGenerationWindow : public QDialog {
    Q_OBJECT
public:
    explicit PadGenerationWindow(QWidget* parent = nullptr);

    // Adds a paragraph to the message area.
    void AddMessage(const QString& text);
    QString Message() const;

    // What the two action buttons run.
    std::function<void()> generate;
    std::function<void()> upload;

    QPlainTextEdit* MessageArea() const { return message_; }
    QPushButton* GenerateButton() const { return generate_; }
    QPushButton* UploadButton() const { return upload_; }
    QPushButton* ContinueButton() const { return continue_; }

private:
    QPlainTextEdit* message_;
    QPushButton* generate_;
    QPushButton* upload_;
    QPushButton* continue_;
};

} // namespace quillon
