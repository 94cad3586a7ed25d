#include "captcha/CaptchaRequests.h"

namespace quillon {

std::string CaptchaRequests::RefreshText(std::string_view site) {
    return "<REFRESH>" + std::string(site) + "</REFRESH>";
}

std::string CaptchaRequests::SubmitText(std::string_view site) {
    return "<SUBMIT>" + std::string(site) + "</SUBMIT>";
}

CaptchaRequests::Kind CaptchaRequests::KindOf(std::string_view text) {
    if (ContainsNoCase(text, "<REFRESH")) return Kind::Refresh;
    if (ContainsNoCase(text, "<SUBMIT")) return Kind::Submit;
    return Kind::None;
}

std::string CaptchaRequests::SiteOf(std::string_view text) {
    const auto open = text.find('>');
    if (open == std::string_view::npos) return {};
    const auto close = text.find('<', open + 1);
    if (close == std::string_view::npos) return {};
    return std::string(text.substr(open + 1, close - open - 1));
}

void CaptchaRequests::Reset() {
    std::lock_guard lock(mutex_);
    queue_.clear();
    stopped_ = false;
}

void CaptchaRequests::AppendRefresh(std::string_view site) { Append(RefreshText(site)); }

void CaptchaRequests::AppendSubmit(std::string_view site, std::string code) {
    Append(SubmitText(site), std::move(code));
}

void CaptchaRequests::Append(std::string text, std::string code) {
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        queue_.push_back(Request{nextId_++, std::move(text), std::move(code)});
    }
    changed_.notify_all();
}

std::optional<CaptchaRequests::Request> CaptchaRequests::WaitFirst() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return stopped_ || !queue_.empty(); });
    if (stopped_) return std::nullopt;
    return queue_.front();
}

void CaptchaRequests::RemoveServed(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    if (!queue_.empty() && queue_.front().id == id) queue_.pop_front();
}

void CaptchaRequests::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        queue_.clear();
    }
    changed_.notify_all();
}

bool CaptchaRequests::Stopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

Lines CaptchaRequests::Texts() const {
    std::lock_guard lock(mutex_);
    Lines texts;
    for (const auto& r : queue_) texts.push_back(r.text);
    return texts;
}

std::size_t CaptchaRequests::Size() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

} // namespace quillon
