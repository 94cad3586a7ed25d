#pragma once

namespace quillon {

// Owns one open file descriptor and closes it when it goes out of scope.
// Close() gives close()'s own result for callers that must know whether
// the data reached the file (a failed close is a failed write).
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

    // Closes the descriptor held (if any) and takes fd.
    void Reset(int fd = -1);
    // Closes the descriptor now: 0, or -1 with errno set as close() left it.
    int Close();
    // Gives the descriptor up without closing it.
    int Release();

private:
    int fd_;
};

} // namespace quillon
