#pragma once
// What both front ends need to run a submission of the open product: the
// run's environment (site table, record, accounts, settings, engine
// configuration, site-state and resume files, link check) and the resume
// folder of the open product.
#include <filesystem>
#include <functional>
#include <mutex>

#include "engine/LinkCheck.h"
#include "engine/SubmissionRun.h"

namespace quillon {

class Application;

// Products/<company>/<product>/Resume of the open product.
std::filesystem::path OpenProductResumeFolder(const Application& app);

// The environment of a run of the open product. shared guards the site
// table, record and account list (null: the run's own mutex). When the
// setting Validate_Links is on, the run checks the product's links first;
// failedLink (optional) hears of every link that failed, on the run's thread.
RunEnvironment MakeRunEnvironment(Application& app, std::mutex* shared,
                                  std::function<void(const LinkCheckRow&)> failedLink = {});

} // namespace quillon
