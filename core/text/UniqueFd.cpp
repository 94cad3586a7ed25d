#include "core/text/UniqueFd.h"

#include <unistd.h>

#include <utility>

namespace quillon {

UniqueFd::~UniqueFd() { Close(); }

void UniqueFd::Reset(int fd) {
    Close();
    fd_ = fd;
}

int UniqueFd::Close() {
    const int fd = std::exchange(fd_, -1);
    return fd >= 0 ? ::close(fd) : 0;
}

int UniqueFd::Release() { return std::exchange(fd_, -1); }

} // namespace quillon
