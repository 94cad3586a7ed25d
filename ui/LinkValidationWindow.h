#pragma once
// "Validating links": the product's ten web addresses, one row each with
// its result box ("Passed" green, "Failed" red, "Skipped" yellow, empty grey
// while unchecked) and a marker beside the row being checked. The check
// runs on a thread of its own, started when the window is first shown; the
// window has no buttons and closes itself when the check has ended, after
// showing its error box when there is one.
#include <QDialog>
#include <memory>
#include <thread>
#include <vector>

#include "core/net/HttpClient.h"
#include "engine/LinkValidation.h"

class QLabel;

namespace quillon {

class LinkValidationWindow : public QDialog {
    Q_OBJECT
public:
    // rows: the addresses to check (ProductLinks of the open product).
    LinkValidationWindow(std::vector<LinkCheckRow> rows, HttpClientConfig config, QWidget* parent = nullptr,
                         int timeoutSeconds = LinkValidation::kTimeoutSeconds);
    ~LinkValidationWindow() override;

    // Shows the window modally and checks; true when every address passed or
    // was skipped.
    bool Run();
    const LinkValidationResult& Result() const { return result_; }

    QLabel* ResultBox(int row) const { return results_.at(static_cast<size_t>(row)); }

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override; // Esc and the close box do nothing

private:
    void Mark(size_t row);
    void ShowResult(size_t row, LinkCheckRow::Result result);
    void Finished(const LinkValidationResult& result);

    std::vector<LinkCheckRow> rows_;
    LinkValidation validation_;
    LinkValidationResult result_;
    std::vector<QLabel*> markers_;
    std::vector<QLabel*> results_;
    std::thread thread_;
    bool started_ = false;
    bool done_ = false;
    // Cleared when the window goes: results posted late find no window.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace quillon
