#pragma once
// What both front ends need to run a password retrieval of the open product:
// the retrieval's environment (site table, record, accounts, settings and
// engine configuration).
#include <mutex>

#include "engine/PasswordRequester.h"

namespace quillon {

class Application;

// The environment of a retrieval for the open product. shared guards the
// site table, record and account list (null: the retrieval's own mutex).
RequesterEnvironment MakeRequesterEnvironment(Application& app, std::mutex* shared);

} // namespace quillon
