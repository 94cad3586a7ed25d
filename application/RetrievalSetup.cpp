/*
 * Builds a password retrieval's environment from the Application. It points at the Application's
 * site table, record and accounts, which must outlive it, and adds settings, a freshly loaded
 * engine configuration, account defaults and local addresses.
 */
#include "application/RetrievalSetup.h"

#include "application/Application.h"

namespace quillon {

RequesterEnvironment MakeRequesterEnvironment(Application& app, std::mutex* shared) {
    RequesterEnvironment env(app.core.Folder());
    env.sites = &app.sites;
    env.record = &app.record;
    env.accounts = &app.accounts;
    env.shared = shared;
    env.settings = app.core.Prefs();
    env.config = EngineConfig::Load(app.core.Folder());
    env.inputs.accounts = app.accounts.RunDefaults(app.record.General_Email);
    env.inputs.localIPs = app.core.LocalIPs();
    return env;
}

} // namespace quillon
