// What the output checks cost: each GPU instrument run as a profile run calls it, the wall time of
// the whole run against the wall time of its output check (read-backs and CPU comparison, after
// the timed passes). The check is meant to stay at or below 2 % of its test's wall time.
// Usage: qrv_bench_output_checks [ROUNDS]   (default 3; medians over the rounds)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BareLoop.h"
#include "base/Text.h"
#include "framework/Timing.h"
#include "gpu/D3DAdapterInstrumentGroup.h"
#include "interface/QRVContext.h"

using namespace QRVBench;

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QRVContext context;
    context.Desc.Flags = QRV_CONTEXT_FLAG_ACCEPT_SOFTWARE_ADAPTERS;
    CHECK(context.BuildInstrumentTables());
    CHECK(context.InitialiseSystem());
    std::printf("adapter: %s\n", ToUtf8(context.AdapterGroups[0]->Description).c_str());
    D3DExecutionKit& kit = context.AdapterGroups[0]->Kit;
    // The first run initialises the kit; it is not counted.
    RunInstrument(context, u"PixelFillRate");

    const char16_t* const names[] = {u"PixelFillRate",          u"VertexThroughput",       u"TextureFetchRate",
                                     u"DepthStencilFillRate",   u"ComputeShaderPerformance",
                                     u"1xAntiAliasPerformance", u"4xAntiAliasPerformance"};
    std::printf("%-26s %10s %10s %8s   (medians of %d rounds)\n", "instrument", "run ms", "check ms", "share", rounds);
    for (const char16_t* name : names) {
        std::vector<double> runs, checks;
        for (int r = 0; r < rounds; ++r) {
            kit.LastOutputCheckSeconds = 0;
            const int64_t started = NowNanoseconds();
            const InstrumentFigures figures = RunInstrument(context, name);
            runs.push_back(SecondsSince(started));
            checks.push_back(kit.LastOutputCheckSeconds);
            if (figures.Value <= 0) std::printf("  %s: value %g (a failed check?)\n", ToUtf8(name).c_str(), figures.Value);
        }
        const double run = Median(runs), check = Median(checks);
        std::printf("%-26s %10.1f %10.2f %7.2f%%\n", ToUtf8(name).c_str(), run * 1e3, check * 1e3,
                    run > 0 ? 100.0 * check / run : 0.0);
    }
    return 0;
}
