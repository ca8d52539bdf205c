// Runs the storage instrument on a given file a number of times and prints one figure per run
// (bytes per second, the weighted mean of its three counted passes), for the comparison with fio.
#include <cstdio>
#include <cstdlib>

#include "host/HDDAnalyser.h"
#include "interface/QRVContext.h"

using namespace QRVNativeInternal;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FILE RUNS\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[2]);
    QRVContext context;
    context.Configuration.Properties[u"StorageSpeedTestFile"] = FromUtf8(argv[1]);
    TestSpec test;
    test.Name = u"StorageSpeed";
    HDDAnalyser instrument;
    for (int i = 0; i < runs; ++i) {
        TestRun run;
        context.Cursor.CurrentTestRun = &run;
        double value = 0.0;
        if (FAILED(instrument.Run(context, test, value))) {
            std::fprintf(stderr, "storage run failed: %s\n", ToUtf8(run.Description).c_str());
            return 1;
        }
        std::printf("%.0f\n", value);
        std::fflush(stdout);
    }
    return 0;
}
