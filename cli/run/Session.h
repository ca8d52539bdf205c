// One profiling session: a context of its own, the configuration read into it, the profile
// run, the system facts taken, the context closed. Repeated runs use one session each, since a
// context answers a test it has measured once from its table of values in every later run.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <qorvane/qorvane.h>

#include "run/LibraryLoader.h"

namespace QorvaneCli {

struct SessionRequest {
    const QorvaneApi* Api = nullptr;
    uint32_t ContextFlags = 0;
    const std::string* Document = nullptr;
    const std::string* Properties = nullptr;  // a second document read after the first; may be null
    bool Run = true;                          // false: stop after reading the documents (and the identity)
    // When the configuration finds no usable adapter, a context that accepts software adapters
    // replaces the first one if it finds one (the choice is made when a context is created).
    bool SoftwareFallback = false;
    RunProfileRequest Request{};
    bool WantRaw = false;
    std::optional<uint32_t> IdentityFormat;   // without a run: taken before it, as --cached needs
};

struct SessionOutcome {
    enum class Step { Context, Configuration, Properties, Run, Identity, Done };
    Step FailedAt = Step::Done;  // the step whose status is Status
    int32_t Status = 0;
    bool NoAdapter = false;
    bool FellBack = false;        // the run is on a context that accepts software adapters
    std::string FallbackAdapter;  // then its first adapter's description, when known
    RunProfileResult Result{};
    std::string Report, Raw, Identity;
    SystemInformation System{};
    bool HaveSystem = false;
    double Seconds = 0;  // of RunProfile alone
};

// Everything on the calling thread, which is then the context's only thread.
SessionOutcome RunSession(const SessionRequest& request);

}  // namespace QorvaneCli
